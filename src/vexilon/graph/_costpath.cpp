// Minimum-cost paths on n-dimensional lattices: the class `MCP` and its variants.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "_host/host.hpp"
#include "graph/indexing.hpp"
#include "graph/mcp.hpp"

namespace vexilon::graph {
namespace {

using namespace host;

constexpr const char* init_signature =
    "__init__(costs, offsets=None, fully_connected=True, sampling=None)";

constexpr const char* init_doc =
    R"(__init__(costs, offsets=None, fully_connected=True, sampling=None)

See class documentation.)";

constexpr const char* mcp_doc = R"(MCP(costs, offsets=None, fully_connected=True, sampling=None)

Minimum-cost paths through an n-dimensional array of costs.

Construct the object, call `find_costs` with one or more start points and, if wanted, end points,
and then call `traceback` for the path to any end.

The cost of a path is the sum of the values of `costs` along it. Elements whose cost is infinite,
negative or NaN are ignored, as are paths whose cumulative cost overflows to infinity.

Parameters
----------
costs : array
    Of any type that casts safely to float64.

offsets : (n, costs.ndim) array of int, optional
    The steps from a node to its neighbours: at most 32767, with components from -128 to 127.

fully_connected : bool, optional
    Without `offsets`, whether diagonal steps are allowed beside those along the axes.

sampling : tuple or list, optional
    The spacing of the grid along each axis, from which the steps get their lengths.
)";

constexpr const char* find_costs_doc = R"(Find the minimum-cost path from the given starting points.

Parameters
----------
starts : iterable of points
    Where paths may begin. Negative components count from the end of their axis.
ends : iterable of points, optional
    Where the search may stop. Without them it covers all that can be reached.
find_all_ends : bool, optional
    Whether to go on until every end is found, or to stop at the first.
max_coverage : float, optional
    The share of the nodes after which the search stops.
max_cumulative_cost, max_cost : optional
    Ignored.

Returns
-------
cumulative_costs : float64 array
    The cost of the cheapest path to each node; infinity where none was found.
traceback : int16 array
    The row of the offset that led to each node; -1 at a start, -2 where never reached.

Both results are views, which the next search overwrites.
)";

constexpr const char* traceback_doc = R"(traceback(end)

Trace a minimum cost path through the pre-calculated traceback array.

Parameters
----------
end : point
    A node that the latest `find_costs` reached.

Returns
-------
path : list of tuples
    The points from one of the starts to `end`.
)";

constexpr const char* goal_reached_doc = R"( int goal_reached(int index, float cumcost)

Called with the flat index of each node as its cumulative cost becomes final, before its neighbours
are examined. An override returns 0 to go on, 1 to skip the neighbours and 2 to end the search.
)";

Ref default_goal(MCP& /*self*/, const Call& call) {
    call.integer<INDEX_T>("index");
    call.real("cumcost");
    return 0;
}

std::int32_t goal_reached(MCP& self, INDEX_T index, FLOAT_T cumcost, bool skip_override) {
    if (skip_override || !has_python_class(self)) return 0;
    return unraisable("MCP.goal_reached", [&] {
        const Ref method = instance_of(self).attr("goal_reached");
        if (Class<MCP>::is_method<default_goal>(method)) return 0;
        return to_integer<std::int32_t>(method(index, cumcost));
    });
}

Ref define_mcp(const Module& module) {
    static constexpr MCP::Methods methods{goal_reached, entry_cost, ignore_step, ignore_step};
    return Class<MCP>("MCP", mcp_doc)
        .subclassable()
        .init<initialise>(init_signature, init_doc)
        .def<reset>("_reset()", "_reset()\nClears paths found by find_costs().")
        .def<default_goal>("goal_reached(index, cumcost)", goal_reached_doc)
        .def<find_costs>(
            "find_costs(starts, ends=None, find_all_ends=True, max_coverage=1.0, "
            "max_cumulative_cost=None, max_cost=None)",
            find_costs_doc)
        .def<traceback>("traceback(end, /)", traceback_doc)
        .publish(&methods)
        .add_to(module);
}

void initialise_base(MCP& self, const Call& call) {
    traced("MCP.__init__", [&] { initialise(self, call); });
}

struct MCP_Geometric : MCP {};

constexpr const char* geometric_doc =
    R"(MCP_Geometric(costs, offsets=None, fully_connected=True, sampling=None)

Minimum-cost paths that pay for the distance they travel.

A step costs half its length through each of its two nodes, and a start point costs nothing.
The components of the offsets must be -1, 0 or 1. See `MCP` for the parameters.
)";

