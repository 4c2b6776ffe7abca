import gc
import itertools
import sys
import weakref

import numpy as np
import pytest
from vexilon.graph._costpath import MCP, MCP_Connect, MCP_Flexible, MCP_Geometric, make_offsets
from vexilon.graph._route_diff import MCP_Diff

from support import assert_same_bits, raises, read_only, run_python, traceback_names
from vexilon.graph import _costpath

ONES = np.ones((3, 4))


def geometric(old, new, length):
    return length * 0.5 * (old + new)


# The cost of a step, and whether a start counts its own cost.
RULES = {
    MCP: (lambda old, new, length: new, True),
    MCP_Geometric: (geometric, False),
    MCP_Connect: (geometric, True),
    MCP_Flexible: (lambda old, new, length: new, True),
    MCP_Diff: (lambda old, new, length: abs(old - new), False),
}


def dijkstra(
    kind, costs, offsets, starts, sampling=1.0, ends=None, find_all_ends=True, budget=None
):
    """The search on a list of slots. Also returns its steps, as the hooks would see them."""
    travel, count_start = RULES[kind]
    cumulative, codes = np.full(costs.shape, np.inf), np.full(costs.shape, -2, np.int16)
    values = {start: float(costs[start]) if count_start else 0.0 for start in starts}
    values = {start: np.inf if value != value else value for start, value in values.items()}
    slots, steps, found = list(values), [], 0
    codes[tuple(zip(*starts))] = -1
    for _ in range(costs.size if budget is None else budget):
        if not slots:
            break
        node = min(slots, key=values.get)
        slots[slots.index(node)] = slots[-1]
        slots.pop()
        value = cumulative[node] = values.pop(node)
        found += node in (ends or ())
        if ends is not None and (found == len(ends) or (found and not find_all_ends)):
            break
        for row, offset in enumerate(offsets):
            new = tuple(np.add(node, offset).tolist())
            length = float(np.sqrt(np.sum(np.multiply(sampling, offset) ** 2)))
            if not all(0 <= i < n for i, n in zip(new, costs.shape)):
                continue
            if cumulative[new] != np.inf:
                steps.append(("examine", node, new, length))
            elif not (costs[new] < 0 or costs[new] == np.inf):
                total = value + travel(float(costs[node]), float(costs[new]), length)
                if total < values.get(new, np.inf):
                    slots += [new] * (new not in values)
                    values[new], codes[new] = total, row
                    steps.append(("update", node, new, length))
    return cumulative, codes, steps


def random_points(random, shape, count):
    return [tuple(random.randint(n) for n in shape) for _ in range(count)]


@pytest.fixture
def unraisable(monkeypatch, capsys):
    """A function that returns what has been reported so far."""
    if hasattr(sys, "unraisablehook"):
        monkeypatch.setattr(sys, "unraisablehook", sys.__unraisablehook__)
    return lambda: capsys.readouterr().err


@pytest.mark.parametrize("kind", RULES)
@pytest.mark.parametrize("shape", [(9,), (6, 7), (1, 5), (3, 4, 3)])
def test_search_matches_the_plain_one_ties_included(random, kind, shape):
    subclass = type("Subclass", (kind,), {})
    for trial in range(16):
        costs = random.choice([0, 1, 1, 1, 2, 2, 0.3, 7, -9, np.inf, np.nan], shape)
        reach = 1 if kind is MCP_Geometric else 3
        given = random.randint(-reach, reach + 1, (7, len(shape))) if trial % 3 == 0 else None
        offsets = make_offsets(len(shape), trial % 2) if given is None else given
        spacing = (
            {} if kind is MCP_Diff else {"sampling": list(random.choice([1, -0.7], len(shape)))}
        )
        starts = random_points(random, shape, 4)
        stop = {"find_all_ends": trial % 8 == 1}
        if trial % 4 == 1:
            stop["ends"] = random_points(random, shape, random.randint(4))
        coverage = 0.4 if trial % 5 == 0 else 1
        cumulative, codes, _ = dijkstra(
            kind, costs, offsets, starts, budget=int(coverage * costs.size), **spacing, **stop
        )

        for engine in (kind, subclass):
            mcp = engine(costs, given, trial % 2, **spacing)
            mcp.find_costs(random_points(random, shape, 1), max_coverage=0.3)  # leaves a front
            results = mcp.find_costs(starts, max_coverage=coverage, max_cost=0, **stop)
            assert_same_bits(results[0], cumulative)
            assert_same_bits(results[1], codes)
        for end in map(tuple, np.argwhere(cumulative < np.inf)):
            path = mcp.traceback(np.subtract(end, shape))
            assert path[-1] == end and codes[path[0]] == -1
            for old, new in zip(path, path[1:]):
                assert np.array_equal(np.subtract(new, old), offsets[codes[new]])


