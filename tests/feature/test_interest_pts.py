import doctest
import itertools
import math
import sys

import numpy as np
import pytest
from vexilon.feature.interest_pts import _corner_fast, _corner_moravec, _corner_orientations

from support import assert_same_bits, raises
from vexilon.feature import interest_pts

CIRCLE_ROWS = np.array([0, 1, 2, 3, 3, 3, 2, 1, 0, -1, -2, -3, -3, -3, -2, -1])
CIRCLE_COLS = np.roll(CIRCLE_ROWS, -4)


@pytest.mark.parametrize("function", [_corner_moravec, _corner_orientations])
def test_documented_examples(function):
    names = dict(vars(interest_pts))
    examples = doctest.DocTestParser().get_doctest(function.__doc__, names, "", None, None)
    failed, attempted = doctest.DocTestRunner(verbose=False).run(examples)
    assert attempted and not failed


def moravec(image, w):
    def moved(dr, dc):
        return np.roll(image, (-dr, -dc), (0, 1))

    window = list(itertools.product(range(-w, w + 1), repeat=2))
    least = np.full(image.shape, sys.float_info.max)
    for dr, dc in filter(all, window):
        total = sum((moved(r, c) - moved(r + dr, c + dc)) ** 2 for r, c in window)
        least = np.where(total > least, least, total)
    band = tuple(slice(2 * w, max(extent - 2 * w, 0)) for extent in image.shape)
    out = np.zeros(image.shape)
    out[band] = least[band]
    return out


@pytest.mark.parametrize("shape, w", [((8, 270), 1), ((9, 20), 2), ((8, 20), 2), ((2, 2), 0)])
def test_moravec_matches_numpy_to_the_bit(random, shape, w):
    image = random.standard_normal(shape[::-1]).T
    image[1, shape[1] // 2] = np.nan
    with np.errstate(invalid="ignore"):
        assert_same_bits(_corner_moravec(image, w), moravec(image, w))


def test_moravec_arguments(monkeypatch):
    image = np.eye(7, dtype=np.uint8) * 255
    assert_same_bits(_corner_moravec(image), moravec(np.eye(7), 1))
    assert not _corner_moravec(image, sys.maxsize).any()
    with raises(ValueError, "negative"):
        _corner_moravec(image, -1)
    with raises(IndexError):
        _corner_moravec(image[0])
    with raises(ValueError, "(expected 2, got 3)"):
        _corner_moravec(image[None])
    monkeypatch.setattr(interest_pts, "img_as_float", lambda image: np.ones((9, 9)))
    with raises(ValueError, "shape"):
        _corner_moravec(image)


def fast(image, n, threshold):
    out = np.zeros(image.shape)
    for r, c in itertools.product(*(range(3, extent - 3) for extent in image.shape)):
        centre, circle = float(image[r, c]), image[r + CIRCLE_ROWS, c + CIRCLE_COLS].tolist()
        classes = "".join(
            "b" if v > centre + threshold else "d" if v < centre - threshold else "s"
            for v in circle
        )
        if n and any(kind * (n % 256) in classes * 17 for kind in "bd"):
            for v in circle:
                out[r, c] += abs(v - centre)
    return out


@pytest.mark.parametrize("threshold", [0, 0.25, -0.25])
def test_fast_matches_python_to_the_bit(random, threshold):
    image = random.randint(0, 8, (12, 100)) / 4  # differences often equal the threshold
    image[6:] += random.uniform(0, 0.1, (6, 100))
    image[5, 20], image[6, 90] = np.nan, np.inf
    for n in [*range(18), 127, -1, -128]:
        assert_same_bits(_corner_fast(image, n, threshold), fast(image, n, threshold))


def test_fast_arguments():
    assert _corner_fast(None, 9, 0).shape == (0, 0)
    assert not _corner_fast(np.eye(9, 6), 1, 0).any()
    with raises(OverflowError, "value too large to convert to signed char"):
        _corner_fast(None, 128, 0)


def test_orientations_match_python_to_the_bit(random):
    image, mask = random.standard_normal((4, 6)), random.randint(-1, 2, (3, 7)) * 0.5
    corners = np.array([(r, c, -1) for r, c in np.ndindex(4, 6)])[::-1]
    padded, expected = np.pad(image, [(1, 1), (3, 3)], "constant"), []
    for r0, c0, _ in corners:
        m01 = m10 = 0.0
        for r in range(3):
            row_sum = 0.0
            for c in np.flatnonzero(mask[r]):
                m10 += padded[r0 + r, c0 + c] * (c - 3)
                row_sum += padded[r0 + r, c0 + c]
            m01 += row_sum * (r - 1)
        expected.append(math.atan2(m01, m10))
    assert_same_bits(_corner_orientations(image, corners, mask), expected)
    assert _corner_orientations(image, None, mask).shape == (0,)


@pytest.mark.parametrize(
    "corner, mask_shape, text",
    [
        ([0, 0], (4, 5), "Size of mask must be uneven."),
        ([0, 0], (3, 0), "Size of mask must be uneven."),
        ([0, 0], (3, 3, 3), "(expected 2, got 3)"),
        ([0], (3, 3), "two columns"),
        ([4, 0], (3, 3), "outside"),
        ([0, 6], (3, 3), "outside"),
        ([0, -1], (3, 3), "outside"),
        ([sys.maxsize, 0], (3, 3), "outside"),
    ],
)
def test_bad_corners_and_masks(corner, mask_shape, text):
    with raises(ValueError, text):
        _corner_orientations(np.ones((4, 6)), np.array([corner]), np.ones(mask_shape))
