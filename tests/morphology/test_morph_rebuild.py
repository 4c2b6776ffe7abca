import numpy as np
import pytest
from scipy import ndimage
from vexilon.morphology._morph_rebuild import reconstruction_loop

from rank_lists import rank_list
from support import assert_same_bits, raises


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


def relinked(arguments, changes):
    """The arguments with some of their entries replaced: {"anext": {6: 21}} and the like."""
    arguments = {name: np.copy(value) for name, value in arguments.items()}
    for name, change in changes.items():
        if isinstance(change, dict):
            arguments[name][list(change)] = list(change.values())
        else:
            arguments[name] = change
    return arguments


SHARED_LINKS = np.full(18, -1, np.int32)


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
        ({"aprev": SHARED_LINKS, "anext": SHARED_LINKS}, ValueError, "must not share memory"),
    ],
)
def test_bad_input(changes, kind, text):
    with raises(kind, text):
        reconstruction_loop(**{**rank_list([[1]], [[2]]), **changes})


# The list runs 23, 22, 21 (the mask), 7, 8, 6 (the seed), and then the zeros of both. Pixel 7
# raises 6 and 8 before the walk meets what it refuses.
@pytest.mark.parametrize(
    "changes, kind, text",
    [
        ({"astrides": np.int32([-1, 1, 100])}, IndexError, "neighbour outside the image"),
        ({"anext": {6: 21}}, ValueError, "the list is circular"),
        (
            {"current_idx": 8, "aprev": {8: -1, 23: 8, 6: 7}, "anext": {8: 23, 7: 6}},
            ValueError,
            "the list is not in rank order",
        ),
    ],
)
def test_the_walk_refuses_before_it_writes(changes, kind, text):
    arguments = relinked(rank_list([[1, 2, 1]], [[2, 2, 2]]), changes)
    before = relinked(arguments, {})
    with raises(kind, text):
        reconstruction_loop(**arguments)
    for name, value in before.items():
        assert_same_bits(arguments[name], value)


def test_neighbours_outside_count_only_where_the_walk_goes():
    # Every seed is 0, so the walk ends at the first, although the mask would let seeds rise.
    arguments = relinked(rank_list([[0, 0]], [[2, 2]]), {"astrides": np.int32([100])})
    before = relinked(arguments, {})
    reconstruction_loop(**arguments)
    for name, value in before.items():
        assert_same_bits(arguments[name], value)
