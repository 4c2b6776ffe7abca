import math
import sys

import numpy as np
import pytest
from vexilon.segmentation._mode_seek import _mode_seekthon

from support import assert_same_bits, raises


def quickshift_by_all_pairs(image, kernel_size, max_dist, seed):
    pixels = np.argwhere(np.ones(image.shape[:2]))
    colours, apart = image.reshape(len(pixels), -1), pixels[:, None] - pixels
    squared = (apart**2).sum(axis=2) + sum(
        (channel[:, None] - channel) ** 2 for channel in colours.T
    )
    near = np.abs(apart).max(axis=2) <= np.ceil(3 * kernel_size)

    weights = np.vectorize(math.exp)(squared * (-0.5 / (kernel_size * kernel_size)))
    density = np.cumsum(weights * near, axis=1)[:, -1]
    density += np.random.RandomState(seed).normal(scale=1e-5, size=len(pixels))

    squared[~(near & (density > density[:, None]))] = sys.float_info.max
    lengths, own = np.sqrt(squared.min(axis=1)), np.arange(len(pixels))
    parents = np.where(lengths < 1e150, squared.argmin(axis=1), own)
    roots = np.where(lengths > max_dist, own, parents)
    for _ in pixels:
        roots = roots[roots]
    labels = np.unique(roots, return_inverse=True)[1]
    return [array.reshape(image.shape[:2]) for array in (labels, parents, lengths)]


@pytest.mark.parametrize("kernel_size", [0.3, 1, 1e300, -2])
@pytest.mark.parametrize("levels, max_dist", [(1, 1), (3, 2), (40, 30)])
def test_matches_a_search_over_all_pairs(random, kernel_size, levels, max_dist):
    image = random.randint(0, levels, (9, 13, 3)) / 2
    expected = quickshift_by_all_pairs(image, kernel_size, max_dist, 5)
    for actual, wanted in zip(_mode_seekthon(image, kernel_size, max_dist, True, 5), expected):
        assert_same_bits(actual, wanted)
    assert_same_bits(_mode_seekthon(image, kernel_size, max_dist, None, 5), expected[0])


def test_degenerate_arguments():
    image = np.zeros((2, 2, 1))
    assert _mode_seekthon(None, 1, 1, False, 0).shape == (0, 0)
    assert _mode_seekthon(image, 0, 9, False, 0).tolist() == [[0, 1], [2, 3]]
    with raises(ValueError, "NaN"):
        _mode_seekthon(image, np.nan, 1, False, 0)
    assert_same_bits(
        _mode_seekthon(image, 1, 9, False, np.int8(3)), _mode_seekthon(image, 1, 9, False, 3)
    )
    for seed, kind, text in [
        (1.5, TypeError, "an integer is required"),
        (2**31, OverflowError, "value too large to convert to int"),
    ]:
        with raises(kind, text):
            _mode_seekthon(image, 1, 9, False, seed)
