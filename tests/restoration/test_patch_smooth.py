import itertools
import math
import weakref

import numpy as np
import pytest
from vexilon.restoration._patch_smooth import (
    _fast_patch_smooth_2d,
    _fast_patch_smooth_3d,
    _patch_smooth_2d,
    _patch_smooth_3d,
)

from support import assert_same_bits, raises
from vexilon.restoration import _patch_smooth

f32 = np.float32
ALL = [_patch_smooth_2d, _patch_smooth_3d, _fast_patch_smooth_2d, _fast_patch_smooth_3d]


def mirrored(image, axes, border):
    """The padded image, with a channel axis even if it is a volume."""
    image = image if axes == 2 else image[..., None]
    return np.pad(image.astype(f32), [(border, border)] * axes + [(0, 0)], "reflect")


def search_numpy(image, axes, s, d, h):
    s |= 1
    o, shape = s // 2, image.shape[:axes]
    padded = mirrored(image, axes, o)
    channels = padded.shape[-1]
    radii = ((np.indices((s,) * axes) - o) ** 2).sum(axis=0)
    w = np.exp(-radii / (2 * ((s - 1) / 4) ** 2 or 1)).astype(f32)
    w = (w * f32(1 / (channels * float(w.sum()) * float(f32(h) * f32(h)))))[..., None]

    def weight(p, q):
        first, second = (padded[tuple(slice(i, i + s) for i in at)][..., :3] for at in (p, q))
        terms = (first - second) * ((first - second) * w)
        if axes == 2 and channels == 1 and terms[o, o, 0] > 1:
            return f32(0)
        after_layers = np.cumsum(terms).reshape(s, -1)[:, -1]
        return f32(0 if any(after_layers[:-1] > 5) else math.exp(-after_layers[-1]))

    out = np.empty(shape + (channels,), f32)
    for p in np.ndindex(shape):
        total, weight_sum = np.zeros(channels, f32), f32(0)
        for q in np.ndindex(shape):
            if all(abs(i - j) <= d for i, j in zip(p, q)):
                share = weight(p, q)
                weight_sum += share
                total += share * padded[tuple(i + o for i in q)]
        out[p] = total / weight_sum
    return out.reshape(image.shape)


# The signed corners of the integral's recurrence and of a box, in the order of their sums.
RECURRENCE = {2: "+10 +01 -11", 3: "+100 +010 +001 +111 -110 -011 -101"}
BOX = {2: "+00 +11 -10 -01", 3: "+000 -111 +110 +101 +011 -100 -010 -001"}


def signed_sum(total, integral, terms, corner, side):
    for sign, *back in terms.split():
        value = integral[tuple(i - side * int(b) for i, b in zip(corner, back))]
        total = total + value if sign == "+" else total - value
    return total


def shifts_numpy(image, axes, s, d, h):
    s |= 1
    o, pad = s // 2, s // 2 + d + 1
    padded = mirrored(image, axes, pad)
    shape, channels = padded.shape[:-1], padded.shape[-1]
    divisor = f32(channels) * (f32(h) * f32(h)) * f32(s**axes)
    sums, weights = np.zeros_like(padded), np.zeros(shape, f32)

    def positions(bounds):
        return np.array(list(itertools.product(*itertools.starmap(range, bounds)))).T

    for t in itertools.product(*[range(-d, d + 1)] * (axes - 1), range(d + 1)):
        shift = np.array(t)[:, None]
        p = positions((max(1, -k), min(n, n - k)) for n, k in zip(shape, t))
        squares = np.cumsum((padded[tuple(p)] - padded[tuple(p + shift)])[:, :3] ** 2, axis=1)
        integral, fronts = np.zeros(shape, f32), p.sum(axis=0)
        for front in np.unique(fronts):
            at, square = p[:, fronts == front], squares[fronts == front, -1]
            integral[tuple(at)] = signed_sum(square, integral, RECURRENCE[axes], at, 1)

        p = positions((max(o, o - k), min(n - o, n - o - k)) for n, k in zip(shape, t))
        distance = np.maximum(signed_sum(f32(0), integral, BOX[axes], p + o, 2 * o) / divisor, 0)
        p, distance = p[:, ~(distance > 5)], distance[~(distance > 5)]
        alpha = 0.5 if t[-1] == 0 and any(t) else 1
        w = np.array([alpha * math.exp(-x) for x in distance], f32).repeat(2)
        # Pair after pair, each credited first to its own pixel and then to the shifted one.
        pairs = np.stack([p, p + shift], axis=2)
        target, source = (tuple(ends.reshape(axes, -1)) for ends in (pairs, pairs[..., ::-1]))
        np.add.at(weights, target, w)
        np.add.at(sums, target, w[:, None] * padded[source])
    return (sums / weights[..., None])[(slice(pad, -pad),) * axes].reshape(image.shape)


def check(function, oracle, axes, image, *parameters):
    with np.errstate(all="ignore"):
        expected = oracle(image, axes, *parameters)
    assert_same_bits(function(image, *parameters), expected)
    return expected


