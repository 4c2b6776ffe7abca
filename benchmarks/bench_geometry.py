"""Warping and polygon tests."""

from functools import partial

import cv2
import numpy as np
from scipy import ndimage
from vexilon.measure._inside_test import _grid_points_in_poly, _points_in_poly
from vexilon.transform._resample import _warp_fast

from harness import Case, photo

SHAPE = (1024, 1024)


def warps():
    image = photo(SHAPE)
    affine = np.array([[0.95, 0.2, -70], [-0.2, 0.95, 120], [0, 0, 1]])
    by_rows = affine[[1, 0, 2]][:, [1, 0, 2]]
    yield Case(
        "affine warp, order 1, 1024²",
        partial(_warp_fast, image, affine),
        "ndimage.affine_transform",
        partial(ndimage.affine_transform, image, by_rows, order=1),
        goal=0.3,
    )

    projective = affine + [[0, 0, 0], [0, 0, 0], [1e-4, -5e-5, 0]]
    for order, flag in ((1, cv2.INTER_LINEAR), (3, cv2.INTER_CUBIC)):
        yield Case(
            f"projective warp, order {order}, 1024²",
            partial(_warp_fast, image, projective, order=order),
            "cv2.warpPerspective",
            partial(
                cv2.warpPerspective, image, projective, SHAPE, flags=flag | cv2.WARP_INVERSE_MAP
            ),
            goal=1.3,
        )


def points_in_poly_numpy(points, vertices):
    x, y = points.T.copy()
    inside = np.zeros(len(points), bool)
    for (x0, y0), (x1, y1) in zip(vertices, np.roll(vertices, 1, axis=0)):
        inside ^= ((y0 <= y) != (y1 <= y)) & (x < (x1 - x0) * (y - y0) / (y1 - y0) + x0)
    return inside


def polygons():
    random = np.random.RandomState(0)
    angles = np.linspace(0, 2 * np.pi, 200, endpoint=False)
    radii = random.uniform(300, 500, len(angles))
    vertices = 512 + np.column_stack([radii * np.sin(angles), radii * np.cos(angles)])
    outline = vertices[:, ::-1].round().astype(np.int32)
    yield Case(
        "polygon mask, 1024², 200 vertices",
        partial(_grid_points_in_poly, SHAPE, vertices),
        "cv2.fillPoly",
        lambda: cv2.fillPoly(np.zeros(SHAPE, np.uint8), [outline], 1),
        goal=3,
    )

    points = random.uniform(0, 1024, (300_000, 2))
    yield Case(
        "300,000 points in that polygon",
        partial(_points_in_poly, points, vertices),
        "NumPy",
        partial(points_in_poly_numpy, points, vertices),
        goal=0.33,
    )


def cases():
    yield from warps()
    yield from polygons()
