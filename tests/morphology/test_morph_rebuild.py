import numpy as np
import pytest
from scipy import ndimage
from vexilon.morphology._morph_rebuild import reconstruction_loop

from rank_lists import rank_list
from support import raises


@pytest.mark.parametrize("levels", [3, 1000])
def test_equals_dilation_under_the_mask_and_keeps_the_list_sorted(random, levels):
    mask = random.randint(1, levels + 1, (20, 30))
    seed = np.where(random.random_sample(mask.shape) < 0.02, mask, 1)
    arguments = rank_list(seed, mask)
    reconstruction_loop(**arguments)

    for _ in range(mask.size):
        seed = np.minimum(ndimage.maximum_filter(seed, 3), mask)
    ranks = arguments["aranks"]
    assert (ranks.reshape(2, 22, 32)[:, 1:-1, 1:-1] == [seed, mask]).all()

    walk = [arguments["current_idx"]]
    while len(walk) < len(ranks):
        walk.append(arguments["anext"][walk[-1]])
    assert sorted(walk) == list(range(len(ranks)))
    assert (ranks[walk[1:]] <= ranks[walk[:-1]]).all()
    assert arguments["aprev"][walk].tolist() == [-1] + walk[:-1]


def test_the_last_neighbour_raised_comes_first():
    arguments = rank_list([[1, 2, 1]], [[2, 2, 2]])
    reconstruction_loop(**arguments)
    assert arguments["anext"][[7, 8]].tolist() == [8, 6]


@pytest.mark.parametrize(
    "changes, kind, text",
    [
        ({"image_stride": 10}, ValueError, "two images"),
        ({"current_idx": 18}, IndexError, "outside the list"),
        ({"aprev": np.full(18, -2, np.int32)}, IndexError, "outside the list"),
        ({"anext": np.full(18, 13, np.int32)}, ValueError, "circular"),
        ({"astrides": np.int32([5])}, IndexError, "neighbour"),
        ({"astrides": None}, TypeError, "must not be None"),
        ({"aranks": [0]}, TypeError, "incorrect type (expected numpy.ndarray, got list)"),
    ],
)
def test_bad_input(changes, kind, text):
    with raises(kind, text):
        reconstruction_loop(**{**rank_list([[1]], [[2]]), **changes})
