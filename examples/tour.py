"""Draw a triangle, turn it, and see what the kernels make of it."""

import numpy as np
from vexilon.measure._inside_test import _grid_points_in_poly, _points_in_poly
from vexilon.transform._resample import _warp_fast

corners = [(20, 20), (20, 100), (90, 60)]
triangle = _grid_points_in_poly((128, 128), corners)
print("pixels in the triangle:", triangle.sum())
print("(40, 60) and (90, 20) inside:", _points_in_poly([(40, 60), (90, 20)], corners))

cos, sin = np.cos(0.3), np.sin(0.3)
turned = _warp_fast(triangle, np.array([[cos, -sin, 20], [sin, cos, -15], [0, 0, 1]]), order=3)
print(f"area after a bicubic turn: {turned.sum():.1f}")
