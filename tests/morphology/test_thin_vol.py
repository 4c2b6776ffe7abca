import itertools

import numpy as np
import pytest
from scipy import ndimage
from vexilon.morphology._thin_vol import _compute_thin_image, fill_Euler_LUT

from support import assert_same_bits, raises

BORDERS = [(1, 0, 1), (1, 2, 1), (1, 1, 2), (1, 1, 0), (2, 1, 1), (0, 1, 1)]
CUBE = np.ones((3, 3, 3), bool)


def euler_characteristic(block):
    """Corners - edges + faces - cubes of the union of closed unit cubes."""
    cells = np.zeros((7, 7, 7), bool)
    for p, r, c in 2 * np.argwhere(block):
        cells[p : p + 3, r : r + 3, c : c + 3] = True
    return ((-1) ** (np.argwhere(cells) % 2).sum(axis=1)).sum()


def neighbours(block):
    others = block == 1
    others[1, 1, 1] = False
    return others


def is_candidate(block, border):
    return (
        block[1, 1, 1] == 1
        and block[border] == 0
        and block.sum() != 2
        and euler_characteristic(block == 1) == euler_characteristic(neighbours(block))
        and ndimage.label(neighbours(block), CUBE)[1] <= 1
    )


def thin_from_first_principles(volume):
    corners = itertools.product(*(range(extent - 2) for extent in volume.shape))
    blocks = [volume[p : p + 3, r : r + 3, c : c + 3] for p, r, c in corners]
    while True:
        before = volume.copy()
        for border in BORDERS[: 4 if len(volume) == 3 else 6]:
            for block in [block for block in blocks if is_candidate(block, border)]:
                if ndimage.label(neighbours(block), CUBE)[1] == 1:
                    block[1, 1, 1] = 0
        if (volume == before).all():
            return volume


@pytest.mark.parametrize("shape", [(3, 9, 70), (7, 8, 9), (2, 5, 5)])
@pytest.mark.parametrize("values", [[0, 0, 1], [0, 1, 1, 1], [0, 0, 0, 1, 1, 2]])
@pytest.mark.parametrize("border", [None, 0, 2])
def test_matches_thinning_from_first_principles(random, shape, values, border):
    volume = random.choice(np.uint8(values), shape)
    if border is not None:
        volume = np.pad(volume[1:-1, 1:-1, 1:-1], 1, constant_values=border)
    expected = thin_from_first_principles(volume.copy())
    result = _compute_thin_image(volume)
    assert_same_bits(result, expected)
    assert np.shares_memory(result, volume)


@pytest.mark.parametrize(
    "shape, skeleton",
    [((3, 3, 3), [[1, 2, 2], [2, 2, 2], [3, 2, 2]]), ((2, 2, 2), [[2, 2, 2]])],
)
def test_blocks_never_vanish(shape, skeleton):
    volume = np.pad(np.ones(shape, np.uint8), 1)
    assert np.argwhere(_compute_thin_image(volume)).tolist() == skeleton


def test_euler_table():
    table = fill_Euler_LUT()
    assert (table.dtype, table.shape) == (np.intc, (256,))
    assert not table[::2].any()
    assert table[[1, 3, 9, 25, 105, 129, 255]].tolist() == [1, -1, -3, 3, 5, -7, -1]


def test_none_and_keywords_are_refused():
    with raises(TypeError, "Argument 'img' must not be None"):
        _compute_thin_image(None)
    with raises(TypeError, "keyword"):
        _compute_thin_image(img=np.zeros((3, 3, 3), np.uint8))