@pytest.mark.parametrize("kind", [MCP, MCP_Geometric])
def test_search_matches_the_plain_one_on_a_front_that_outgrows_the_heap(random, kind):
    # Ties, free steps and lowered offers, on more waiting nodes than the heap first has room for.
    costs = random.randint(0, 4, (14, 13, 12)).astype(float)
    starts = random_points(random, costs.shape, 3)
    cumulative, codes, _ = dijkstra(kind, costs, make_offsets(3, False), starts)
    results = kind(costs, fully_connected=False).find_costs(starts)
    assert_same_bits(results[0], cumulative)
    assert_same_bits(results[1], codes)


def test_hooks_see_every_step(random):
    costs, starts, log = random.randint(1, 4, (6, 5)), [(0, 0), (5, 1), (0, 0), (2, 4)], []

    def point(index):
        return index % 6, index // 6

    class Logged(MCP_Flexible):
        def travel_cost(self, *step):
            return geometric(*step)

        def examine_neighbor(self, index, new_index, length):
            log.append(("examine", point(index), point(new_index), length))

        def update_node(self, index, new_index, length):
            log.append(("update", point(index), point(new_index), length))

    class Meetings(MCP_Connect):
        def create_connection(self, *meeting):
            log.append(meeting)

    cumulative, _, steps = dijkstra(MCP_Connect, costs, make_offsets(2, True), starts)
    Logged(costs).find_costs(starts)
    assert log == steps

    del log[:]
    mcp = Meetings(costs)
    mcp.find_costs(starts)
    ids = {start: position for position, start in enumerate(starts)}
    front = {node: ids[mcp.traceback(node)[0]] for node in np.ndindex(6, 5)}
    assert log and log == [
        (front[a], front[b], a, b, cumulative[a], cumulative[b])
        for what, a, b, _ in steps
        if what == "examine" and front[a] != front[b]
    ]


@pytest.mark.parametrize("verdict, frozen", [(-1, [0, 1, 2, 3]), (1, [0, 1, 2]), (2, [1, 2])])
def test_goal_of_a_subclass_without_a_dictionary(verdict, frozen):
    class Goal(MCP):
        __slots__ = ()

        def goal_reached(self, index, cumcost):
            return verdict if (index, cumcost) == (2, 2.0) else super().goal_reached(index, cumcost)

    cumulative, _ = Goal([5, 1, 1, 1]).find_costs([(1,)])
    assert np.flatnonzero(cumulative < np.inf).tolist() == frozen


@pytest.mark.parametrize(
    "kind, hook, context, last",
    [
        (MCP, "goal_reached", "MCP.goal_reached", 2),
        (MCP_Flexible, "travel_cost", "MCP_Flexible._travel_cost", 1),
        (MCP_Flexible, "examine_neighbor", "MCP_Flexible._examine_neighbor", 2),
        (MCP_Flexible, "update_node", "MCP_Flexible._update_node", 2),
        (MCP_Connect, "create_connection", "MCP_Connect._examine_neighbor", 2),
    ],
)
def test_hook_errors_are_reported_and_the_search_goes_on(unraisable, kind, hook, context, last):
    def replace_arrays(self, *arguments):
        self.__init__([1])

    mcp = type("Meddler", (kind,), {hook: replace_arrays})([1, 1, 1, 1])
    assert mcp.find_costs([(0,), (2,)])[0][-1] == last
    report = unraisable()
    assert "vexilon.graph._costpath." + context in report and "RuntimeError" in report


def test_costs_and_results_are_shared():
    costs = ONES.copy("F")
    mcp = MCP(costs)
    cumulative, _ = mcp.find_costs([(0, 0)])
    costs[2, 3] = 5
    mcp.find_costs([(2, 3)])
    assert cumulative[2, 3] == 5 and cumulative.flags.f_contiguous
    assert MCP(read_only([1.0, 2.0])).find_costs([(0,)])[0].tolist() == [1, 3]


@pytest.mark.parametrize(
    "kind, arguments, error, text",
    [
        (
            MCP,
            {"costs": ONES + 0j},
            TypeError,
            "cannot cast costs array to <class 'numpy.float64'>",
        ),
        (MCP, {"sampling": (1,)}, ValueError, "Need one sampling element per dimension."),
        (MCP, {"sampling": 1.0}, ValueError, "Invalid type for sampling: <class 'float'>."),
        (MCP, {"costs": 1.0}, ValueError, "wrong number of dimensions (expected 2, got 1)"),
        (MCP, {"offsets": [(1, 0, 0)]}, ValueError, "one component per dimension"),
        (MCP, {"offsets": np.ones((32768, 2), int)}, ValueError, "at most 32767"),
        (MCP_Diff, {"offsets": np.array([(128, 0)])}, OverflowError, "-128 and 127"),
        (MCP_Connect, {"offsets": [(0, -129)]}, OverflowError, "-128 and 127"),
        (MCP_Geometric, {"offsets": [(0, -128)]}, ValueError, "must be 0, 1, or -1"),
    ],
)
def test_failed_init_refuses_searches_until_one_succeeds(kind, arguments, error, text):
    mcp = kind(ONES)
    mcp.find_costs([(0, 0)])
    with raises(error, text) as caught:
        mcp.__init__(**dict({"costs": ONES}, **arguments))
    assert traceback_names(caught)[0] == f"{kind.__module__}.{kind.__name__}.__init__"
    with raises(AttributeError, "Memoryview is not initialized"):
        mcp.find_costs([(0, 0)])
    with raises(Exception, "find_costs() must be run before traceback()"):
        mcp.traceback((0, 0))
    mcp.__init__([1, 1])
    assert mcp.find_costs([(0,)])[1].tolist() == [-1, 1]