void initialise_geometric(MCP& self, const Call& call) {
    initialise_base(self, call);
    initialise_with(self, [&] {
        for (Index row = 0; row < self.offsets.extent(0); ++row) {
            for (Index axis = 0; axis < self.offsets.extent(1); ++axis) {
                require(std::abs(self.offsets(row, axis)) <= 1, PyExc_ValueError,
                        "all offset components must be 0, 1, or -1");
            }
        }
        self.count_start_cost = false;
    });
}

void define_geometric(const Module& module, const Ref& base) {
    static constexpr MCP::Methods methods{goal_reached, geometric_cost, ignore_step, ignore_step};
    Class<MCP_Geometric>("MCP_Geometric", geometric_doc)
        .base(base)
        .subclassable()
        .init<initialise_geometric>(init_signature, init_doc)
        .publish(&methods)
        .add_to(module);
}

struct MCP_Connect : MCP {
    /// The map may be missing, or that of another grid, if only the base's `__init__` has run.
    INDEX_T& front_id(Index node) const {
        require_initialised(!flat_front_ids.is_none());
        return flat_front_ids[checked_node(node, flat_front_ids.size())];
    }

    /// For each node, the position in the start list of the front that holds it, or -1.
    Array<INDEX_T, 1> flat_front_ids;
};

constexpr const char* connect_doc =
    R"(MCP_Connect(costs, offsets=None, fully_connected=True, sampling=None)

Grows a front from each start point and calls `create_connection` wherever two of them touch.

A step costs what it does in `MCP_Geometric`, but a start point counts its own cost. See `MCP` for
the parameters.
)";

constexpr const char* create_connection_doc = R"(Override this to learn where two fronts touch.

Parameters
----------
id1, id2 : int
    The positions in the start list of the two fronts.
tb1, tb2 : tuple
    The two neighbouring nodes; the first is the one that was reached later.
cost1, cost2 : float
    Their cumulative costs.
)";

void initialise_connect(MCP_Connect& self, const Call& call) {
    initialise_base(self, call);
    initialise_with(self, [&] {
        const Ref ids =
            np("zeros").call({self.grid_shape}, {{"dtype", global("INDEX_D")}, {"order", "F"}});
        self.flat_front_ids = Array<INDEX_T, 1>(ids.attr("ravel")("F"));
    });
}

void reset_connect(MCP_Connect& self) {
    const InUse in_use(self);
    traced("MCP._reset", [&] { reset(self); });
    require_initialised(!self.flat_front_ids.is_none());
    std::ranges::fill(self.flat_front_ids, -1);
    Index id = 0;
    for (const Ref& start : flat_starts(self)) self.front_id(to_integer<INDEX_T>(start)) = id++;
}

void default_connection(MCP_Connect& /*self*/) {}

void report_meeting(MCP& base, INDEX_T index, INDEX_T new_index, FLOAT_T /*offset_length*/) {
    auto& self = static_cast<MCP_Connect&>(base);
    unraisable("MCP_Connect._examine_neighbor", [&] {
        const Index id1 = self.front_id(index), id2 = self.front_id(new_index);
        if (id1 < 0 || id2 < 0 || id1 == id2) return;

        const Ref nodes = make_list({index, new_index});
        const auto [pos1, pos2] =
            global("_unravel_index_fortran")(nodes, self.grid_shape).unpack<2>();
        const double cost1 = self.flat_cumulative_costs[index];
        const double cost2 = self.flat_cumulative_costs[new_index];
        instance_of(self).attr("create_connection")(id1, id2, pos1, pos2, cost1, cost2);
    });
}

void pass_on_front_id(MCP& base, INDEX_T index, INDEX_T new_index, FLOAT_T /*offset_length*/) {
    auto& self = static_cast<MCP_Connect&>(base);
    unraisable("MCP_Connect._update_node",
               [&] { self.front_id(new_index) = self.front_id(index); });
}

void define_connect(const Module& module, const Ref& base) {
    static constexpr MCP::Methods methods{goal_reached, geometric_cost, report_meeting,
                                          pass_on_front_id};
    Class<MCP_Connect>("MCP_Connect", connect_doc)
        .base(base)
        .subclassable()
        .init<initialise_connect>(init_signature)
        .def<reset_connect>("_reset()", " Reset the id map.")
        .def<default_connection>("create_connection(id1, id2, tb1, tb2, cost1, cost2)",
                                 create_connection_doc)
        .publish(&methods)
        .add_to(module);
}

struct MCP_Flexible : MCP {};