CASES = [
    # spatial axes, shape, s, d, h
    (2, (7, 9, 1), 3, 2, 0.2),
    (2, (5, 19, 1), 4, 3, 0.3),
    (2, (6, 7, 3), 5, 2, 0.17),
    (2, (4, 5, 4), 3, 1, 0.2),
    (2, (1, 3, 1), 0, 4, 0.5),
    (2, (3, 3, 3), 3, 0, 0.1),
    (3, (4, 5, 6), 3, 2, 0.15),
    (3, (2, 3, 2), 5, 1, 0.3),
    (3, (1, 2, 3), 1, 1, 0.5),
]


@pytest.mark.parametrize("axes, shape, s, d, h", CASES)
def test_plain_matches_numpy_to_the_bit(random, axes, shape, s, d, h):
    function = _patch_smooth_2d if axes == 2 else _patch_smooth_3d
    assert np.isfinite(check(function, search_numpy, axes, random.rand(*shape), s, d, h)).all()


@pytest.mark.parametrize("axes, shape, s, d, h", CASES)
def test_fast_matches_numpy_to_the_bit(random, axes, shape, s, d, h):
    function = _fast_patch_smooth_2d if axes == 2 else _fast_patch_smooth_3d
    check(function, shifts_numpy, axes, random.rand(*shape), s, d, h * 0.7)


def test_plain_window_extremes(random):
    image = random.rand(3, 4, 1)
    assert_same_bits(_patch_smooth_2d(image, 3, 2**31 - 1, 1), _patch_smooth_2d(image, 3, 3, 1))
    assert np.isnan(_patch_smooth_2d(image, 3, -(2**31))).all()


@pytest.mark.parametrize("function, axes", [(_fast_patch_smooth_2d, 2), (_fast_patch_smooth_3d, 3)])
def test_fast_with_cancellation_and_non_finite_values(random, function, axes):
    image = random.rand(12, 12, 3) * 255
    image[5:, 5:] = 7  # boxes that are empty, as differences of large sums
    assert np.isfinite(check(function, shifts_numpy, axes, image, 3, 1, 1e-3)).all()
    assert np.isnan(check(function, shifts_numpy, axes, image, 3, 1, 0)).all()
    for value in (np.nan, np.inf, 1e30):
        image[8, 9, 1] = value
        check(function, shifts_numpy, axes, image, 3, 1, 60)


def test_fast_rounds_a_weight_that_lies_almost_between_two_floats():
    check(_fast_patch_smooth_2d, shifts_numpy, 2, np.array([[[0], [1]]]), 3, 1, 0.3022608)


@pytest.mark.parametrize("function", ALL)
def test_defaults(random, function):
    image = random.randint(0, 2, (3, 16, 3)) / 8
    s, d = (5, 7) if function is _fast_patch_smooth_3d else (7, 13)
    assert_same_bits(function(image), function(image=image, s=s, d=d, h=0.1))


def test_result_is_a_view_of_the_padded_array(random):
    view = _fast_patch_smooth_2d(random.randint(0, 9, (4, 5, 3)), 3, 1, 2)
    array = np.asarray(view)
    assert not isinstance(view, np.ndarray) and array.flags.writeable
    assert view.base.shape == (10, 11, 3) and np.shares_memory(array, view.base)
    assert (view.shape, view.strides, view.suboffsets) == ((4, 5, 3), (132, 12, 4), (-1, -1, -1))
    assert (view.ndim, view.itemsize, view.size, view.nbytes) == (3, 4, 60, 240)
    assert memoryview(view).tolist() == array.tolist()

    for other, expected, shared, layout in [
        (view.T, array.T, True, (False, False)),
        (view.copy(), array, False, (True, False)),
        (view.copy_fortran(), array, False, (False, True)),
    ]:
        assert type(other) is type(view)
        assert_same_bits(other, expected)
        assert np.shares_memory(np.asarray(other), array) == shared
        assert (other.is_c_contig(), other.is_f_contig()) == layout


def test_result_keeps_its_array_alive_and_no_longer():
    view = _patch_smooth_3d(np.ones((2, 2, 2)), 3)
    base, array = weakref.ref(view.base), np.asarray(view)
    del view
    assert base() is not None
    del array
    assert base() is None


@pytest.mark.parametrize(
    "functions, image, keywords, kind, text",
    [
        (ALL, np.ones((4, 4, 1)), {"s": -1}, ValueError, "negative"),
        (ALL[2:], np.ones((4, 4, 1)), {"d": -1}, ValueError, "negative"),
        (ALL[::2], np.ones((4, 4, 2)), {}, ValueError, "channel"),
        (ALL[::2], np.ones((4, 4, 0)), {}, ValueError, "channel"),
        (ALL[:2], np.ones((4, 4)), {}, ValueError, "need more than 2 values to unpack"),
        (ALL[:2], np.ones((2,) * 4), {}, ValueError, "too many values to unpack (expected 3)"),
        (ALL[:2], np.ones((4, 4)), {"s": -3}, ValueError, "need more than 2 values to unpack"),
        (ALL[3:], np.ones((4, 4)), {}, ValueError, "dimensions (expected 3, got 2)"),
        (ALL, [[[1.0]]], {}, AttributeError, "shape"),
    ],
)
def test_bad_arguments(functions, image, keywords, kind, text):
    for function in functions:
        with raises(kind, text):
            function(image, **keywords)


def test_padding_is_not_trusted(monkeypatch):
    monkeypatch.setattr(_patch_smooth.np, "pad", lambda image, widths, mode: image)
    for function in ALL:
        with raises(ValueError, "np.pad"):
            function(np.ones((2, 2, 1)))
