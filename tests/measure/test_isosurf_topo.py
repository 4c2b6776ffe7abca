import builtins
import collections
import gc
import itertools
import sys
import types

import numpy as np
import pytest
from vexilon.measure._isosurf_topo import (
    Cell,
    Lut,
    LutProvider,
    marching_cubes,
    remove_degenerate_faces,
)

from cube_tables import CENTRE, CORNERS, EDGES, make_tables
from support import assert_same_bits, raises, read_only, run_python, traceback_names

MODULE = "vexilon.measure._isosurf_topo."
EPSILON = 2.0**-52
TABLES = make_tables()
LUTS = LutProvider(**TABLES)
NUMBERS = {tuple(corner): k for k, corner in enumerate(CORNERS)}


def face_holds(c, face):
    a, b, p, q = c[[int(k) for k in "0451 1562 2673 3740 0321 4765".split()[abs(face) - 1]]]
    x = a * p - b * q
    return face > 0 if abs(x) < EPSILON else face * a * x >= 0


def interior_holds(c, s, edge=None):
    if edge is None:
        d = c[4:] - c[:4]
        b = c[2] * d[0] + c[0] * d[2] - c[1] * d[3] - c[3] * d[1]
        t = -b / (2 * (d[0] * d[2] - d[3] * d[1]) + EPSILON)
        if t < 0 or t > 1:
            return s > 0
        cut = c[:4] + d * t
    else:
        p, q = EDGES[edge]
        t = c[p] / (c[p] - c[q] + EPSILON)
        u, v = np.eye(3, dtype=int)[CORNERS[p] == CORNERS[q]]
        ends = [[c[NUMBERS[tuple(CORNERS[k] ^ move)]] for k in (p, q)] for move in (u, u ^ v, v)]
        cut = np.array([0] + [start + (end - start) * t for start, end in ends])
    high = (cut >= 0).tolist()
    saddle = cut[0] * cut[2] - cut[1] * cut[3]
    if high == [True, False, True, False]:
        return s > 0 and saddle < EPSILON
    if high == [False, True, False, True]:
        return s > 0 and saddle >= EPSILON
    return s < 0 if sum(high) > 2 else s > 0


def choose_tiling(c, case, config):
    """The name of a tiling, and the index of its row."""
    if f"TEST{case}" not in TABLES:
        return f"TILING{case}", config
    tests = np.atleast_1d(TABLES[f"TEST{case}"][config]).tolist()
    count = {3: 1, 4: 0, 6: 1, 7: 3, 10: 2, 12: 2, 13: 6}[case]
    outcome = sum(face_holds(c, face) << k for k, face in enumerate(tests[:count]))
    if case == 13:
        outcome = TABLES["SUBCONFIG13"][outcome]
    choices = {
        3: "1 2",
        4: "1|2",
        6: "1_1|1_2 2",
        7: "1 2 2 3 2 3 3 4_2|4_1",
        10: "1_1|1_2 2 2_ 1_1_",
        12: "1_1|1_2 2 2_ 1_1_",
        13: "1 " + "2 " * 6 + "3 " * 12 + "4 " * 4 + "5_1|5_2 " * 4 + "3_ " * 12 + "2_ " * 6 + "1_",
    }[case].split()
    name = choices[outcome]
    row = (config, choices[:outcome].count(name)) if choices.count(name) > 1 else config
    if "|" in name:
        edge = [TABLES["TILING13_5_1"][row][0]] if case == 13 else []
        name = name.split("|")[not interior_holds(c, *tests[count:], *edge)]
    return f"TILING{case}_{name}", row


