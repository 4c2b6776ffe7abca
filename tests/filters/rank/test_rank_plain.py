import math
from collections import Counter
from fractions import Fraction

import numpy as np
import pytest

from rank_windows import OUT_TYPES, assert_filters, scenes, windows
from support import assert_same_bits, raises, read_only, traceback_names
from vexilon.filters.rank import rank_plain


def fma(a, b, c):
    return float(Fraction(a) * Fraction(b) + Fraction(c))


def mean(values):
    return sum(values) / len(values)


def geometric_mean(values, centre, max_bin):
    total = 0
    for level, count in Counter(values).items():
        total = fma(count, math.log(level + 1), total)
    return int(math.exp(total / len(values)) - 1 + 0.5)


def entropy(values, centre, max_bin):
    total = 0
    for count in Counter(values).values():
        p = count / len(values)
        total -= p * math.log(p) / math.log(2)
    return total


def otsu(values, centre, max_bin):
    counts = Counter(values)
    weight, lower, best, threshold = counts[0] / len(values), 0, 0, 0
    # Empty levels are tried too: all of them would take too long, so the next two after each.
    tried = {level + step for level in [0] + values for step in range(3)}
    for level in sorted(i for i in tried if 1 <= i <= max_bin):
        p = counts[level] / len(values)
        q = weight + p
        if q > 0:
            lower, weight = fma(weight, lower, level * p) / q, q
        if q > 0 and q != 1:
            gap = lower - fma(-q, lower, mean(values)) / (1 - q)
            variance = (q * (1 - q)) * (gap * gap)
            if variance > best:
                best, threshold = variance, level
    return threshold


def noise_filter(values, centre, max_bin):
    below = max((level for level in values if level <= centre), default=0)
    above = min((level for level in values if level >= centre), default=max_bin)
    return min(centre - below, above - centre)


