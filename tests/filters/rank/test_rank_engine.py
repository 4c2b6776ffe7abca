"""The published routines, called as another module would call them."""

import ctypes
from ctypes import POINTER, c_double, c_int8, c_ssize_t, c_uint8, c_uint16, c_void_p

import numpy as np
import pytest

from rank_windows import windows
from support import capsule_address, capsule_name, run_python
from vexilon.filters.rank import rank_engine


def entry(key, *types):
    capsule = rank_engine.__entry_points__[key]
    return ctypes.PYFUNCTYPE(*types)(capsule_address(capsule))


def view(array):
    class View(ctypes.Structure):
        _fields_ = [("data", c_void_p), ("shape", c_ssize_t * array.ndim)]

    return View(array.ctypes.data, array.shape)


def test_ten_entries_with_a_signature_for_each_type():
    table = rank_engine.__entry_points__
    assert [key[: key.index("[")] for key in table] == ["_max"] * 2 + ["_min"] * 2 + ["_core"] * 6
    assert len(set(map(capsule_name, table.values()))) == 2 + 6
    assert rank_engine.np is np


@pytest.mark.parametrize(
    "word, kind, top", [("uint8_t", c_uint8, 255), ("uint16_t", c_uint16, 65535)]
)
@pytest.mark.parametrize("oracle", [max, min])
def test_comparisons_are_unsigned(oracle, word, kind, top):
    function = entry(f"_{oracle.__name__}[{word}]", kind, kind, kind)
    for pair in [(0, top), (top, 1), (top - 1, top), (200, 200)]:
        assert function(*pair) == oracle(pair)


def test_kernel_is_told_of_each_window_in_serpentine_order(random):
    image = random.randint(0, 301, (3, 4), np.uint16)
    selem, mask = np.ones((2, 3), np.uint8), random.randint(0, 3, (3, 4), np.uint8)
    out = np.zeros((3, 5, 2))
    parameters = [c_double, c_double, c_ssize_t, c_ssize_t]
    calls = []

    @ctypes.CFUNCTYPE(
        None,
        c_void_p,
        c_ssize_t,
        POINTER(c_ssize_t),
        c_double,
        c_uint16,
        *[c_ssize_t] * 2,
        *parameters,
    )
    def kernel(out_pixel, depth, histogram, *rest):
        calls.append((out_pixel, depth, np.repeat(range(301), histogram[:301]).tolist(), *rest))

    leading = [kernel, *map(view, (image, selem, mask, out))]
    core = entry(
        "_core[double_t, uint16_t]",
        None,
        *map(type, leading),
        c_int8,
        c_int8,
        *parameters,
        c_ssize_t,
    )
    core(*leading, 1, -1, 0.25, 0.75, -3, 2**40, 300)

    values = windows(image, selem, mask, 1, -1)
    order = [(r, 3 - c if r % 2 else c) for r in range(3) for c in range(4)]
    assert calls == [
        (
            out[p].ctypes.data,
            2,
            values[p],
            len(values[p]),
            image[p],
            301,
            150,
            0.25,
            0.75,
            -3,
            2**40,
        )
        for p in order
    ]


def test_centre_may_leave_the_footprint_without_assertions():
    output = run_python(
        """
        import numpy as np
        from vexilon.filters.rank.rank_plain import _sum

        image, out = np.array([[1, 2, 3, 4]], np.uint8), np.ones((1, 4, 1), np.uint8)
        for width, shift in (1, 2), (1, -1), (0, 0):
            _sum(image, np.ones((1, width), np.uint8), image, out, shift, 0, 4)
            print(*out.ravel(), sep="")
        """,
        "-O",
    )
    assert output.split() == ["0012", "2340", "0000"]
