"""What a child process does to show that writes into a running call's arrays, from another
thread, cannot bring down the interpreter."""

import faulthandler
import sys
import threading
import time

import numpy as np

from valid_calls import LARGE_CALLS, resolve


def rewrites(array):
    """Contents for `array`: its own values rearranged, which pass the call's checks, and extremes,
    which would fail them."""
    yield array.copy()
    yield np.ascontiguousarray(array[::-1])
    yield array.copy()
    if array.dtype.kind in "iu":
        limits = np.iinfo(array.dtype)
        extremes = {0, 1, limits.max, limits.min, -1 if limits.min else 0}
    elif array.dtype.kind == "f":
        extremes = [0.0, -1.0, np.nan, np.inf, -np.inf, 1e300, -1e300]
    else:
        extremes = [0, 1]
    for value in extremes:
        yield np.full_like(array, value)


def until(stop, step, *args):
    while not stop.is_set():
        step(*args)


def rewrite(array, contents):
    for each in contents:
        array[...] = each


def attempt(function, args):
    try:
        function(*args)
    except Exception:
        pass


def hammer(module, seconds=0.2):
    """For each call of LARGE_CALLS into `module`, two threads call it while a third rewrites one
    array argument after another. The calls may raise anything; a crash or a hang ends the child
    badly, and the last call it names is the culprit."""
    faulthandler.enable()
    faulthandler.dump_traceback_later(100, exit=True)
    sys.setswitchinterval(1e-5)  # hand the lock over often, so that writes land mid-sweep
    for call in (call for call in LARGE_CALLS if call.name.startswith(module + ":")):
        function = resolve(call.name)
        args = [arg.copy() if isinstance(arg, np.ndarray) else arg for arg in call.args]
        for position, array in enumerate(args):
            if not isinstance(array, np.ndarray):
                continue
            print(call.name, "with argument", position, "rewritten", file=sys.stderr, flush=True)
            contents, stop = list(rewrites(array)), threading.Event()
            steps = [(rewrite, array, contents)] + [(attempt, function, args)] * 2
            threads = [threading.Thread(target=until, args=(stop, *step)) for step in steps]
            for thread in threads:
                thread.start()
            time.sleep(seconds)
            stop.set()
            for thread in threads:
                thread.join()
            array[...] = contents[0]
