"""What holds for every function and method: no crash, no hang, no leak, no shared state."""

import contextlib
import ctypes
import faulthandler
import gc
import pathlib
import resource
import sys
import warnings
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

from support import run_python
from valid_calls import CALLS, LARGE_CALLS, MODULES, own_callables, resolve

every_call = pytest.mark.parametrize("call", CALLS, ids=[call.name for call in CALLS])

process = ctypes.CDLL(None)
SANITIZED = hasattr(process, "__asan_init")

ODD_REALS = [np.nan, np.inf, -np.inf, 1e300, -1e300, 5e-324]
ODD_INTEGERS = [0, -1, 1, *(edge for bits in (7, 31, 63) for edge in (-(2**bits), 2**bits - 1))]
ODD_SCALARS = [None, "", *ODD_REALS, *ODD_INTEGERS, 2**64]


def spoiled_arrays(array):
    yield from (array[None], array[0], array.T, array[::-1], array.astype(np.complex64))
    yield array[(slice(1),) * array.ndim].copy()
    for axis, extent in enumerate(array.shape):
        for length in (0, 1, extent - 1, extent + 3):
            yield array.take(np.arange(length), axis, mode="wrap")

    limits = np.iinfo(array.dtype) if array.dtype.kind in "iu" else None
    for value in [0, limits.max, limits.min, limits.min and -1] if limits else [0, -1, *ODD_REALS]:
        for where in (np.s_[:], np.s_[::3], np.s_[-1:]):
            changed = array.copy()
            changed.reshape(-1)[where] = value
            yield changed


def spoiled(value):
    yield from ODD_SCALARS
    if isinstance(value, np.ndarray):
        yield from spoiled_arrays(value)
    elif isinstance(value, (list, tuple)):
        yield from (value[:0], value[:-1], value * 2)
        for item in spoiled(value[0]) if value else ():
            yield type(value)([item, *value[1:]])


def fresh(args):
    return [arg.copy() if isinstance(arg, (np.ndarray, list)) else arg for arg in args]


def sharing_memory(args, first, second):
    """The arguments, with two of the arrays laid over each other; the second keeps its values."""
    args = fresh(args)
    memory = np.zeros(max(args[first].nbytes, args[second].nbytes), np.uint8)
    for position in (first, second):
        array = args[position]
        args[position] = np.ndarray(array.shape, array.dtype, memory)
        args[position][...] = array
    return args


def is_honest_labour(value):
    return isinstance(value, int) and 16 < value < 2**31


def spoiled_calls(call):
    args = call.args
    # The tables of a LutProvider all take one route, so a few arguments stand for the rest.
    positions = range(len(args))[:16]
    for position in positions:
        for value in spoiled(args[position]):
            if position in call.work and is_honest_labour(value):
                continue
            yield fresh(args[:position]) + [value] + fresh(args[position + 1 :])
    arrays = [position for position in positions if isinstance(args[position], np.ndarray)]
    yield from (sharing_memory(args, a, b) for a in arrays for b in arrays if a != b)


def target(call):
    if call.instance is None:
        return resolve(call.name)
    return getattr(call.instance(*call.instance_args), call.name.rpartition(".")[2])


def attempt(function, args):
    try:
        function(*args)
    except SystemError:  # a broken contract with the interpreter
        raise
    except Exception:
        pass


@contextlib.contextmanager
def little_memory():
    """Makes absurd sizes fail at once rather than fill the machine. The sanitizer has a limit."""
    limits = resource.getrlimit(resource.RLIMIT_AS)
    in_use = int(pathlib.Path("/proc/self/statm").read_text().split()[0]) * resource.getpagesize()
    if not SANITIZED:
        resource.setrlimit(resource.RLIMIT_AS, (in_use + 2**30, limits[1]))
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")  # NumPy's, about the odd values
            yield
    finally:
        resource.setrlimit(resource.RLIMIT_AS, limits)


@contextlib.contextmanager
def deadline(seconds):
    """Native code cannot be interrupted, so a hang ends the whole run with a traceback."""
    faulthandler.dump_traceback_later(seconds, exit=True, file=sys.__stderr__)
    try:
        yield
    finally:
        faulthandler.cancel_dump_traceback_later()


def test_the_table_is_complete():
    assert set(own_callables()) <= {call.name for call in CALLS}


@pytest.mark.parametrize("module", MODULES)
def test_modules_import_alone_and_without_warnings(module):
    run_python(f"import {module}", "-W", "error")


@every_call
def test_spoiled_calls_return_or_raise(call):
    target(call)(*fresh(call.args))
    with little_memory():
        for args in spoiled_calls(call):
            with deadline(30):
                attempt(target(call), args)


def native_bytes():
    """What malloc has handed out."""

    class Statistics(ctypes.Structure):
        _fields_ = [("counts", ctypes.c_int * 10)]

    process.mallinfo.restype = Statistics
    counts = process.mallinfo().counts
    return counts[4] + counts[7]  # mapped, and on the heap


# Under the sanitizer every object of the interpreter comes from malloc, and its caches drown the
# signal; the other builds run this.
@pytest.mark.skipif(SANITIZED, reason="the interpreter's own allocations are counted too")
@every_call
def test_repeated_calls_leak_nothing(call):
    rounds, args = 60, fresh(call.args)
    originals = [(arg, arg.copy()) for arg in args if isinstance(arg, (np.ndarray, list))]
    # An exported buffer holds a reference too. Numbers are left out: everybody shares them.
    watched = [arg for arg in args if not isinstance(arg, (int, str, type(None)))]
    failing = [
        args[:k] + [bad] + args[k + 1 :] for k in range(len(args))[-8:] for bad in (None, -1)
    ]

    def usage_after_calls():
        for _ in range(rounds):
            for each in [args, *failing]:
                attempt(target(call), each)
                for arg, original in originals:
                    arg[:] = original
        gc.collect()
        return [sys.getrefcount(arg) for arg in watched], sys.getallocatedblocks(), native_bytes()

    with little_memory():
        usages = [usage_after_calls() for _ in range(4)]
    references, blocks, native = zip(*usages)
    assert references[1] == references[-1]
    # Caches grow now and then; a leak grows in every interval.
    assert np.diff(blocks).min() < rounds
    assert np.diff(native).min() < 16 * rounds


def outcome(call):
    """The result and the arguments afterwards, in a form that compares by value."""

    def plain(value):
        if isinstance(value, (list, tuple)):
            return [plain(item) for item in value]
        with contextlib.suppress(TypeError):
            return memoryview(value).tobytes()
        return repr(value) if isinstance(value, (int, float)) else type(value)

    args = fresh(call.args)
    return plain([target(call)(*args), args])


def test_threads_get_the_same_results():
    expected = [outcome(call) for call in CALLS]
    with ThreadPoolExecutor(4) as pool:
        for call, wanted in zip(CALLS, expected):
            assert list(pool.map(outcome, [call] * 12)) == [wanted] * 12, call.name


@pytest.mark.parametrize("module", sorted({call.name.partition(":")[0] for call in LARGE_CALLS}))
def test_writes_into_arrays_during_a_call_cannot_crash(module):
    tests = pathlib.Path(__file__).parent
    run_python(
        f"import sys; sys.path.insert(0, {str(tests)!r}); import races; races.hammer({module!r})"
    )
