import ctypes
import math

import numpy as np
import pytest
from vexilon.transform._param_vote import (
    _hough_circle,
    _hough_ellipse,
    _hough_line,
    _probabilistic_hough_line,
)

from support import assert_same_bits, raises
from vexilon.draw import circle_perimeter
from vexilon.transform import _param_vote

libc = ctypes.CDLL(None)
THETA = np.linspace(-np.pi, np.pi, 74)[::2]  # strided, and with angles whose sums are halves
DOT = np.ones((1, 1))


def half_away(v):
    return np.trunc(v + np.where(v > 0, 0.5, -0.5)).astype(int)


def test_lines_match_numpy(random):
    image = random.random_sample((30, 40)) < 0.4
    theta = np.append(THETA, [np.pi / 3, 2 * np.pi / 3, 0])
    accumulator, angles, distances = _hough_line(image, theta)

    expected = np.zeros((100, len(theta)), np.uint64)
    for y, x in np.argwhere(image):
        expected[half_away(x * np.cos(theta) + y * np.sin(theta)) + 50, range(len(theta))] += 1
    assert_same_bits(accumulator, expected)
    assert_same_bits(distances, np.linspace(-50, 50, 100))
    assert angles is theta
    assert _hough_line(np.ones((0, 0)), THETA)[0].shape == (0, len(THETA))
    assert _hough_line(DOT, THETA[:0])[0].shape == (4, 0)


def follow(mask, x, y, step_x, step_y, line_gap):
    """The available pixels from (x, y) on, in fixed point."""
    x, y, gap, found = (x << 16) + 32768, (y << 16) + 32768, 0, []
    while 0 <= x >> 16 < mask.shape[1] and 0 <= y >> 16 < mask.shape[0] and gap <= line_gap:
        gap = 0 if mask[y >> 16, x >> 16] else gap + 1
        found += [] if gap else [(x >> 16, y >> 16)]
        x, y = x + step_x, y + step_y
    return found


def segments_by_lists(image, threshold, line_length, line_gap, theta):
    mask, cos, sin = image != 0, np.cos(theta), np.sin(theta)
    votes, angles = np.zeros((400, len(theta)), int), np.arange(len(theta))
    points, lines = np.argwhere(mask).tolist(), []
    while points:
        y, x = points.pop(libc.rand() % len(points))
        if not mask[y, x]:
            continue
        cells = half_away(x * cos + y * sin), angles
        votes[cells] += 1
        j = votes[cells].argmax()
        if votes[cells][j] < threshold:
            continue
        step = half_away(np.array([-sin[j], cos[j]]) * 65536 / max(abs(sin[j]), abs(cos[j])))
        ahead, behind = (follow(mask, x, y, *(sign * step).tolist(), line_gap) for sign in (1, -1))
        if np.abs(np.subtract(ahead[-1], behind[-1])).max() >= line_length:
            lines.append((ahead[-1], behind[-1]))
            for x, y in ahead + behind[1:]:
                votes[half_away(x * cos[j] + y * sin[j]), j] -= 1
                mask[y, x] = False
    return lines


@pytest.mark.parametrize("criteria", [(5, 8, 2), (1, 0, 0), (-(2**31), 12, 100), (9, 3, 1)])
def test_segments_match_a_plain_search_and_its_draws(random, criteria):
    image = (random.random_sample((41, 50)) < 0.15) | np.eye(41, 50, 3, bool)
    outcomes = []
    for search in (_probabilistic_hough_line, segments_by_lists):
        libc.srand(7)
        outcomes.append((search(image, *criteria, THETA), libc.rand()))
    assert outcomes[0] == outcomes[1]
    assert outcomes[0][0]


def test_limits_of_the_segment_search():
    assert _probabilistic_hough_line(DOT, -(2**31), 0, 0, THETA[:0]) == []
    dots = np.kron(np.ones((200, 200)), [[1, 0], [0, 0]])
    assert len(_probabilistic_hough_line(dots, -1000, 0, 0, np.zeros(1))) == 32769


@pytest.mark.parametrize("normalize", [False, True])
@pytest.mark.parametrize("full_output", [False, True])
@pytest.mark.parametrize("shape, density", [((17, 23), 0.02), ((17, 23), 0.5), ((105, 131), 0.97)])
def test_circles_add_one_vote_at_a_time(random, normalize, full_output, shape, density):
    image = random.random_sample(shape) < density
    radii = np.intp([3, 0, 50])
    expected = np.zeros((3, *np.add(shape, 100)))
    for plane, radius in zip(expected, radii):
        rows, cols = circle_perimeter(50, 50, radius)
        for row, col in zip(rows, cols):
            plane[row:, col:][: shape[0], : shape[1]] += image * (1 / len(rows) if normalize else 1)
    if not full_output:
        expected = expected[:, 50:-50, 50:-50]
    assert_same_bits(_hough_circle(image, radii, normalize, full_output), expected)


def test_outlines_come_from_the_module_global(monkeypatch):
    def with_outline(rows, cols, full_output):
        monkeypatch.setattr(_param_vote, "circle_perimeter", lambda *_: (rows, cols))
        return _hough_circle(DOT, np.intp([1]), False, full_output)

    assert with_outline(np.intp([0, 0, -(2**63)]), np.intp([0, 0, 0]), False) == 2
    with raises(ValueError, "beyond the largest radius"):
        with_outline(np.intp([2]), np.intp([0]), True)
    for rows, cols in ([0, 0], [0]), ([0], [0, 0]):
        with raises(ValueError, "differ in length"):
            with_outline(np.intp(rows), np.intp(cols), False)
    with raises(TypeError, "Cannot convert list to numpy.ndarray"):
        with_outline([0], [0], False)


