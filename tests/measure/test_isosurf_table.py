import gc
import itertools
import operator

import numpy as np
import pytest
from vexilon.measure._isosurf_table import _append_tris, iterate_and_store_3d, unpack_unique_verts

from cube_tables import CORNERS
from support import raises, read_only, traceback_names
from vexilon.measure import _isosurf_table

MODULE = "vexilon.measure._isosurf_table."
EDGES = [(int(a), int(b)) for a, b in "01 12 32 03 45 56 76 47 04 15 37 26".split()]
POINTS = [(number,) for number in range(1, 13)]
TABULATED = [*range(1, 128), 150, 170, 195]


def triangles_of(case):
    face_list = []
    assert _append_tris(face_list, case, *POINTS) is None
    return [[number for (number,) in triangle] for triangle in face_list]


def test_each_case_spans_exactly_its_crossed_edges():
    for case in range(256):
        crossed = {n for n, (a, b) in enumerate(EDGES, 1) if (case >> a ^ case >> b) & 1}
        triangles = triangles_of(case)
        assert set().union(*triangles) == (crossed if case in TABULATED else set())

        # Open sides lie on the cube's faces, and two of them meet at each crossing.
        sides = [frozenset(s) for t in triangles for s in itertools.combinations(t, 2)]
        rim = [side for side in sides if sides.count(side) == 1]
        assert sorted(n for side in rim for n in side) == sorted([*set().union(*triangles)] * 2)
        for side in rim:
            assert 0 in np.ptp(CORNERS[[k for n in side for k in EDGES[n - 1]]], axis=0)


@pytest.mark.parametrize(
    "case, expected",
    [
        (1.9, [[1, 4, 9]]),
        (12, [[11, 4, 12], [2, 4, 12]]),
        (90, [[10, 2, 1], [3, 11, 4], [8, 9, 5], [12, 7, 6]]),
        (195, [[11, 12, 6], [11, 8, 6], [2, 4, 9], [2, 9, 10]]),
    ],
)
def test_order_and_winding(case, expected):
    assert triangles_of(case) == expected


def reference_calls(volume, level):
    """The case and the twelve points of each crossed cube."""
    points = [(0, 0, 0)] * 12
    for origin in np.ndindex(*(n - 1 for n in volume.shape)):
        corners = (CORNERS + origin).tolist()
        values = [float(volume[tuple(corner)]) for corner in corners]
        case = sum(1 << k for k in range(8) if values[k] > level)
        if case in (0, 255):
            continue
        points = points[4:8] if origin[2] > 0 else []
        for a, b in EDGES[len(points) :]:
            t = 0.0 if values[a] == values[b] else (level - values[a]) / (values[b] - values[a])
            points.append(tuple(p if p == q else p + t for p, q in zip(corners[a], corners[b])))
        yield (case if case in TABULATED else 255 - case, *points)


@pytest.fixture(params=[0.05, 0.9])
def volume(request, random):
    volume = random.choice([0, 1, 1, 2.3, 3.7, np.nan], (7, 8, 19))
    volume[random.random_sample(volume.shape) > request.param] = 2
    return volume


def test_walk_matches_the_reference(volume):
    expected = []
    for arguments in reference_calls(volume, 1):
        _append_tris(expected, *arguments)
    triangles = iterate_and_store_3d(volume, 1)
    assert repr(triangles) == repr(expected)  # which tells ints from floats
    # Points with a NaN merge only if cubes share the very object.
    assert unpack_unique_verts(triangles)[1] == unpack_unique_verts(expected)[1]


def test_results_can_be_collected(volume):
    triangles = iterate_and_store_3d(volume, 1)
    assert all(map(gc.is_tracked, triangles + unpack_unique_verts(triangles)[1]))


def test_walk_gives_a_substitute_all_twelve_points(volume, monkeypatch):
    monkeypatch.setattr(_isosurf_table, "_append_tris", lambda out, *rest: out.append(rest))
    assert repr(iterate_and_store_3d(volume, 1)) == repr(list(reference_calls(volume, 1)))

    # The first cube crossed lies above one that is not, so it inherits the placeholders.
    (first,), (again,) = (iterate_and_store_3d(np.eye(1, 12, 2).reshape(2, 2, 3), 0) for _ in "12")
    assert first[1:5] == ((0, 0, 0),) * 4 and all(map(operator.is_, first[1:5], again[1:5]))


