"""Draw a few shapes, and see what kernels of several families make of them."""

import numpy as np
from vexilon.filters.rank.rank_plain import _median
from vexilon.graph._costpath import MCP_Geometric
from vexilon.measure._inside_test import _grid_points_in_poly
from vexilon.measure._union_label import label_cython
from vexilon.transform._param_vote import _hough_circle
from vexilon.transform._resample import _warp_fast

# A triangle and a disc of radius 12, with salt-and-pepper noise over both.
rows, cols = np.mgrid[:128, :128]
shapes = _grid_points_in_poly((128, 128), [(20, 20), (20, 100), (90, 60)])
shapes |= (rows - 100) ** 2 + (cols - 100) ** 2 <= 12**2
noise = np.random.RandomState(0).random_sample(shapes.shape)
image = np.where(noise < 0.05, 1 - shapes, shapes).astype(np.uint8) * 255

# Rank filters: a 3 x 3 median removes the noise.
cleaned = np.zeros(image.shape + (1,), np.uint8)
_median(image, np.ones((3, 3), np.uint8), np.ones_like(image), cleaned, 0, 0, 255)
cleaned = cleaned[..., 0]
print("pixels that the median changed:", np.count_nonzero(cleaned != image))

# Labelling: the two shapes are the only regions left.
labels = label_cython(cleaned, None, 0, False, 2)
print("regions and their sizes:", np.bincount(labels.ravel())[1:])

# Hough: the disc's outline votes for its centre.
inside = np.pad(cleaned > 0, 1)
interior = inside[:-2, 1:-1] & inside[2:, 1:-1] & inside[1:-1, :-2] & inside[1:-1, 2:]
outline = (cleaned > 0) & ~interior
radii = np.intp([10, 11, 12, 13, 14])
votes = _hough_circle(outline.astype(np.uint8), radii, True, False)
best, row, col = np.unravel_index(np.argmax(votes), votes.shape)
print(f"the best circle: radius {radii[best]} about ({row}, {col})")

# Minimum-cost paths: dark pixels are cheap, so the path skirts both shapes.
search = MCP_Geometric(1 + cleaned.astype(float))
costs, _ = search.find_costs([(0, 0)], [(127, 127)])
print(f"cost from corner to corner: {costs[127, 127]:.1f}")

# Warping: a bicubic turn keeps the area of the shapes.
cos, sin = np.cos(0.3), np.sin(0.3)
turn = np.array([[cos, -sin, 30], [sin, cos, -20], [0, 0, 1]])
turned = _warp_fast(cleaned / 255, turn, order=3)
print(f"area before and after a turn: {cleaned.sum() / 255:.0f}, {turned.sum():.1f}")