def reference_mesh(volume, level, step=1, classic=False, reached=None):
    numbers, vertices, faces, normals, values = {}, [], [], [], []
    for z, y, x in itertools.product(*(range(0, n - step, step) for n in volume.shape)):
        corners = CORNERS * step + (x, y, z)
        c = volume[tuple(corners.T[::-1])].astype(float) - level
        index = sum(1 << k for k in range(8) if c[k] > 0)
        if index in (0, 255):
            continue
        name, row = (
            ("CASESCLASSIC", index) if classic else choose_tiling(c, *TABLES["CASES"][index])
        )
        if reached is not None:
            reached.add(name)

        w = 1 / (EPSILON + np.abs(c))
        block = c[[0, 4, 3, 7, 1, 5, 2, 6]].reshape(2, 2, 2)
        slopes = [np.broadcast_to(-np.diff(block, axis=a), block.shape) for a in range(3)]
        gradients = np.stack(slopes, -1)[tuple(CORNERS.T)]
        for code in TABLES[name][row][TABLES[name][row] >= 0]:
            ends = range(8) if code == CENTRE else EDGES[code]
            vertex = numbers.setdefault(frozenset(tuple(corners[k]) for k in ends), len(numbers))
            if vertex == len(vertices):
                pull = sum(w[k] * CORNERS[k] for k in ends)
                vertices.append(pull * step / sum(w[k] for k in ends) + (x, y, z))
                normals.append(np.zeros(3, np.float32))
                values.append(0)
            faces.append(vertex)
            values[vertex] = max(values[vertex], max(0, *c) - min(0, *c))
            if code == CENTRE:
                terms = [sum(w[k] * gradients[k] for k in ends)]
            else:
                terms = [float(np.float32(w[k])) * gradients[k] for k in ends]
            for term in terms:
                normals[vertex] += term.astype(np.float32)

    normals = np.array(normals, float)
    length = np.sqrt(sum(normals.T**2))
    normals *= np.where(length > 0, 1 / length, length)[:, None]
    return np.float32(vertices), np.int32(faces), np.float32(normals), np.float32(values)


def noise(random, shape):
    """Magnitudes that differ widely make tunnels through cubes more likely."""
    return np.float32(random.standard_normal(shape) * np.exp(random.standard_normal(shape)))


def checkerboard(random, shape):
    """Nothing but case 13."""
    return np.abs(noise(random, shape)) * np.float32(np.indices(shape).sum(0) % 2 * 2 - 1)


def assert_same_mesh(actual, expected):
    assert len(actual) == len(expected)
    for pair in zip(actual, expected):
        assert_same_bits(*pair)


def test_every_tiling_matches_the_reference(random):
    reached = set()
    for volume in noise(random, (13, 14, 15)), checkerboard(random, (9, 9, 9)):
        with np.errstate(all="ignore"):
            expected = reference_mesh(volume, 0, reached=reached)
        assert_same_mesh(marching_cubes(volume, 0, LUTS), expected)
    assert reached == {name for name in TABLES if name.startswith("TILING")}


@pytest.mark.parametrize("step, classic", [(1, 0), (1, 1), (2, 0), (3, -5)])
@pytest.mark.parametrize("kind", ["ties", "sparse", "not finite"])
def test_steps_strides_and_odd_values_match_the_reference(random, kind, step, classic):
    volume = np.float32(random.randint(0, 5, (17, 8, 7)))
    if kind == "sparse":
        volume = np.where(random.random_sample(volume.shape) < 0.2, volume, np.float32(2.5))
    if kind == "not finite":
        volume.flat[::19], volume.flat[::23] = np.nan, np.inf
    volume = volume.T[::-1, :, 1:]
    with np.errstate(all="ignore"):
        expected = reference_mesh(volume, 2, step, classic)
    assert_same_mesh(marching_cubes(volume, 2, LUTS, step, classic), expected)


@pytest.mark.parametrize("classic", [0, 1])
def test_surfaces_are_closed_and_have_their_genus(random, classic):
    z, y, x = np.indices((24, 24, 24), dtype=np.float32) - 11.3
    sphere = 8 - np.sqrt(x * x + y * y + z * z)
    torus = 3 - np.hypot(np.hypot(x, y) - 7, z)
    rough = np.pad(noise(random, (20, 20, 20)), 1, constant_values=-1)
    for volume, euler in (sphere, 2), (torus, 0), (rough, None):
        vertices, faces, _, _ = marching_cubes(volume, 0, LUTS, classic=classic)
        faces = faces.reshape(-1, 3)
        ends = faces.ravel().tolist(), np.roll(faces, 1, 1).ravel().tolist()
        assert collections.Counter(zip(*ends)) == collections.Counter(zip(*ends[::-1]))
        assert euler is None or len(vertices) - len(faces) / 2 == euler