def test_radii_are_drawn_as_they_were_checked(monkeypatch):
    radii, drawn = np.intp([1, 2, 3]), []
    expected = _hough_circle(DOT, radii, False, True)

    def rewriting(row, col, radius):
        drawn.append(int(radius))
        radii[...] = -1  # as another thread may while the lock is released between radii
        return circle_perimeter(row, col, radius)

    monkeypatch.setattr(_param_vote, "circle_perimeter", rewriting)
    assert_same_bits(_hough_circle(DOT, radii, False, True), expected)
    assert drawn == [1, 2, 3]


def ellipses_by_numpy(image, threshold, accuracy, min_size, max_size):
    (y, x), size, found = np.nonzero(image), accuracy * accuracy, []
    for p1, p2 in zip(*np.tril_indices(len(x), -1)):
        dx, dy = x[p1] - x[p2], y[p1] - y[p2]
        a, xc, yc = 0.5 * math.sqrt(dx**2 + dy**2), 0.5 * (x[p1] + x[p2]), 0.5 * (y[p1] + y[p2])
        d = np.sqrt((x - xc) ** 2 + (y - yc) ** 2)
        with np.errstate(all="ignore"):
            cos2 = ((a * a + d * d - ((x - x[p1]) ** 2 + (y - y[p1]) ** 2)) / (2 * a * d)) ** 2
            k = a * a - d * d * cos2
            votes = a * a * (d * d) * (1 - cos2) / k
            votes = votes[(d > min_size) & (k > 0) & (cos2 < 1) & (votes <= int(max_size**2))]
        if a <= 0.5 * min_size or not len(votes):
            continue
        edges = np.arange(0, votes.max() + size, size)
        counts, edges = np.histogram(votes, edges if len(edges) > 1 else [0, size])
        b, angle = math.sqrt(edges[counts.argmax()]), math.atan2(dx, dy)
        if angle < 0:
            a, b = b, a
        orientation = math.pi - angle - (math.pi / 2 if angle < 0 else 0) if angle else 0
        if counts.max() > threshold:
            found.append((counts.max(), yc, xc, a, b, orientation))
    return found


@pytest.mark.parametrize("arguments", [(4, 1, 4, 8), (-1, -0.3, 0, 6.5), (3, 20, 2, 100)])
def test_ellipses_match_numpy_histograms(random, arguments):
    ring = np.zeros((15, 17), bool)
    ring[circle_perimeter(7, 8, 5)] = True
    for image in (ring, random.random_sample((15, 17)) < 0.12, np.eye(20)):
        assert _hough_ellipse(image, *arguments).tolist() == ellipses_by_numpy(image, *arguments)


def test_ellipse_defaults():
    image = np.ones((5, 9))
    result = _hough_ellipse(image, 0, min_size=1)
    assert result.dtype.names == ("accumulator", "yc", "xc", "a", "b", "orientation")
    assert result.tolist() == ellipses_by_numpy(image, 0, 1, 1, 2)
    assert _hough_ellipse(DOT, accuracy=0).shape == (0,)


@pytest.mark.parametrize(
    "function, args, kind, text",
    [
        (_hough_line, (DOT, np.array([np.inf])), ValueError, "finite"),
        (_hough_line, (DOT, None), TypeError, "NoneType which has no callable cos method"),
        (_hough_line, (np.ones(3), THETA), ValueError, "2D"),
        (_hough_line, (np.ones((2, 2, 2)), THETA), ValueError, "too many values to unpack"),
        (_hough_line, (np.broadcast_to(False, (1, 2**30)), THETA), ValueError, "too large"),
        (_probabilistic_hough_line, (DOT, 1, 1, 1, np.array([np.nan])), ValueError, "finite"),
        (_probabilistic_hough_line, (None, 1, 1, 1, THETA), TypeError, "None"),
        (_hough_circle, (np.ones(3), np.ones(1)), ValueError, "dtype mismatch"),
        (_hough_circle, (np.ones(3), np.intp([1])), ValueError, "The input image must be 2D."),
        (_hough_circle, (DOT, np.intp([2, -1])), ValueError, "radius"),
        (_hough_circle, (DOT, np.intp([2**62]), 1, 1), ValueError, "radius"),
        (_hough_circle, (DOT, None), AttributeError, "size"),
        (_hough_circle, (DOT, np.intp([1]), 256), OverflowError, "too large to convert to char"),
        (_hough_circle, (DOT, np.intp([1]), -1), OverflowError, "negative value to char"),
        (_hough_ellipse, (DOT, 4, 1, 4, 50000), OverflowError, "too large to convert to int"),
        (_hough_ellipse, (np.ones((9, 9)), 4, 0, 1), ValueError, "accuracy"),
        (_hough_ellipse, (np.ones((9, 9)), 4, 1e-9, 1), ValueError, "accuracy"),
        (_hough_ellipse, (np.ones((9, 9)), 4, np.inf, 1), ValueError, "accuracy"),
    ],
)
def test_bad_input(function, args, kind, text):
    with raises(kind, text):
        function(*args)
