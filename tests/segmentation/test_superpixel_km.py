import itertools

import numpy as np
import pytest
from scipy import ndimage
from vexilon.segmentation._superpixel_km import (
    _enforce_label_connectivity_cython as enforce_connectivity,
)
from vexilon.segmentation._superpixel_km import _superpixel_km_cython as slic

from support import assert_same_bits, raises
from vexilon.segmentation import _superpixel_km

STEPS = np.array([1, 2, 3])


@pytest.fixture
def fixed_grid(monkeypatch):
    grid = [slice(None), slice(0, None, 2), slice(0, None, 3.5)]
    monkeypatch.setattr(_superpixel_km, "regular_grid", lambda shape, count: grid)


def slic_by_numpy(image, centres, step, passes, spacing, slic_zero):
    positions = np.argwhere(np.ones(image.shape[:3]))
    features = np.column_stack([positions, image.reshape(len(positions), -1)])[
        :, : centres.shape[1]
    ]
    labels, scales = np.zeros(len(features), np.intp), np.ones(len(centres))

    def colour(of):
        return sum((features[:, 3:] - of[..., 3:]).T ** 2, np.zeros(len(features)))

    for _ in range(passes):
        best = np.full(len(features), np.finfo(float).max)
        for k, centre in enumerate(centres):
            low, high = np.trunc(centre[:3] - 2 * STEPS), np.trunc(centre[:3] + 2 * STEPS + 1)
            space = sum((((centre[:3] - positions) * spacing) ** 2).T)
            distance = space * (1 / float(np.float32(step) ** 2)) + colour(centre) / scales[k]
            nearer = ((positions >= low) & (positions < high)).all(axis=1) & (distance < best)
            labels[nearer], best[nearer] = k, distance[nearer]
        counts = np.bincount(labels, minlength=len(centres))
        centres[:] = np.transpose(
            [np.bincount(labels, f, len(centres)) / counts for f in features.T]
        )
        if slic_zero:
            np.fmax.at(scales, labels, colour(centres[labels]))
    return labels.reshape(image.shape[:3])


@pytest.mark.parametrize("channels", [0, 1, 3, 6])
@pytest.mark.parametrize("slic_zero", [False, True])
@pytest.mark.parametrize("passes", [0, 1, 30])
def test_slic_matches_numpy(random, fixed_grid, channels, slic_zero, passes):
    image = random.randint(0, 30, (4, 9, 21, 6)) / 7
    centres = random.uniform(0, [4, 9, 21] + [4] * 6, (12, 9))[:, : 3 + channels].copy()
    centres[1:5, 2] = np.nan, 1e300, -np.inf, -40  # these never get a voxel
    centres[7] = centres[6]  # and this one loses every tie
    expected_centres, arguments = centres.copy(), (2.3, passes, np.array([2, 1, 0.7]), slic_zero)
    with np.errstate(all="ignore"):
        expected = slic_by_numpy(image, expected_centres, *arguments)
    assert_same_bits(slic(image, centres, *arguments), expected)
    assert_same_bits(centres, expected_centres)


def slic_in_order(image, centres, step, passes, spacing, slic_zero):
    """The passes one voxel at a time, each value read from its array at the moment it is used."""
    shape, (count, features) = image.shape[:3], centres.shape
    weight = 1 / float(np.float32(step) * np.float32(step))
    labels, scales = np.zeros(shape, np.intp), np.ones(count)

    def colour(voxel, k):
        terms = [image[voxel][c - 3] - centres[k, c] for c in range(3, features)]
        return sum((term * term for term in terms), 0.0)

    def window(k):
        def axis(centre, step, extent):
            low, high = centre - 2 * step, centre + 2 * step + 1
            return range(0) if centre != centre else range(max(int(low), 0), int(min(high, extent)))

        return itertools.product(*map(axis, centres[k, :3], STEPS, shape))

    for _ in range(passes):
        best, changed = np.full(shape, np.finfo(float).max), False
        for k in range(count):
            centre = centres[k, :3].copy()
            for voxel in window(k):
                d = (centre - voxel) * spacing[:3]
                distance = (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) * weight
                distance += colour(voxel, k) / scales[k] if slic_zero else colour(voxel, k)
                if distance < best[voxel]:
                    labels[voxel], best[voxel], changed = k, distance, True
        if not changed:
            break
        members = np.zeros(count, np.intp)
        centres[...] = 0
        for voxel in np.ndindex(shape):
            k = labels[voxel]
            members[k] += 1
            centres[k, :3] += voxel
            for c in range(3, features):
                centres[k, c] += image[voxel][c - 3]
        for k, c in np.ndindex(centres.shape):
            centres[k, c] /= members[k]
        for voxel in np.ndindex(shape) if slic_zero else ():
            scales[labels[voxel]] = max(scales[labels[voxel]], colour(voxel, labels[voxel]))
    return labels


