import numpy as np
import pytest
from vexilon.measure._inside_test import _grid_points_in_poly, _points_in_poly

from support import assert_same_bits, raises

SQUARE = [(0, 0), (0, 2), (2, 2), (2, 0)]


def crossing_parity(points, vertices):
    x, y = points.T
    inside = np.zeros(len(points), bool)
    with np.errstate(all="ignore"):
        for (xi, yi), (xj, yj) in zip(vertices, np.roll(vertices, 1, axis=0)):
            spans = ((yi <= y) & (y < yj)) | ((yj <= y) & (y < yi))
            inside ^= spans & (x < (xj - xi) * (y - yi) / (yj - yi) + xi)
    return inside


@pytest.mark.parametrize("vertices", [SQUARE, SQUARE[::-1], SQUARE + SQUARE[:1]])
def test_boundary_is_half_open(vertices):
    assert np.argwhere(_grid_points_in_poly((4, 5), vertices)).tolist() == [
        [0, 0],
        [0, 1],
        [1, 0],
        [1, 1],
    ]


@pytest.mark.parametrize("count", [0, 1, 3, 40])
@pytest.mark.parametrize("odd_value", [None, np.nan, np.inf, -1e308, 1e19])
def test_all_routes_match_the_crossing_rule(random, count, odd_value):
    shape = (23, 37)
    grid = np.indices(shape, dtype=float).reshape(2, -1).T
    points = np.vstack([grid, random.uniform(-9, 45, (200, 2)), [(5, np.nan), (-np.inf, 5)]])
    for step in (1, 0.1, 1e-9):
        vertices = np.round(random.uniform(-8, 44, (count, 2)) / step) * step
        if odd_value is not None:
            vertices[random.random_sample(vertices.shape) < 0.1] = odd_value

        expected = crossing_parity(points, vertices)
        assert_same_bits(_points_in_poly(points, vertices), expected)
        assert_same_bits(_points_in_poly(points[::50], vertices), expected[::50])
        assert_same_bits(_grid_points_in_poly(shape, vertices).ravel(), expected[: len(grid)])


def test_empty_results():
    assert _grid_points_in_poly((0, 5), SQUARE).shape == (0, 5)
    assert _points_in_poly(np.empty((0, 2)), SQUARE).shape == (0,)


@pytest.mark.parametrize(
    "shape, vertices, kind",
    [
        ((4.0, 4), SQUARE, TypeError),
        ((4,), SQUARE, IndexError),
        ((-1, 4), SQUARE, ValueError),
        ((4, 4), np.ones((3, 1)), IndexError),
        ((4, 4), np.ones((3, 2, 2)), ValueError),
    ],
)
def test_errors(shape, vertices, kind):
    with raises(kind):
        _grid_points_in_poly(shape, vertices)
