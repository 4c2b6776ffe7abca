"""Binding and conversion of arguments, seen through real functions."""

import inspect
import sys

import numpy as np
import pytest
from vexilon._shared.interpolation import coord_map_py
from vexilon.filters.rank.rank_plain import _sum
from vexilon.transform._resample import _warp_fast

from support import assert_same_bits, raises, read_only, run_python, traceback_names
from vexilon.transform import _resample

IMAGE = np.arange(6.0).reshape(2, 3)
EYE = np.eye(3)


@pytest.mark.parametrize(
    "function, args, keywords, text",
    [
        (coord_map_py, (1, 2), {}, "coord_map_py() takes exactly 3 positional arguments (2 given)"),
        (coord_map_py, (), {"dim": 1, "mode": "e", "x": 0}, "arguments (1 given)"),
        (_warp_fast, (IMAGE,), {}, "_warp_fast() takes at least 2 positional arguments (1 given)"),
        (_warp_fast, (0,) * 7, {}, "_warp_fast() takes at most 6 positional arguments (7 given)"),
        (_warp_fast, (0, 0), {"H": 0}, "_warp_fast() got multiple values for keyword argument 'H'"),
        (_warp_fast, (0, 0), {"x": 0}, "_warp_fast() got an unexpected keyword argument 'x'"),
        (_warp_fast, (0, 0), {1: 0}, "keywords must be strings"),
    ],
)
def test_binding_errors(function, args, keywords, text):
    with raises(TypeError, text):
        function(*args, **keywords)


def test_keywords_in_any_order_and_introspection():
    assert coord_map_py(mode="wrap", coord=7, dim=5) == 2
    assert _warp_fast.__module__ == "vexilon.transform._resample"
    assert _warp_fast.__doc__.startswith("Projective transformation (homography).")
    assert inspect.signature(_warp_fast).parameters["mode"].default == "constant"


class BadInt:
    def __int__(self):
        return "1"


@pytest.mark.parametrize(
    "keywords, kind, text",
    [
        ({"order": "1"}, TypeError, "an integer is required"),
        ({"order": BadInt()}, TypeError, "__int__ returned non-int (type str)"),
        ({"order": -(2**31) - 1}, OverflowError, "value too large to convert to int"),
        ({"cval": "0", "image": []}, TypeError, "str"),
        ({"H": []}, TypeError, "'H' has incorrect type (expected numpy.ndarray, got list)"),
        ({"H": EYE[0]}, ValueError, "Buffer has wrong number of dimensions (expected 2, got 1)"),
        ({"H": EYE.astype("i8")}, ValueError, "dtype mismatch, expected 'double' but got 'long'"),
        ({"H": EYE.astype("c16")}, ValueError, "but got 'complex double'"),
        ({"H": EYE.astype("f8,f8")}, ValueError, "but got a struct"),
        ({"H": EYE > 0}, ValueError, "character buffer dtype format string ('?')"),
        ({"H": EYE.astype(EYE.dtype.newbyteorder())}, ValueError, "-endian buffer not supported"),
        ({"output_shape": (2**29, 2**29)}, MemoryError, ""),
    ],
)
def test_conversion_errors(keywords, kind, text):
    with raises(kind, text) as caught:
        _warp_fast(**{"image": IMAGE, "H": EYE, **keywords})
    assert traceback_names(caught) == ["vexilon.transform._resample._warp_fast"]


def test_floats_pass_as_integers_but_not_as_indices():
    assert coord_map_py(4, 2.9, "edge") == 2
    assert coord_map_py(np.int8(4), np.float32(-1.5), "wrap") == 3
    with raises(TypeError):
        coord_map_py(4.0, 2, "edge")


def test_read_only_and_unaligned_elements_are_read():
    unaligned = np.zeros(IMAGE.nbytes + 1, np.uint8)[1:].view(float).reshape(IMAGE.shape)
    unaligned[...] = IMAGE
    assert_same_bits(_warp_fast(unaligned, read_only(EYE)), IMAGE)


BYTES, SELEM, OUT = np.ones((4, 5), np.uint8), np.ones((3, 3), np.uint8), np.ones((4, 5, 1))


@pytest.mark.parametrize(
    "call, kind",
    [
        (lambda: _warp_fast(IMAGE, H=EYE, mode="none"), ValueError),
        (lambda: _warp_fast(IMAGE, H=EYE, output_shape=(2**29, 2**29)), MemoryError),
        # The histogram that cannot be had is the engine's own.
        (lambda: _sum(BYTES, SELEM, BYTES, OUT, 0, 0, 2**63 - 1), MemoryError),
    ],
)
def test_failed_calls_release_their_arguments(call, kind):
    before = [sys.getrefcount(array) for array in (IMAGE, EYE, BYTES, SELEM, OUT)]
    for _ in range(10):
        with pytest.raises(kind):
            call()
    assert [sys.getrefcount(array) for array in (IMAGE, EYE, BYTES, SELEM, OUT)] == before


def test_globals_are_looked_up_at_each_call(monkeypatch):
    monkeypatch.delattr(_resample, "np")
    with raises(NameError, "name 'np' is not defined"):
        _warp_fast(IMAGE, EYE)


def test_interpreter_can_exit_while_a_daemon_thread_is_in_a_kernel():
    run_python("""
        import threading, time
        import numpy as np
        from vexilon.transform._resample import _warp_fast

        def work(image=np.ones((300, 300)), matrix=np.eye(3)):
            while True:
                _warp_fast(image, matrix)

        threading.Thread(target=work, daemon=True).start()
        time.sleep(0.05)
    """)