@pytest.mark.parametrize(
    "method, arguments, error, text",
    [
        ("find_costs", ([(3, 0)],), ValueError, "start points must all be within the costs array"),
        ("find_costs", ([],), ValueError, "no valid start points to start frontpropagation"),
        ("find_costs", ([(0, 0)], [(0,)]), ValueError, "end points must all be within the costs"),
        ("find_costs", ([], None, 256), OverflowError, "too large to convert to unsigned char"),
        ("traceback", ((0, -5),), ValueError, "the specified end point must be within the costs"),
        ("traceback", ((1, 1),), ValueError, "no minimum-cost path was found to the specified end"),
    ],
)
def test_refused_calls_keep_the_last_search(method, arguments, error, text):
    mcp = MCP(ONES)
    mcp.find_costs([(0, 0)], [])
    with raises(error, text) as caught:
        getattr(mcp, method)(*arguments)
    assert traceback_names(caught) == ["vexilon.graph._costpath.MCP." + method]
    assert mcp.traceback((0, 0)) == [(0, 0)]


@pytest.mark.parametrize(
    "node, code", [((1, 1), -2), ((1, 1), 8), ((1, 1), 0), ((0, 0), 7), ((0, 1), 6)]
)
def test_overwritten_codes(node, code):
    mcp = MCP(ONES)
    mcp.find_costs([(0, 0)])[1][node] = code
    with raises(ValueError, "does not lead to a start"):
        mcp.traceback((0, 1) if node == (0, 1) else (2, 2))


def test_stale_state():
    with raises(TypeError):
        MCP.__new__(MCP).find_costs([(0, 0)])
    mcp = MCP_Connect.__new__(MCP_Connect)
    MCP.__init__(mcp, ONES)
    with raises(AttributeError, "Memoryview is not initialized"):
        mcp.find_costs([(2, 3)])
    mcp.__init__(np.ones((2, 2)))
    with raises(IndexError):
        mcp._reset()  # the saved start is outside the new grid
    MCP.__init__(mcp, ONES)
    with raises(IndexError):
        mcp._reset()  # and now outside the map of fronts


def test_rebound_helpers(monkeypatch):
    monkeypatch.setattr(_costpath, "make_offsets", lambda d, fully_connected: [(0, 2)])
    assert MCP(ONES).find_costs([(0, 0)])[1][0].tolist() == [-1, -2, 0, -2]
    monkeypatch.setattr(_costpath, "_offset_edge_map", lambda *_: np.zeros((2, 2, 3, 4), np.int8))
    with raises(IndexError):
        MCP(ONES).find_costs([(0, 0)])
    monkeypatch.setattr(_costpath, "_ravel_index_fortran", lambda *_: [12])
    with raises(IndexError):
        MCP(ONES).find_costs([(0, 0)], [(0, 0)])
    with raises(ValueError, "another shape"):
        MCP(ONES, [(0, 1), (1, 0)])


@pytest.mark.parametrize("kind", RULES)
def test_cycles_are_collected(monkeypatch, kind):
    class Points(list):
        pass

    costs = np.ones(3)
    mcp, points = kind(costs), Points([[0]])
    points.owner = mcp
    with monkeypatch.context() as patch:
        patch.setattr(_costpath, "_normalize_indices", lambda indices, shape: indices)
        mcp.find_costs(points)
    watched = weakref.ref(costs)
    del costs, mcp, points
    gc.collect()
    assert watched() is None


def test_documentation_of_init_is_per_class():
    for kind, tail in ((MCP, ", sampling=None)"), (MCP_Diff, ")")):
        signature = "__init__(costs, offsets=None, fully_connected=True" + tail
        assert kind.__init__.__doc__ == signature + "\n\nSee class documentation."
    assert MCP_Connect.__init__.__doc__ == object.__init__.__doc__


