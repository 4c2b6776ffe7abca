import numpy as np
import pytest
from vexilon.filters.rank.rank_greyband import _mean, _pop, _sum

from rank_windows import assert_filters, scenes
from support import raises, traceback_names

MOST, LEAST = 2**63 - 1, -(2**63)
REACHES = [(1, 1), (0, 1), (3, 70), (5000, -2), (-1, 65536), (MOST, MOST), (LEAST, 9), (9, LEAST)]


@pytest.mark.parametrize(
    "function, statistic",
    [(_mean, lambda band: sum(band) // max(len(band), 1)), (_pop, len), (_sum, sum)],
)
@pytest.mark.parametrize("s0, s1", REACHES)
def test_matches_windows_built_from_scratch(random, function, statistic, s0, s1):
    def of_band(values, centre):
        return statistic([level for level in values if centre - s1 < level < centre + s0])

    for *scene, max_bin in scenes(random):
        assert_filters(function, of_band, *scene, s0, s1, max_bin)


def test_masked_centre_may_exceed_max_bin():
    image, out = np.array([[3, 60000, 2]], np.uint16), np.zeros((1, 3, 1))
    _sum(image, np.ones((1, 3), bool), image < 4, out, 0, 0, 10**6, 59998, 3)
    assert out.ravel().tolist() == [3, 3, 2]


def test_wide_mask_is_a_dtype_mismatch():
    image = np.ones((2, 2), np.uint8)
    with raises(ValueError, "Buffer dtype mismatch, expected 'char' but got 'double'") as caught:
        _pop(image, image, image * 1.0, np.zeros((2, 2, 1)), 0, 0, s0=1, s1=1, max_bin=1)
    assert traceback_names(caught) == ["vexilon.filters.rank.rank_greyband._pop"]
