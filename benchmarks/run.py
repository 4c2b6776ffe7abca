"""Time the kernels beside their peers, on one thread, and print a Markdown table.

Each bench_<family>.py beside this file has a generator `cases`. Arguments name the families to
run; without them, all run.
"""

import importlib
import os
import pathlib
import platform
import sys

for variable in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS"):
    os.environ[variable] = "1"  # read when NumPy loads

import cv2  # noqa: E402
import numpy  # noqa: E402
import scipy  # noqa: E402

from harness import best_times  # noqa: E402


def milliseconds(seconds):
    return f"{seconds * 1e3:.3g} ms" if seconds < 1 else f"{seconds * 1e3:.0f} ms"


def row(case):
    ours, peer = best_times(case)
    cells = [case.work, milliseconds(ours), case.peer_name, "", "", ""]
    if case.per:
        count, unit = case.per
        cells[1] += f" ({ours / count * 1e9:.1f} ns a {unit})"
    if peer:
        cells[3:5] = milliseconds(peer), f"{ours / peer:.3f}"
    if case.goal:
        cells[5] = f"{case.goal:g}" + ("" if ours / peer <= case.goal else " **missed**")
    return "| " + " | ".join(cells) + " |"


def main(names):
    folder = pathlib.Path(__file__).resolve().parent
    families = sorted(path.stem[len("bench_") :] for path in folder.glob("bench_*.py"))
    unknown = [name for name in names if name not in families]
    if unknown:
        sys.exit(f"not a family: {' '.join(unknown)}; the families are {', '.join(families)}")
    sys.path.append(str(folder.parent / "tests"))  # some inputs are made as the tests make them
    cv2.setNumThreads(1)
    print(
        f"Python {platform.python_version()}, NumPy {numpy.__version__}, "
        f"SciPy {scipy.__version__}, OpenCV {cv2.__version__}, {platform.machine()}\n"
    )
    print("| work | ours | peer | peer's | ratio | goal |\n|---|---|---|---|---|---|")
    for family in names or families:
        for case in importlib.import_module(f"bench_{family}").cases():
            print(row(case), flush=True)


if __name__ == "__main__":
    main(sys.argv[1:])