def test_each_piece_looks_the_routine_up_afresh(monkeypatch):
    def once(face_list, *rest):
        face_list.append(rest)
        _isosurf_table._append_tris = _append_tris

    monkeypatch.setattr(_isosurf_table, "_append_tris", once)
    face_list = []
    _append_tris(face_list, 37, *POINTS)
    assert face_list == [(32, *POINTS), [(12,), (3,), (2,)], [(1,), (4,), (9,)]]

    monkeypatch.delattr(_isosurf_table, "_append_tris")
    assert triangles_of(1) == [[1, 4, 9]]
    for call in (
        lambda: triangles_of(5),
        lambda: iterate_and_store_3d(np.eye(2, 4).reshape(2, 2, 2), 0),
    ):
        with raises(NameError, "name '_append_tris' is not defined"):
            call()


def test_a_failing_piece_has_its_own_traceback_entry():
    _append_tris(None, 200, *[None] * 12)
    with raises(AttributeError, "'NoneType' object has no attribute 'append'") as caught:
        _append_tris(None, 5, *POINTS)
    assert traceback_names(caught) == [MODULE + "_append_tris"] * 2


class List(list):
    pass


@pytest.mark.parametrize(
    "function, arguments, kind, text",
    [
        (_append_tris, [0, -(2**70), *POINTS], OverflowError, "negative value to unsigned char"),
        (_append_tris, [0, 256, *POINTS], OverflowError, "too large to convert to unsigned char"),
        (_append_tris, [0, 2**64 - 1, *POINTS], OverflowError, "convert to unsigned char"),
        (_append_tris, [0, "1", *POINTS], TypeError, "an integer is required"),
        (_append_tris, [List(), 1, *[0] * 12], TypeError, "'face_list' has incorrect type"),
        (_append_tris, [[], 0, *POINTS[:11], []], TypeError, "'e12' has incorrect type"),
        (iterate_and_store_3d, [None, 0], ValueError, "Input array must be at least 2x2x2."),
        (iterate_and_store_3d, [np.ones((2, 1, 2)), 0], ValueError, "at least 2x2x2."),
        (iterate_and_store_3d, [None, "0"], TypeError, ""),
        (iterate_and_store_3d, [np.ones((2, 2, 2)).T, 0], ValueError, "contiguous"),
        (iterate_and_store_3d, [read_only(np.ones((2, 2, 2))), 0], ValueError, "read-only"),
        (unpack_unique_verts, [None], TypeError, "object of type 'NoneType' has no len()"),
        (unpack_unique_verts, [List()], TypeError, "(expected list, got List)"),
        (unpack_unique_verts, [[[1, 1]]], IndexError, ""),
        (unpack_unique_verts, [[[1, 2, []]]], TypeError, "unhashable"),
    ],
)
def test_errors(function, arguments, kind, text):
    with raises(kind, text) as caught:
        function(*arguments)
    assert traceback_names(caught) == [MODULE + function.__name__]


NAN = float("nan")


@pytest.mark.parametrize(
    "odd_points, odd_kind",
    [
        ([], tuple),
        ([], List),
        ([(NAN, 0, 0), (NAN, 0, 0), (float("nan"), 0, 0)], tuple),
        ([(2**53, 0, 0), (2**53 + 1, 0, 0), (2.0**53, 0, 0)], tuple),
        ([(2**70, 0, 0), (2.0**70, 0, 0)], tuple),
        ([(0, 0, 0, 1)], tuple),
        ([(True, 0, 0), (np.float32(0.5), 1, 0), (0, 0), "point", NAN], tuple),
    ],
)
def test_merge_matches_a_dict(random, odd_points, odd_kind):
    points = list(itertools.product([0, -0.0, 1, 1.0, 0.5, -1, -2], repeat=3))
    trilist = [
        kind(pool[i] for i in random.randint(len(pool), size=4))
        for kind, pool in [(list, points)] * 300 + [(odd_kind, points + odd_points * 30)] * 300
    ]

    numbers = {}
    expected = [
        [numbers.setdefault(point, len(numbers)) for point in (a, b, c)]
        for a, b, c, _ in trilist
        if not (a == b or a == c or b == c)
    ]
    vert_list, face_list = unpack_unique_verts(trilist)
    assert face_list == expected
    assert list(map(id, vert_list)) == list(map(id, numbers))


@pytest.mark.parametrize("method", ["__eq__", "__hash__"])
@pytest.mark.parametrize("victim", ["trilist", "triangle"])
def test_lists_that_change_during_the_merge(method, victim):
    def clear(*_):
        (trilist if victim == "trilist" else trilist[0]).clear()
        return 0

    point = type("Point", (), {"__hash__": object.__hash__, method: clear})
    trilist = [[point() for _ in range(3)] for _ in range(2)]
    with raises((ValueError, IndexError)):
        unpack_unique_verts(trilist)