constexpr const char* flexible_doc =
    R"(MCP_Flexible(costs, offsets=None, fully_connected=True, sampling=None)

Minimum-cost paths whose steps a subclass can price and follow.

Override `travel_cost`, `examine_neighbor` or `update_node`; without that it finds what `MCP` does.
An error in one of them is reported and the search goes on. See `MCP` for the parameters.
)";

Ref default_travel_cost(MCP& /*self*/, const Call& call) {
    call.real("old_cost");
    const double new_cost = call.real("new_cost");
    call.real("offset_length");
    return new_cost;
}

void default_examine_neighbor(MCP& /*self*/, const Call& call) {
    call.index("index");
    call.index("new_index");
    call.real("offset_length");
}

void default_update_node(MCP& self, const Call& call) { default_examine_neighbor(self, call); }

FLOAT_T forward_travel_cost(MCP& self, FLOAT_T old_cost, FLOAT_T new_cost, FLOAT_T length) {
    return unraisable("MCP_Flexible._travel_cost", [&] {
        return to_real(instance_of(self).attr("travel_cost")(old_cost, new_cost, length));
    });
}

void forward_examine_neighbor(MCP& self, INDEX_T index, INDEX_T new_index, FLOAT_T length) {
    unraisable("MCP_Flexible._examine_neighbor",
               [&] { instance_of(self).attr("examine_neighbor")(index, new_index, length); });
}

void forward_update_node(MCP& self, INDEX_T index, INDEX_T new_index, FLOAT_T length) {
    unraisable("MCP_Flexible._update_node",
               [&] { instance_of(self).attr("update_node")(index, new_index, length); });
}

void define_flexible(const Module& module, const Ref& base) {
    static constexpr MCP::Methods methods{goal_reached, forward_travel_cost,
                                          forward_examine_neighbor, forward_update_node};
    Class<MCP_Flexible>("MCP_Flexible", flexible_doc)
        .base(base)
        .subclassable()
        .def<default_travel_cost>("travel_cost(old_cost, new_cost, offset_length)",
                                  "The cost of a step between nodes of these costs.")
        .def<default_examine_neighbor>("examine_neighbor(index, new_index, offset_length)",
                                       "Called for each neighbour whose cost is final already.")
        .def<default_update_node>("update_node(index, new_index, offset_length)",
                                  "Called for each neighbour that was offered its best cost yet.")
        .publish(&methods)
        .add_to(module);
}

void define_functions(const Module& module) {
    module.def<get_edge_map>(
        "_get_edge_map(shape, /)",
        "For each node and axis: -1 at the first position, 1 at the last, and 0 between.");
    module.def<offset_edge_map>(
        "_offset_edge_map(shape, offsets)",
        "For each axis and node, the shortest step out through the upper face and through the\n"
        "lower one, as two arrays. They hold 0 where none of the offsets goes that far.");
    module.def<make_offsets>(
        "make_offsets(d, fully_connected)",
        "The steps to all neighbours in `d` dimensions, or to those along the axes only.");
    module.def<unravel_index_fortran>("_unravel_index_fortran(flat_indices, shape)",
                                      "The points with these column-major flat indices.");
    module.def<ravel_index_fortran>("_ravel_index_fortran(indices, shape)",
                                    "The column-major flat indices of these points.");
    module.def<normalize_indices>(
        "_normalize_indices(indices, shape)",
        "The points with negative components counted from the end, or None if one is outside.");
    module.def<reverse>("_reverse(arr, /)", "The sequence in reverse order.");
}

}  // namespace

VEXILON_MODULE("vexilon.graph", _costpath, module) {
    module.set("__doc__", "Dijkstra's minimum-cost paths for data on an n-dimensional lattice.");
    module.check_builtins({"range", "zip", "TypeError", "ValueError", "Exception", "RuntimeError",
                           "MemoryError", "enumerate", "Ellipsis", "id", "IndexError"});
    const Ref base = define_mcp(module);
    define_geometric(module, base);
    define_connect(module, base);
    define_flexible(module, base);
    bind_front_heap();
    module.check_numpy_types();

    module.import_numpy();
    module.import_nearest("heap", "heap");
    module.import_from(".._shared.utils", "warn");
    module.set("OFFSET_D", np("int8"));
    module.set("OFFSETS_INDEX_D", np("int16"));
    module.set("EDGE_D", np("int8"));
    module.set("INDEX_D", np("intp"));
    module.set("FLOAT_D", np("float64"));
    define_functions(module);
}

}  // namespace vexilon::graph