@pytest.mark.parametrize("slic_zero", [False, True])
@pytest.mark.parametrize(
    "channels, image_at, centres_at", [(1, 0, 0), (1, 0, 100), (3, 20, 0), (2, 40, 60), (3, 0, 126)]
)
def test_centres_that_share_the_image_memory_change_it_as_they_move(
    random, fixed_grid, slic_zero, channels, image_at, centres_at
):
    shape, size = (2, 3, 7, 3), 5 * (3 + channels)

    def views(memory):
        image = memory[image_at : image_at + np.prod(shape)].reshape(shape)
        return image, memory[centres_at : centres_at + size].reshape(5, -1)

    memory = random.randint(0, 8, 200) / 3
    image, centres = views(memory)
    centres[:, :3] = random.uniform(0, shape[:3], (5, 3))
    expected_memory, arguments = memory.copy(), (1.5, 4, np.array([1, 0.5, 1.5]), slic_zero)
    with np.errstate(all="ignore"):
        expected = slic_in_order(*views(expected_memory), *arguments)
    assert_same_bits(slic(image, centres, *arguments), expected)
    assert_same_bits(memory, expected_memory)


@pytest.mark.parametrize("value, step", [(np.nan, 1), (0, 0)])
def test_centres_stay_if_no_voxel_is_assigned(value, step):
    centres = np.ones((2, 4))
    assert not slic(np.full((1, 3, 3, 1), float(value)), centres, step, 5, np.ones(3), False).any()
    assert (centres == 1).all()


@pytest.mark.parametrize(
    "columns, spacings, text", [(2, 3, "3 columns"), (5, 3, "channels"), (4, 2, "spacing")]
)
def test_slic_refuses_mismatched_arrays(columns, spacings, text):
    with raises(ValueError, text):
        slic(np.ones((1, 2, 2, 1)), np.ones((1, columns)), 1, 1, np.ones(spacings), False)


def test_regions_are_the_connected_components_in_scan_order(random):
    labels = random.randint(-1, 2, (4, 6, 7)).astype(np.intp)
    components = sum(
        ndimage.label(labels == value)[0] * 1000**power for power, value in enumerate([-1, 0, 1])
    )
    _, firsts, inverse = np.unique(components.ravel(), return_index=True, return_inverse=True)
    expected = np.argsort(np.argsort(firsts))[inverse].reshape(labels.shape)
    assert_same_bits(enforce_connectivity(labels, 0, 1, 2**62), expected)


@pytest.mark.parametrize(
    "labels, min_size, max_size, expected",
    [
        ([[7, 7, 5], [5, 7, 5]], 2, 9, [[0, 0, 1], [0, 0, 1]]),
        ([[1] * 10], 3, 4, [[0] * 4 + [1] * 6]),
        ([[1, 1, 1], [1, 1, 1]], 1, 2, [[0, 0, 1], [2, 2, 1]]),
        ([[9, 1, 1, 2, 2]], 2, 9, [[0, 0, 0, 1, 1]]),  # a small first region shares label 0
        ([[1, 1, 2, 2], [3, 3, 4, 2]], 2, 9, [[0, 0, 1, 1], [2, 2, 1, 1]]),  # the last one met wins
        ([[1, 2, 3]], 2, 1, [[0, 0, 0]]),
    ],
)
def test_small_regions_merge_and_large_ones_are_cut(labels, min_size, max_size, expected):
    assert enforce_connectivity(np.intp([labels]), 0, min_size, max_size).tolist() == [expected]


def test_regions_cannot_be_empty():
    with raises(ValueError, "max_size"):
        enforce_connectivity(np.intp([[[1]]]), 0, 0, 0)
    with raises(ValueError, "negative dimensions are not allowed"):
        enforce_connectivity(np.intp([[[1]]]), 0, 0, -1)