def test_tables_decide_uncrossed_cubes_too():
    cases = TABLES["CASES"].copy()
    cases[255] = 1, 0
    luts = LutProvider(**dict(TABLES, CASES=cases))
    assert len(marching_cubes(np.ones((2, 3, 9), np.float32), 0, luts)[1]) == 2 * 8 * 3


def test_empty_meshes(random):
    empty = [np.empty((0, 3), "f4"), np.empty(0, "i4"), np.empty((0, 3), "f4"), np.empty(0, "f4")]
    for shape, step in ((0, 4, 4), 1), ((4, 4, 1), 1), ((4, 4, 4), 4), ((4, 4, 4), 2**31 - 1):
        assert_same_mesh(marching_cubes(noise(random, shape), 0, LUTS, step), empty)
    cell = Cell(None, 4, 3, 2)
    assert_same_mesh(
        [cell.get_vertices(), cell.get_faces(), cell.get_normals(), cell.get_values()], empty
    )


def test_unread_tables_may_be_empty(random):
    needed = ("EDGESREL", "CASESCLASSIC")
    luts = LutProvider(**{k: v if k.startswith(needed) else v[:0] for k, v in TABLES.items()})
    volume = noise(random, (4, 4, 4))
    assert_same_mesh(marching_cubes(volume, 0, luts, 1, 1), marching_cubes(volume, 0, LUTS, 1, 1))


def changed(name, where, value):
    table = TABLES[name].copy()
    table[where] = value
    return {name: table}


@pytest.mark.parametrize(
    "change, classic, kind",
    [
        ({"CASES": TABLES["CASES"][:100]}, 0, IndexError),
        ({"TILING7_2": TABLES["TILING7_2"][:1]}, 0, IndexError),
        (changed("CASES", np.s_[:, 1], -1), 0, IndexError),
        (changed("CASESCLASSIC", 1, 0), 1, ValueError),
        (changed("TILING1", ..., 13), 0, ValueError),
        (changed("TILING1", ..., -1), 0, ValueError),
        (changed("EDGESRELY", 5, 2), 0, ValueError),
        (changed("EDGESRELZ", 5, -1), 1, ValueError),
        (changed("TEST3", ..., 0), 0, ValueError),
        (changed("TEST6", np.s_[:, 0], -7), 0, ValueError),
    ],
)
def test_bad_tables_raise(random, change, classic, kind):
    with raises(kind):
        marching_cubes(
            noise(random, (12, 12, 12)), 0, LutProvider(**{**TABLES, **change}), 1, classic
        )


def lone_cube(index):
    volume = np.full((2, 2, 2), -1, np.float32)
    volume[tuple(CORNERS.T[::-1])] = [0.1 if index >> k & 1 else -1 for k in range(8)]
    return volume


@pytest.mark.parametrize(
    "index, change, message, routine, triangles",
    [
        (
            165,
            changed("SUBCONFIG13", ..., 46),
            "Marching Cubes: Impossible case 13?",
            "the_big_switch",
            (0, 0),
        ),
        (67, changed("TEST6", np.s_[:, 1:], (-1, 12)), "Invalid edge 12.", "test_internal", (3, 9)),
    ],
)
def test_flaws_that_only_print(capsys, monkeypatch, index, change, message, routine, triangles):
    luts = LutProvider(**{**TABLES, **change})
    # The built-in, whatever the module's globals hold.
    monkeypatch.setattr(sys.modules[marching_cubes.__module__], "print", None, raising=False)
    assert len(marching_cubes(lone_cube(index), 0, luts)[1]) == 3 * triangles[0]
    assert capsys.readouterr().out == message + "\n"

    if hasattr(sys, "unraisablehook"):
        monkeypatch.setattr(sys, "unraisablehook", sys.__unraisablehook__)
    monkeypatch.setattr(builtins, "print", None)
    assert len(marching_cubes(lone_cube(index), 0, luts)[1]) == 3 * triangles[1]
    assert MODULE + routine in capsys.readouterr().err


