"""What the tests of several families need."""

import contextlib
import ctypes
import re
import subprocess
import sys
import textwrap
import traceback

import numpy as np
import pytest


@contextlib.contextmanager
def raises(kind, text=""):
    """Like pytest.raises, but the message must contain `text` literally."""
    with pytest.raises(kind, match=re.escape(text) if text else None) as caught:
        yield caught


def traceback_names(caught):
    """The native routines that an exception from `raises` passed, outermost first."""
    names = [entry.name for entry in traceback.extract_tb(caught.tb)]
    return [name for name in names if "vexilon." in name]


def assert_same_bits(actual, expected):
    """Same type, shape and values, the sign of zero included. Any NaN equals any other."""
    actual, expected = np.asarray(actual), np.asarray(expected)
    assert (actual.dtype, actual.shape) == (expected.dtype, expected.shape)
    np.testing.assert_array_equal(actual, expected)
    if actual.dtype.kind == "f":
        zero = expected == 0
        np.testing.assert_array_equal(np.signbit(actual[zero]), np.signbit(expected[zero]))


def read_only(array):
    array = np.array(array)
    array.flags.writeable = False
    return array


def run_python(source, *options):
    """Run `source` in a fresh interpreter, which must succeed, and return what it printed."""
    result = subprocess.run(
        [sys.executable, *options, "-c", textwrap.dedent(source)],
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        universal_newlines=True,
        timeout=120,
    )
    assert result.returncode == 0, result.stderr
    return result.stdout


capsule_name = ctypes.PYFUNCTYPE(ctypes.c_char_p, ctypes.py_object)(
    ("PyCapsule_GetName", ctypes.pythonapi)
)
_capsule_pointer = ctypes.PYFUNCTYPE(ctypes.c_void_p, ctypes.py_object, ctypes.c_char_p)(
    ("PyCapsule_GetPointer", ctypes.pythonapi)
)


def capsule_address(capsule, name=None):
    """The address in a capsule, which must bear `name`; by default its own."""
    return _capsule_pointer(capsule, capsule_name(capsule) if name is None else name)
