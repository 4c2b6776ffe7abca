"""Functions with a variant for each combination of element types, seen through a rank filter."""

import sys

import numpy as np
import pytest
from vexilon.filters.rank.rank_plain import _pop

from support import raises, traceback_names
from vexilon.filters.rank import rank_greyband

NAMES = ("image", "selem", "mask", "out", "shift_x", "shift_y", "max_bin")


def arguments(image="u1", out="u1", out_shape=(2, 2, 1)):
    ones = np.ones((2, 2), np.uint8)
    return ones.astype(image), ones, ones, np.zeros(out_shape, out), -1, -1, 255


def test_introspection():
    images, outs = ["uint8_t", "uint16_t"], ["uint8_t", "uint16_t", "double_t"]
    assert list(_pop.__signatures__) == [f"{image}|{out}" for image in images for out in outs]
    assert _pop.__signatures__ is _pop.__signatures__
    with raises(AttributeError):
        _pop.__signatures__ = {}

    variant = _pop.__signatures__["uint16_t|double_t"]
    assert variant.__signatures__ is None and variant.__code__ is _pop.__code__
    assert (_pop.__code__.co_name, _pop.__code__.co_argcount) == ("_pop", 7)
    assert _pop.__code__.co_varnames == NAMES
    for function in (_pop, variant):
        assert function.__name__ == function.__qualname__ == "_pop"
        assert function.__module__ == "vexilon.filters.rank.rank_plain"
        assert function.__defaults__ == () and function.__doc__ is None
    with raises(TypeError):
        type(_pop)()


def test_indexing():
    variant = _pop.__signatures__["uint8_t|double_t"]
    assert _pop["uint8_t|double_t"] is _pop["uint8_t", type("double_t", (), {})] is variant
    with raises(KeyError, "uint8_t|float"):
        _pop["uint8_t", float]
    with raises(TypeError, "Function is not fused"):
        variant["uint8_t|double_t"]


@pytest.mark.parametrize("wrap", [np.asarray, memoryview])
def test_choice_by_keyword_among_any_buffers(wrap):
    given = dict(zip(NAMES, arguments("u2", "f8")))
    _pop(**{**given, "image": wrap(given["image"]), "out": wrap(given["out"])})
    assert given["out"].ravel().tolist() == [4, 2, 2, 1]


AMBIGUOUS = "Function call with ambiguous argument types"


@pytest.mark.parametrize(
    "function, args, kind, text",
    [
        (_pop, (), TypeError, "Expected at least 1 arguments"),
        (_pop, arguments()[:3], TypeError, "Expected at least 4 arguments"),
        (rank_greyband._pop, (), TypeError, "Expected at least 1 arguments"),
        (rank_greyband._pop, arguments()[:3], TypeError, "Expected at least 4 arguments"),
        (_pop, arguments()[:6], TypeError, "_pop() takes exactly 7 positional arguments (6 given)"),
        (_pop, arguments(image="i1"), TypeError, AMBIGUOUS),
        (_pop, arguments(image="?"), TypeError, AMBIGUOUS),
        (_pop, arguments(out_shape=(2, 2)), TypeError, AMBIGUOUS),
        (_pop, arguments("f8", "f4"), TypeError, "No matching signature found"),
        (_pop, arguments(np.dtype("u2").newbyteorder()), ValueError, "-endian buffer"),
        (_pop["uint8_t|uint8_t"], arguments()[:3], TypeError, "arguments (3 given)"),
        (
            _pop["uint8_t|uint8_t"],
            arguments("u2"),
            ValueError,
            "'uint8_t' but got 'unsigned short'",
        ),
        (_pop["uint8_t|double_t"], arguments(out="f4"), ValueError, "'double_t' but got 'float'"),
    ],
)
def test_errors(function, args, kind, text):
    with raises(kind, text) as caught:
        function(*args)
    assert traceback_names(caught) == [function.__module__ + "._pop"]


def test_no_buffer_stays_exported():
    image, *rest = arguments()
    image = memoryview(image)
    before = sys.getrefcount(rest[0]), sys.getrefcount(rest[2])
    _pop(image, *rest)
    with raises(TypeError):
        _pop(image, *rest[:-1], "255")
    assert (sys.getrefcount(rest[0]), sys.getrefcount(rest[2])) == before
    image.release()