def test_the_tolerance_is_numpy_spacing_of_one_at_import(random, tmp_path, monkeypatch):
    volume, tables, mesh = noise(random, (9, 9, 9)), tmp_path / "t.npz", tmp_path / "mesh.npz"
    np.savez(tables, volume=volume, **TABLES)
    source = f"""
        import numpy as np
        spacing, asked = np.spacing, []
        np.spacing = lambda x: asked.append(x) or spacing(x) * 2.0**44
        from vexilon.measure._isosurf_topo import LutProvider, marching_cubes
        np.spacing = None
        tables = dict(np.load({str(tables)!r}))
        volume = tables.pop("volume")
        np.savez({str(mesh)!r}, *marching_cubes(volume, 0, LutProvider(**tables)))
        print(asked)
    """
    assert run_python(source) == "[1.0]\n"
    failure = run_python("""
        import sys
        import numpy as np
        np.spacing = None
        try:
            import vexilon.measure._isosurf_topo
        except TypeError as error:
            print(error, "vexilon.measure._isosurf_topo" in sys.modules)
    """)
    assert failure == "'NoneType' object is not callable False\n"
    monkeypatch.setitem(globals(), "EPSILON", 2.0**-8)
    with np.errstate(all="ignore"):
        expected = reference_mesh(volume, 0)
    assert_same_mesh([np.load(mesh)[f"arr_{k}"] for k in range(4)], expected)


def test_printing_cannot_pull_the_tables_or_the_cell_away(random, monkeypatch):
    luts = LutProvider(**{**TABLES, **changed("SUBCONFIG13", 0, -1)})
    volume = checkerboard(random, (6, 6, 6))
    expected = marching_cubes(volume, 0, luts)

    def sabotage(_):
        monkeypatch.setattr(builtins, "print", len)
        (cell,) = [holder for holder in gc.get_referrers(luts) if isinstance(holder, Cell)]
        cell.__init__(None, 0, 0, 0)
        luts.__init__(*[np.empty(0)] * 51)

    monkeypatch.setattr(builtins, "print", sabotage)
    assert_same_mesh(marching_cubes(volume, 0, luts), expected)
    assert builtins.print is len


@pytest.mark.parametrize(
    "change, kind, text",
    [
        (dict(im=None, luts=1), TypeError, "Argument 'im' must not be None"),
        (dict(im=None, st="1"), TypeError, "an integer is required"),
        (dict(im=np.zeros((2, 2, 2))), ValueError, "expected 'float' but got 'double'"),
        (dict(im=read_only(lone_cube(1))), ValueError, "read-only"),
        (dict(luts=1, st=0), TypeError, f"(expected {MODULE}LutProvider, got int)"),
        (dict(luts=None), TypeError, "luts"),
        (dict(luts=LutProvider.__new__(LutProvider)), ValueError, "not fully initialised"),
        (dict(st=0), AssertionError, ""),
    ],
)
def test_marching_cubes_errors(change, kind, text):
    with raises(kind, text):
        marching_cubes(**{"im": lone_cube(1), "isovalue": 0, "luts": LUTS, **change})


def test_step_is_checked_without_assertions():
    source = """
        import numpy as np
        from vexilon.measure._isosurf_topo import marching_cubes
        try:
            marching_cubes(np.zeros((2, 2, 2), np.float32), 0, None, -1)
        except AssertionError:
            print("refused")
    """
    assert run_python(source, "-O") == "refused\n"


def table_like(shape, values=()):
    return types.SimpleNamespace(shape=shape, ndim=len(shape), ravel=lambda: values)


@pytest.mark.parametrize(
    "make, arguments, kind, text",
    [
        (Lut, [np.array([128])], OverflowError, "value too large to convert to char"),
        (Lut, [np.array([-129])], OverflowError, "value too large to convert to char"),
        (Lut, [np.array(1)], IndexError, ""),
        (Lut, [table_like((2, 2), [1, 2, 3])], IndexError, ""),
        (Lut, [table_like((-1, -1), [1])], ValueError, "negative"),
        (Lut, [table_like((2**16, 2**16))], ValueError, "too large"),
        (Lut, [table_like((0, 2**31 - 1, 2**31 - 1))], ValueError, "too large"),
        (Cell, ["luts", 1, 1, 1], TypeError, "Argument 'luts' has incorrect type"),
        (Cell, [LUTS, -1, -1, 1], ValueError, "negative"),
        (Cell, [LUTS, 2**15, 2**14, 1], ValueError, "too large"),
    ],
)
def test_constructor_errors(make, arguments, kind, text):
    with raises(kind, text):
        make(*arguments)


