import numpy as np
import pytest
from scipy import ndimage
from vexilon.morphology._medial_thin import (
    _fast_skeletonize,
    _skeletonize_loop,
    _table_lookup_index,
)

from support import assert_same_bits, raises, run_python

RING_WEIGHTS = [[1, 2, 4], [128, 0, 8], [64, 32, 16]]
BLOCK_WEIGHTS = 2 ** np.arange(9).reshape(3, 3)

BOTH = [7, 10, 15, 28, 30, 31, 40, 60, 112, 120, 124, 130, 135, 160, 193, 195, 199, 225, 240, 241]
FIRST = [3, 6, 11, 12, 14, 131, 134, 143, 159, 161, 194, 198, 207, 227, 231, 243]
SECOND = [24, 26, 56, 62, 63, 96, 104, 108, 126, 176, 192, 224, 248, 249, 252]


def codes(image, weights):
    return ndimage.correlate((image != 0).astype(np.intp), weights, mode="constant")


def thin_by_whole_sweeps(image):
    while True:
        before = image
        for removable in (FIRST + BOTH, SECOND + BOTH):
            image = image & ~np.isin(codes(image, RING_WEIGHTS), removable)
        if (image == before).all():
            return image


@pytest.mark.parametrize("sigma, share", [(0, 0.5), (0, 0.8), (1, 0.6), (5, 0.7)])
def test_skeleton_matches_whole_sweeps(random, sigma, share):
    image = ndimage.gaussian_filter(random.random_sample((90, 111)), sigma)
    image -= np.quantile(image, 1 - share)
    assert_same_bits(_fast_skeletonize(image), thin_by_whole_sweeps(image > 0))


def test_skeletons_of_small_blocks():
    assert np.argwhere(_fast_skeletonize(np.ones((2, 2)))).tolist() == [[0, 0], [0, 1]]
    assert np.argwhere(_fast_skeletonize(np.ones((3, 3)))).tolist() == [[0, 1], [1, 0]]
    assert _fast_skeletonize(np.ones((0, 4))).shape == (0, 4)
    with raises(IndexError):
        _fast_skeletonize(np.ones(4))


def test_configuration_index(random):
    image = random.choice(np.uint8([0, 0, 1, 200]), (7, 12))
    assert_same_bits(_table_lookup_index(image), codes(image, BLOCK_WEIGHTS))


def test_small_images_are_refused_unless_assertions_are_off():
    with raises(AssertionError, "Please use the slow method for arrays < 3x3"):
        _table_lookup_index(np.ones((2, 5), np.uint8))
    source = """
        import numpy as np
        from vexilon.morphology._medial_thin import _table_lookup_index as index
        print(index(np.ones((1, 2), np.uint8)).tolist(), index(None).shape)
    """
    assert run_python(source, "-O") == "[[48, 24]] (0, 0)\n"


def test_ordered_pass_sees_its_own_changes(random):
    image = random.randint(0, 2, (5, 6)).astype(np.uint8)
    rows, cols = np.indices(image.shape).reshape(2, -1)
    order = random.randint(0, image.size, 80).astype(np.int32)
    table = random.randint(0, 3, 512).astype(np.uint8)

    expected = image.copy()
    for pixel in zip(rows[order], cols[order]):
        expected[pixel] = table[codes(expected, BLOCK_WEIGHTS)[pixel] | 16]
    _skeletonize_loop(image, rows, cols, order, table)
    assert_same_bits(image, expected)


@pytest.mark.parametrize(
    "change, kind",
    [
        ({"table": np.zeros(511, np.uint8)}, ValueError),
        ({"order": np.int32([0, 2])}, IndexError),
        ({"order": np.int32([0, -1])}, IndexError),
        ({"j": np.intp([0, 2])}, IndexError),
        ({"i": None}, TypeError),
    ],
)
def test_ordered_pass_writes_nothing_on_bad_input(change, kind):
    image = np.ones((2, 2), np.uint8)
    arguments = dict(i=np.intp([0, 1]), j=np.intp([0, 1]), order=np.int32([0, 1]))
    arguments.update({"table": np.zeros(512, np.uint8), **change})
    with raises(kind):
        _skeletonize_loop(image, **arguments)
    _skeletonize_loop(image, **{**arguments, "order": None})
    assert image.all()
