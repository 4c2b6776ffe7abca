import numpy as np
import pytest
from vexilon.feature._orient_bins import hog_histograms

from support import assert_same_bits, raises

HUGE = 2**31 - 1


def histograms(across, down, cell, size, cells, bands):
    magnitude, orientation = np.hypot(across, down), np.rad2deg(np.arctan2(down, across)) % 180
    bounds = (np.arange(bands + 1, dtype=np.float32) * np.float32(180 / bands)).astype(float)
    bounds[-1] = np.inf
    totals = np.zeros((*cells, bands), np.float32)
    for r, c in np.ndindex(*np.minimum(size, np.multiply(cell, cells))):
        inside = ~((orientation[r, c] < bounds[:-1]) | (orientation[r, c] >= bounds[1:]))
        total = totals[r // cell[0], c // cell[1]]
        total[inside] = total[inside].astype(float) + magnitude[r, c]
    return (totals / np.float32(cell[0] * cell[1])).astype(float)


@pytest.mark.parametrize("bands", [1, 4, 7, 73, 81])
@pytest.mark.parametrize(
    "cell, cells", [((4, 6), (4, 3)), ((3, 5), (2, 3)), ((1, 1), (11, 13)), ((HUGE, HUGE), (2, 2))]
)
def test_matches_numpy_to_the_bit(random, cell, cells, bands):
    # Most directions lie on a bound of the bands, or within rounding of one.
    angles = random.randint(-bands, bands + 1, (12, 14)) * np.pi / bands
    angles[::3] = random.uniform(-4, 4, (4, 14))
    across, down = random.uniform(0, 9, (12, 14)) * [np.cos(angles), np.sin(angles)]
    across[0, :5], down[0, :5] = [1, -1, -1, 0, 1], [-1e-20, 0.0, -0.0, 0, -0.0]
    across[10, 12] = np.nan if cell[0] < HUGE else 1

    expected = np.full((cells[0] + 1, cells[1] + 1, bands + 1), -1.0)
    out = expected.copy("F")[::-1]
    with np.errstate(invalid="ignore"):
        expected[:-1, :-1, :-1] = histograms(across, down, cell, (11, 13), cells, bands)
    hog_histograms(across, down, *cell[::-1], 13, 11, *cells[::-1], bands, out)
    assert_same_bits(out, expected)


@pytest.mark.parametrize("position", [0, 1, 4, 5, 6])
def test_empty_grids_need_no_output(position):
    numbers = [2, 2, 4, 4, 2, 2, 3]
    numbers[position] = 0
    assert hog_histograms(np.ones((4, 4)), np.ones((4, 4)), *numbers, None) is None


@pytest.mark.parametrize(
    "position, value, text",
    [
        (0, None, "must not be None"),
        (2, -2, "negative"),
        (4, 5, "gradients are smaller"),
        (6, 3, "too small"),
        (7, HUGE, "too small"),
        (8, 4, "too small"),
        (9, None, "must not be None"),
    ],
)
def test_bad_arguments_write_nothing(position, value, text):
    out = np.zeros((2, 2, 3))
    arguments = [np.ones((4, 4)), np.ones((4, 4)), 2, 2, 4, 4, 2, 2, 3, out]
    arguments[position] = value
    with raises(TypeError if value is None else ValueError, text):
        hog_histograms(*arguments)
    assert not out.any()