@pytest.mark.parametrize(
    "damage, error",
    [
        (
            "heap.FastUpdateBinaryHeap = heap.BinaryHeap",
            "heap.FastUpdateBinaryHeap has the wrong size",
        ),
        ("heap.BinaryHeap = type('Bare', (heap.BinaryHeap,), {'__slots__': ()})", "KeyError"),
        (
            "from vexilon.graph import _costpath as c; c.MCP = c.MCP_Connect",
            "MCP has the wrong size",
        ),
    ],
)
def test_foreign_records_fail_the_import(damage, error):
    assert error in run_python(f"""
        from vexilon.graph import heap
        {damage}
        try:
            import vexilon.graph._route_diff
        except Exception as error:
            print(repr(error))
    """)


@pytest.mark.parametrize("d", [0, 1, 2, 4])
def test_make_offsets(d):
    block = [step for step in itertools.product((-1, 0, 1), repeat=d) if any(step)]
    faces = [step for step in block if np.abs(step).sum() == 1]
    for fully_connected, expected in (("yes", block), (None, faces)):
        offsets = make_offsets(d, fully_connected)
        assert [tuple(offset) for offset in offsets] == expected
        assert all(offset.dtype == np.int64 for offset in offsets)


def edge_maps_in_numpy(shape, offsets):
    """The face distances by whole-array operations on the grid of coordinates."""
    grid = np.indices(shape, dtype=np.int64)
    pos, neg = np.reshape(shape, (-1,) + (1,) * len(shape)) - grid, -1 - grid
    offsets = np.asarray(offsets)
    maxes, mins = offsets.max(axis=0), offsets.min(axis=0)
    for up, down, high, low in zip(pos, neg, maxes, mins):
        up[up > high] = 0
        down[down < low] = 0
    return pos.astype(np.int8), neg.astype(np.int8)


@pytest.mark.parametrize("shape", [(200,), (5, 3), (2, 1, 4)])
def test_edge_maps(random, shape):
    ndim = len(shape)
    tables = [
        random.randint(low, high, (3, ndim))
        for low, high in ((-3, 4), (0, 3), (-128, -127), (127, 128))
    ]
    # Fewer or more columns than axes, fractions, and distances that wrap in 8 bits.
    tables += [[[2] * (ndim - 1)], [[1] * (ndim + 1)], [[-1.5] * ndim, [0.5] * ndim]]
    tables += [[[300] * ndim, [-200] * ndim]]
    for offsets in tables:
        pos, neg = _costpath._offset_edge_map(shape, offsets)
        expected_pos, expected_neg = edge_maps_in_numpy(shape, offsets)
        assert_same_bits(pos, expected_pos)
        assert_same_bits(neg, expected_neg)
    grid = np.indices(shape).T
    edges = np.where(shape - grid == 1, 1, -1 * (grid == 0)).astype(np.int8)
    assert_same_bits(_costpath._get_edge_map(shape), np.moveaxis(edges.T, 0, -1))


def test_flat_indices():
    shape, flat = (2, 3, 4), np.arange(-30, 30)
    points = _costpath._unravel_index_fortran(flat, shape)
    assert points == list(zip(*np.unravel_index(flat % 24, shape, order="F")))
    assert_same_bits(_costpath._ravel_index_fortran(points, shape), flat % 24)
    assert _costpath._normalize_indices([(1.7, -0.2), (-3, -1)], (3, 4)) == [[1, 0], [0, 3]]
    for outside in ((-4, 0), (0, 4), (1,), (0, 2**70)):
        assert _costpath._normalize_indices([(0, 0), outside], (3, 4)) is None


@pytest.mark.parametrize(
    "function, arguments, error, text",
    [
        ("make_offsets", (2.0, True), TypeError, "can't multiply sequence by non-int of type"),
        ("make_offsets", (32, True), MemoryError, "Unable to allocate"),
        ("make_offsets", (65, False), ValueError, "maximum supported dimension for an ndarray"),
        (
            "_offset_edge_map",
            ((3, 4), []),
            ValueError,
            "zero-size array to reduction operation maximum which has no identity",
        ),
        ("_offset_edge_map", ((3, 4), [1, 0]), TypeError, "'numpy.int64' object is not iterable"),
        ("_offset_edge_map", ((3, -4), []), ValueError, "negative dimensions are not allowed"),
        ("_get_edge_map", ([3, 4],), TypeError, 'can only concatenate list (not "tuple") to list'),
        ("_get_edge_map", ((3, 0),), IndexError, "index 0 is out of bounds for axis 1 with size 0"),
        ("_unravel_index_fortran", ([1], (0, 2)), ValueError, "the shape has no elements"),
        (
            "_ravel_index_fortran",
            ([(1,)], (2, 2)),
            ValueError,
            "indices must have one component per dimension",
        ),
    ],
)
def test_function_errors(function, arguments, error, text):
    with raises(error, text):
        getattr(_costpath, function)(*arguments)