def test_provider_fills_its_fields_in_order():
    with raises(TypeError, "__init__() takes exactly 51 positional arguments (4 given)"):
        LutProvider(**{name: table for name, table in TABLES.items() if name != "CASES"})

    luts = LutProvider.__new__(LutProvider)
    with raises(AttributeError) as caught:
        luts.__init__(**dict(TABLES, TILING5=None))
    assert traceback_names(caught) == [MODULE + "LutProvider.__init__", MODULE + "Lut.__init__"]
    assert [type(field) for field in gc.get_referents(luts)] == [Lut] * 11 + [type(None)] * 40


def test_real_tables_are_truncated(random):
    luts = LutProvider(**{name: table + 0.7 * np.sign(table) for name, table in TABLES.items()})
    volume = noise(random, (6, 6, 6))
    assert_same_mesh(marching_cubes(volume, 0, luts), marching_cubes(volume, 0, LUTS))


def test_degenerate_faces_match_the_reference(random):
    for count in (0, 10, 80):
        vertices = np.float32(random.choice([0.0, -0.0, 1, np.nan], (4, 60), p=[0.3] * 3 + [0.1])).T
        faces = np.int32(random.randint(0, 60, (count, 8)))[:, ::2]
        faces[:, 3] -= 30
        merged, faces_ok = np.arange(60), np.ones(count, bool)
        for j, face in enumerate(faces):
            for p, q in itertools.combinations(face[:3], 2):
                if (vertices[p, :3] == vertices[q, :3]).all():
                    merged[p] = merged[q] = min(merged[p], merged[q])
                    faces_ok[j] = False
        for k in range(60):
            merged[k] = merged[merged[k]]
        kept = merged == np.arange(60)

        extras = np.arange(60, dtype=np.uint8), random.random_sample((60, 3))
        expected = [vertices[kept], (np.cumsum(kept) - 1)[merged[faces[faces_ok]]]]
        result = remove_degenerate_faces(vertices, faces, *extras)
        assert type(result) is tuple
        assert_same_mesh(result, expected + [extra[kept] for extra in extras])


def test_a_chain_of_merges_leaves_faces_where_they_were():
    vertices = np.arange(33, dtype=np.float32).reshape(11, 3)
    vertices[[5, 7]] = vertices[3]
    faces = np.int32([(5, 7, 8), (3, 5, 9), (7, 4, 10)])
    assert remove_degenerate_faces(faces=faces, vertices=vertices)[1].tolist() == [[3, 4, 8]]


POINTS = np.eye(3, dtype=np.float32)
FOUR_POINTS = np.float32([(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)])


@pytest.mark.parametrize(
    "arguments, kind, text",
    [
        ([POINTS], TypeError, "takes at least 2 positional arguments (1 given)"),
        ([np.eye(3), None], TypeError, "has no len()"),
        ([POINTS[:, :2], np.int32([(0, 1, 2)])], ValueError, "three columns"),
        ([POINTS, np.int32([(0, 1)])], ValueError, "three columns"),
        ([POINTS, np.int32([(0, 1, 3)])], IndexError, "a face names a vertex that does not exist"),
        ([POINTS, np.int32([(0, 1, -1)])], IndexError, "a face names a vertex that does not exist"),
        # Beyond the third column, NumPy's indexing renumbers the kept faces.
        ([POINTS, np.int32([(0, 1, 2, -4)])], IndexError, "index -4 is out of bounds for axis 0"),
        (
            [FOUR_POINTS, np.int32([(0, 1, 2, 1), (0, 1, 3, 9), (0, 1, 2, 7)])],
            IndexError,
            "index 9 is out of bounds for axis 0 with size 4",
        ),
        ([POINTS, np.int32([(0, 1, 2)]), np.zeros(2)], IndexError, ""),
    ],
)
def test_degenerate_face_errors(arguments, kind, text):
    with raises(kind, text):
        remove_degenerate_faces(*arguments)


def test_the_columns_after_the_third_of_a_dropped_face_are_not_read():
    faces = np.int32([(0, 3, 3, 9), (0, 1, 2, 3)])
    assert remove_degenerate_faces(FOUR_POINTS, faces)[1].tolist() == [[0, 1, 2, 3]]
