import numpy as np
import pytest
from vexilon.filters._median_const import median_filter

from support import assert_same_bits, raises, read_only, traceback_names
from vexilon.filters import _median_const


def filtered(data, mask, radius, percent):
    output = np.full_like(data, 7)
    assert median_filter(data, mask, output, radius, percent) is None
    return output


def percentile_at(pixel, data, mask, radius, percent):
    half_side = max(int(2 * radius / 2.414213) // 2, 1)
    radius = max(radius, half_side + 1)
    y, x = np.ogrid[: data.shape[0], : data.shape[1]]
    dy, dx = abs(y - pixel[0]), abs(x - pixel[1])
    inside = (np.maximum(dy, dx) <= radius) & (dy + dx <= radius + half_side)
    values = np.sort(data[inside & (mask != 0)])
    return values[max((len(values) * percent + 50) // 100 - 1, 0)] if len(values) else 0


@pytest.mark.parametrize("radius", [0, 1, 2, 3, 5, 8, 13, 20, 2**31 - 1])
def test_matches_sorting(random, radius):
    for shape, density, percent in [
        ((1, 1), 1, 50),
        ((1, 40), 0.8, 0),
        ((40, 1), 0.8, 100),
        ((35, 16), 1, 50),
        ((3, 33), 0.9, 75),
        ((23, 29), 0.5, 24),
        ((19, 18), 0.03, 50),
    ]:
        data = random.randint(0, 256, shape, np.uint8)
        mask = (random.rand(*shape) < density) * random.randint(1, 256, shape, np.uint8)
        expected = [percentile_at(p, data, mask, radius, percent) for p in np.ndindex(*shape)]
        assert filtered(data, mask, radius, percent).ravel().tolist() == expected


@pytest.mark.parametrize("radius", [140, 141, 200])
def test_counts_do_not_wrap_in_large_windows(random, radius):
    data = random.randint(100, 104, (290, 290), np.uint8)
    output = filtered(data, data, radius, 90)
    for pixel in [(145, 145), (0, 0), (289, 150), (141, 148)]:
        assert output[pixel] == percentile_at(pixel, data, data, radius, 90)


def test_long_image_under_a_huge_window():
    data = (np.arange(200_000) % 251).astype(np.uint8)[:, None]
    assert (filtered(data, np.ones_like(data), 10**9, 100) == 250).all()


@pytest.mark.parametrize("which", [0, 1])
def test_output_may_be_an_input(random, which):
    inputs = [random.randint(0, top, (12, 13), np.uint8) for top in (256, 2)]
    expected = filtered(*inputs, 3, 50)
    median_filter(*inputs, inputs[which], 3, 50)
    assert_same_bits(inputs[which], expected)


def blank(*shape):
    return np.zeros(shape, np.uint8)


@pytest.mark.parametrize(
    "changes, kind, text",
    [
        ({"data": np.zeros((4, 5))}, ValueError, "expected 'uint8_t' but got 'double'"),
        ({"mask": read_only(blank(4, 5))}, ValueError, "read-only"),
        ({"radius": 2**31}, OverflowError, "value too large to convert to int"),
        ({"percent": 2**31}, OverflowError, "value too large to convert to npy_int32"),
        ({"percent": -1, "mask": None}, ValueError, "Median filter percent = -1 is less than zero"),
        ({"percent": 101}, ValueError, "Median filter percent = 101 is greater than 100"),
        ({"mask": blank(4, 6)}, ValueError, "Data shape (4, 5) is not mask shape (4, 6)"),
        ({"output": None}, ValueError, "Data shape (4, 5) is not output shape (0, 0)"),
        (dict.fromkeys(["data", "mask", "output"]), IndexError, "buffer access (axis 0)"),
        (dict.fromkeys(["data", "mask", "output"], blank(3, 0)), IndexError, "access (axis 1)"),
        ({"radius": -1}, ValueError, "radius must not be negative"),
    ],
)
def test_errors(changes, kind, text):
    usual = dict(data=blank(4, 5), mask=blank(4, 5), output=blank(4, 5), radius=2, percent=50)
    with raises(kind, text) as caught:
        median_filter(**{**usual, **changes})
    assert traceback_names(caught) == ["vexilon.filters._median_const.median_filter"]


def test_module_attributes():
    assert (_median_const.DTYPE_UINT32, _median_const.DTYPE_BOOL) == (np.uint32, np.bool_)
    assert "constant time" in _median_const.__doc__