# Of the sorted values of a window, the centre value and max_bin.
STATISTICS = {
    "_autolevel": lambda v, g, top: int((g - v[0]) * top / (v[-1] - v[0])) if v[-1] > v[0] else 0,
    "_bottomhat": lambda v, g, top: g - v[0],
    "_enhance_contrast": lambda v, g, top: v[-1] if 2 * g > v[0] + v[-1] else v[0],
    "_entropy": entropy,
    "_equalize": lambda v, g, top: sum(x <= g for x in v) * top / len(v),
    "_geometric_mean": geometric_mean,
    "_gradient": lambda v, g, top: v[-1] - v[0],
    "_maximum": lambda v, g, top: v[-1],
    "_mean": lambda v, g, top: mean(v),
    "_median": lambda v, g, top: v[len(v) // 2],
    "_minimum": lambda v, g, top: v[0],
    "_modal": lambda v, g, top: max(v, key=v.count),
    "_noise_filter": noise_filter,
    "_otsu": otsu,
    "_pop": lambda v, g, top: len(v),
    "_subtract_mean": lambda v, g, top: (g - mean(v)) / 2 + 127,
    "_sum": lambda v, g, top: sum(v),
    "_threshold": lambda v, g, top: g > mean(v),
    "_tophat": lambda v, g, top: v[-1] - g,
}


@pytest.mark.parametrize("name", STATISTICS)
def test_matches_windows_built_from_scratch(random, name):
    for scene in scenes(random):

        def statistic(values, centre, max_bin=scene[-1]):
            defined = values or name == "_noise_filter"
            return STATISTICS[name](values, centre, max_bin) if defined else 0

        assert_filters(getattr(rank_plain, name), statistic, *scene)


@pytest.mark.parametrize("out_type", OUT_TYPES)
def test_windowed_hist_writes_shares(random, out_type):
    for image, selem, mask, shift_x, shift_y, max_bin in scenes(random):
        depth = min(max_bin + 1, 200)
        expected = np.zeros(image.shape + (depth,), out_type)
        for pixel, values in windows(image, selem, mask, shift_x, shift_y).items():
            if values:
                expected[pixel] = np.bincount(values, minlength=depth)[:depth] * (1 / len(values))
        out = np.full_like(expected, 7)
        rank_plain._windowed_hist(image, selem, mask, out, shift_x, shift_y, max_bin)
        assert_same_bits(out, expected)


@pytest.mark.parametrize(
    "name, values, expected",
    [
        ("_otsu", [5, 8, 11], 8),  # 5 without the fused multiply-adds
        ("_otsu", [0, 2], 1),
        ("_otsu", [0] * 3 + [1] * 5, 0),
        ("_geometric_mean", [7] * 5, 7),
        ("_entropy", range(256), 8),
        ("_windowed_hist", [0] * 49, 0.9999999999999999),
    ],
)
def test_results_that_hang_on_rounding(name, values, expected):
    image = np.array([values], np.uint8)
    selem, out = np.ones((1, 2 * image.size), np.uint8), np.zeros(image.shape + (1,))
    getattr(rank_plain, name)(image, selem, np.ones_like(image), out, 0, 0, 255)
    assert (out == expected).all()


def ones(*shape, dtype=np.uint8):
    return np.ones(shape, dtype)


def arguments(**changes):
    usual = dict(image=ones(4, 5) * 9, selem=ones(3, 3), mask=ones(4, 5), out=ones(4, 5, 1))
    return {**usual, "shift_x": 0, "shift_y": 0, "max_bin": 255, **changes}


@pytest.mark.parametrize(
    "name, changes, kind, text",
    [
        ("_sum", {"image": None}, TypeError, "'image' must not be None"),
        ("_sum", {"mask": None}, TypeError, "'mask' must not be None"),
        ("_sum", {"image": read_only(ones(4, 5))}, ValueError, "read-only"),
        ("_sum", {"image": ones(4, 10)[:, ::2]}, ValueError, "contiguous"),
        ("_sum", {"selem": ones(3, 3, dtype=bool)}, ValueError, "format string ('?')"),
        ("_sum", {"mask": ones(4, 5, dtype=float)}, ValueError, "expected 'char' but got 'double'"),
        ("_sum", {"shift_y": -129, "max_bin": ""}, OverflowError, "convert to signed char"),
        ("_sum", {"max_bin": 255.0}, TypeError, "float"),
        ("_otsu", {"out": ones(4, 5, 0)}, ValueError, "depth"),
        ("_windowed_hist", {"out": ones(4, 5, 11), "max_bin": 9}, ValueError, "depth"),
        ("_noise_filter", {"mask": ones(4, 5) * 0, "max_bin": 8}, ValueError, "above max_bin"),
    ],
)
def test_arguments_that_the_filter_refuses(name, changes, kind, text):
    with raises(kind, text) as caught:
        getattr(rank_plain, name)(**arguments(**changes))
    assert traceback_names(caught) == ["vexilon.filters.rank.rank_plain." + name]


@pytest.mark.parametrize(
    "name, changes, kind, text",
    [
        ("_sum", {"shift_x": 2, "max_bin": -1}, AssertionError, ""),
        ("_sum", {"shift_y": -2}, AssertionError, ""),
        ("_sum", {"selem": ones(0, 3)}, AssertionError, ""),
        ("_sum", {"mask": ones(5, 4)}, ValueError, "shape of image"),
        ("_sum", {"out": ones(3, 5, 1)}, ValueError, "rows and columns"),
        ("_sum", {"out": ones(4, 4, 1)}, ValueError, "rows and columns"),
        ("_sum", {"max_bin": -1}, ValueError, "negative"),
        ("_sum", {"max_bin": 8}, ValueError, "above max_bin"),
        ("_sum", {"max_bin": 2**63 - 1}, MemoryError, ""),
        # The centre and a negative max_bin go before what the filter itself refuses.
        ("_otsu", {"shift_x": 2, "out": ones(4, 5, 0)}, AssertionError, ""),
        ("_noise_filter", {"shift_y": 2, "max_bin": 8}, AssertionError, ""),
        ("_windowed_hist", {"out": ones(4, 5, 2), "max_bin": -1}, ValueError, "negative"),
    ],
)
def test_arguments_that_the_engine_refuses(name, changes, kind, text):
    given = arguments(**changes)
    with raises(kind, text) as caught:
        getattr(rank_plain, name)(**given)
    assert traceback_names(caught) == [
        "vexilon.filters.rank.rank_plain." + name,
        "vexilon.filters.rank.rank_engine._core",
    ]
    assert (given["out"] == 1).all()


@pytest.mark.parametrize(
    "name, changes, expected",
    [
        ("_maximum", {"image": ones(4, 0), "mask": ones(4, 0)}, 1),
        ("_maximum", {"mask": ones(4, 5) * 0, "max_bin": 0}, 0),
        ("_maximum", {"selem": -ones(3, 3, dtype=np.int8), "shift_x": 1.9}, 9),
        ("_windowed_hist", {"out": ones(4, 5, 0)}, 1),
    ],
)
def test_unusual_arguments_that_pass(name, changes, expected):
    given = arguments(**changes)
    getattr(rank_plain, name)(**given)
    assert (given["out"] == expected).all()


@pytest.mark.parametrize("name", ["image", "selem", "mask"])
def test_out_may_be_an_input(random, name):
    given = arguments(
        **{key: random.randint(0, 4, (4, 5), np.uint8) for key in ("image", "selem", "mask")}
    )
    rank_plain._sum(**given)
    rank_plain._sum(**{**given, "out": given[name][..., None]})
    assert_same_bits(given[name], given["out"][..., 0])


def test_out_may_overlap_an_unaligned_image():
    memory = ones(41)
    image, out = memory[1:].view(np.uint16).reshape(4, 5), memory[:20].reshape(4, 5, 1)
    rank_plain._pop(**arguments(image=image, out=out, max_bin=257))
    assert out[1].ravel().tolist() == [6, 9, 9, 9, 6]


def test_namespace():
    names = {name for name in vars(rank_plain) if not name.startswith("__")}
    assert names == {*STATISTICS, "_windowed_hist"}
