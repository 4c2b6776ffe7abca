import numpy as np
import pytest
from vexilon.measure._iso_lines import iterate_and_store

from support import raises, read_only


def reference_points(image, level, connect_high):
    """Clockwise round a square, a segment joins a side that falls to one that rises."""

    def crossing(side):
        start, end = sorted(side)
        a, b = float(image[start]), float(image[end])
        return tuple(p if p == q else p + (level - a) / (b - a) for p, q in zip(start, end))

    points = []
    for r, c in np.ndindex(image.shape[0] - 1, image.shape[1] - 1):
        corners = [(r, c), (r, c + 1), (r + 1, c + 1), (r + 1, c)]
        high = {corner: float(image[corner]) > level for corner in corners}
        sides = [(a, b) for a, b in zip(corners, corners[1:] + corners[:1]) if high[a] != high[b]]
        turn = 1 if connect_high else -1
        segments = [(s, sides[(i + turn) % len(sides)]) for i, s in enumerate(sides) if high[s[0]]]
        for segment in sorted(segments, key=lambda ends: tuple(corners[:2]) not in ends):
            points += map(crossing, segment)
    return points


@pytest.mark.parametrize("connect_high", [False, -(2**40)])
@pytest.mark.parametrize("density", [0.05, 1])
def test_matches_the_reference(random, density, connect_high):
    image = random.choice([0, 1, 2.3, 3.7, np.inf, np.nan], (40, 50))
    image[random.random_sample(image.shape) > density] = 2
    for view in image, image.T[::-2, ::3]:
        expected = reference_points(view, 1, connect_high)
        assert repr(iterate_and_store(view, 1, connect_high)) == repr(expected)


def test_one_corner():
    assert iterate_and_store(np.array([[1.0, 0], [0, 0]]), 0.5, 0) == [(0, 0.5), (0.5, 0)]


@pytest.mark.parametrize(
    "array, connect_high, kind, text",
    [
        (None, 0, ValueError, "Input array must be at least 2x2."),
        (np.ones((5, 1)), 0, ValueError, "Input array must be at least 2x2."),
        (None, 1.0, TypeError, ""),
        (read_only(np.eye(2)), 0, ValueError, "read-only"),
    ],
)
def test_errors(array, connect_high, kind, text):
    with raises(kind, text):
        iterate_and_store(array, 0.5, connect_high)
