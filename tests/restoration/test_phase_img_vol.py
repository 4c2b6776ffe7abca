import ctypes
import itertools
import sys

import numpy as np
import pytest
from numpy import pi
from vexilon.restoration._phase_img import unwrap_2d
from vexilon.restoration._phase_vol import unwrap_3d

from support import assert_same_bits, raises, read_only

libc = ctypes.CDLL(None)

DIRECTIONS = {2: "0- -0 -- -+", 3: "00- 0-0 -00 0-- 0-+ --- --0 --+ -0- -0+ -+- -+0 -++"}


def wrap(x):
    return np.where(x > pi, x - 2 * pi, np.where(x < -pi, x + 2 * pi, x))


def reliabilities(phase, mask, wraps):
    axes = tuple(range(phase.ndim))
    total, spoiled = 0, mask != 0
    for signs in DIRECTIONS[phase.ndim].split():
        step = np.array(["-0+".index(sign) - 1 for sign in signs])
        ahead, behind = np.roll(phase, -step, axes), np.roll(phase, step, axes)
        total = total + (wrap(ahead - phase) - wrap(phase - behind)) ** 2
        spoiled |= (np.roll(mask, step, axes) | np.roll(mask, -step, axes)) != 0
    seams = sum(
        ((at == 0) | (at == n - 1)) * (1 if flag == 1 else 2)
        for at, n, flag in zip(np.indices(phase.shape), phase.shape, wraps)
    )
    draws = np.reshape([libc.rand() for _ in range(phase.size)], phase.shape)
    return np.where(spoiled | (seams > 1), draws, total).ravel()


def quicksort(edges):
    keys = [edge[0] for edge in edges]
    if len(set(keys)) < 2:
        return edges
    low, median, high = sorted([keys[0], keys[(len(keys) - 1) // 2], keys[-1]])
    pivot = median if low < median else high
    if low == high:
        pivot = max(low, next(key for key in keys if key != low))
    split = sum(key < pivot for key in keys)
    strays = [i for i, key in enumerate(keys) if (key < pivot) != (i < split)]
    for i, j in zip(strays[: len(strays) // 2], reversed(strays)):
        edges[i], edges[j] = edges[j], edges[i]
    return quicksort(edges[:split]) + quicksort(edges[split:])


def unwrap_python(phase, mask, wraps):
    reliability, pixels = reliabilities(phase, mask, wraps), np.arange(phase.size)
    grid, values, mask = pixels.reshape(phase.shape), phase.ravel(), mask.ravel()
    pairs = []
    for axis in reversed(range(phase.ndim)):
        pairs += zip(np.delete(grid, -1, axis).flat, np.delete(grid, 0, axis).flat)
        if wraps[axis] == 1:
            pairs += zip(grid.take(-1, axis).flat, grid.take(0, axis).flat)
    edges = [(reliability[p] + reliability[q], p, q) for p, q in pairs if not mask[p] | mask[q]]
    unordered = [edge for edge in edges if np.isnan(edge[0])]

    group, periods = pixels.copy(), np.zeros(phase.size, int)
    for _, p, q in quicksort([edge for edge in edges if not np.isnan(edge[0])]) + unordered:
        if group[p] == group[q]:
            continue
        jump = int(values[p] - values[q] < -pi) - int(values[p] - values[q] > pi)
        first, second = group == group[p], group == group[q]
        if second.sum() == 1 or first.sum() > second.sum():
            periods[second] += periods[p] - jump - periods[q]
        else:
            periods[first] += periods[q] + jump - periods[p]
        group[second] = group[p]
    out = values + 2 * pi * periods
    out[mask == 1] = np.fmin.reduce(out[mask == 0], initial=sys.float_info.max)
    return out.reshape(phase.shape)


def unwrapped(phase, mask, wraps, seed):
    out = np.empty_like(phase)
    assert (unwrap_2d if phase.ndim == 2 else unwrap_3d)(phase, mask, out, wraps, seed) is None
    return out


@pytest.mark.parametrize("kind", ["noise", "ties", "masked", "all masked", "not finite"])
@pytest.mark.parametrize("shape", [(12, 15), (2, 7), (6, 1), (1, 1), (5, 6, 7), (1, 4, 5)])
def test_matches_python_to_the_bit(random, shape, kind):
    phase, mask = random.uniform(-pi, pi, shape), np.zeros(shape, np.uint8)
    rare = random.rand(*shape) < 0.04
    if kind == "ties":
        phase = random.choice([-2.5, 0, 2.5], shape, p=[0.2, 0.6, 0.2])
    elif kind == "masked":
        mask[rare] = random.randint(1, 3, rare.sum())
    elif kind == "all masked":
        mask[...] = 1
    elif kind == "not finite":
        phase[rare] = random.choice([np.nan, np.inf, -np.inf], rare.sum())

    for seed, wraps in enumerate(itertools.product([2, True], repeat=len(shape))):
        libc.srand(seed)
        with np.errstate(invalid="ignore"):
            expected = unwrap_python(phase, mask, wraps)
        assert_same_bits(unwrapped(phase, mask, wraps, seed), expected)


@pytest.mark.parametrize("shape", [(90, 120), (20, 24, 28)])
def test_recovers_a_smooth_phase_in_place(shape):
    truth = sum((at - 9.5) ** 2 / 90 for at in np.indices(shape))
    phase = np.angle(np.exp(1j * truth))
    unwrap = unwrap_2d if len(shape) == 2 else unwrap_3d
    unwrap(phase, np.zeros(shape, np.uint8), phase, [0, 0, 0], 2**32 - 1)
    assert np.ptp(phase - truth) < 1e-9


def test_without_a_seed_the_generator_goes_on(random):
    arguments = random.uniform(-pi, pi, (3, 9)), np.zeros((3, 9), np.uint8), (0, 0)
    libc.srand(5)
    expected = unwrap_python(*arguments), libc.rand()
    libc.srand(5)
    assert_same_bits(unwrapped(*arguments, None), expected[0])
    assert libc.rand() == expected[1]


@pytest.mark.parametrize(
    "keywords, kind, text",
    [
        ({"image": np.ones((0, 5)), "mask": None}, IndexError, "on buffer access (axis 0)"),
        ({"unwrapped_image": np.ones((0, 5)), "mask": None}, IndexError, "(axis 0)"),
        ({"mask": None, "seed": -1}, IndexError, "Out of bounds on buffer access (axis 1)"),
        ({"image": read_only(np.ones((2, 3)))}, ValueError, "read-only"),
        ({"wrap_around": ["x"]}, IndexError, "list index"),
        ({"seed": -1}, OverflowError, "can't convert negative value to unsigned int"),
        ({"seed": 2**32}, OverflowError, "value too large to convert to unsigned int"),
        ({"mask": np.zeros((3, 2), np.uint8)}, ValueError, "shape"),
        ({"unwrapped_image": np.ones((2, 2))}, ValueError, "shape"),
    ],
)
def test_bad_arguments(keywords, kind, text):
    out = np.zeros((2, 3))
    good = dict(image=out + 1, mask=np.uint8(out), unwrapped_image=out, wrap_around=(0, 0), seed=0)
    with raises(kind, text):
        unwrap_2d(**{**good, **keywords})
    assert not out.any()
