#include "graph/mcp.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "_shared/numeric.hpp"
#include "graph/heap.hpp"
#include "graph/indexing.hpp"

namespace vexilon::graph {

using namespace host;

namespace {

/// Every row must have a traceback code.
constexpr Index max_offsets = std::numeric_limits<OFFSETS_INDEX_T>::max();

Kept front_heap_class;

/// `np.<function>(argument, dtype=...)`, with the module's constant of that name for the type.
Ref typed(const char* function, const Ref& argument, const char* dtype) {
    return np(function).call({argument}, {{"dtype", global(dtype)}});
}

Ref reshape_fortran(const Ref& array, const Ref& shape) {
    return array.attr("reshape").call({shape}, {{"order", "F"}});
}

Ref normalize(const MCP& self, const Ref& points) {
    return global("_normalize_indices")(points, self.grid_shape);
}

Ref ravel(const MCP& self, const Ref& points) {
    return global("_ravel_index_fortran")(points, self.grid_shape);
}

Ref to_sampling(const Ref& given, Index ndim) {
    if (given.is_none()) return typed("array", make_list({1.0}) * ndim, "FLOAT_D");
    require(PyList_Check(given.get()) || PyTuple_Check(given.get()), PyExc_ValueError,
            "Invalid type for sampling: %R.", Py_TYPE(given.get()));
    Ref sampling = typed("array", given, "FLOAT_D");
    require(to_index(sampling.attr("ndim")) == 1 && sampling.size() == ndim, PyExc_ValueError,
            "Need one sampling element per dimension.");
    return sampling;
}

/// Shares the memory of costs that are float64 and column-major already.
Ref flatten_costs(const Ref& costs) {
    try {
        return costs.attr("astype").call({global("FLOAT_D")}, {{"copy", false}}).attr("ravel")("F");
    } catch (const PythonError&) {
        discard_or_rethrow(PyExc_TypeError);
    }
    Ref flat = costs.attr("astype")(global("FLOAT_D")).attr("flatten")("F");
    global("warn")("Upgrading NumPy should decrease memory usage and increase speed.");
    return flat;
}

void set_up_nodes(MCP& self, const Ref& costs) {
    self.flat_costs = Array<const FLOAT_T, 1>(flatten_costs(costs));
    const Index size = self.flat_costs.size();
    self.flat_cumulative_costs = Array<FLOAT_T, 1>(typed("empty", size, "FLOAT_D"));
    self.grid_shape = costs.attr("shape");
    self.grid_ndim = static_cast<std::uint8_t>(self.grid_shape.size());
    self.front_heap =
        front_heap_class.get().call({}, {{"initial_capacity", 128}, {"max_reference", size - 1}});
    self.flat_traceback = Array<OFFSETS_INDEX_T, 1>(typed("empty", size, "OFFSETS_INDEX_D"));
}

void set_up_offsets(MCP& self, const Ref& offsets, const Ref& sampling) {
    const Ref table = to_offset_table(offsets, global("OFFSET_D"));
    self.offsets = StridedArray<const OFFSET_T, 2>(table);
    require_offset_columns(self.offsets.extent(1), self.grid_ndim);
    require(self.offsets.extent(0) <= max_offsets, PyExc_ValueError,
            "there must be at most %zd offsets", max_offsets);
    self.flat_offsets = Array<const INDEX_T, 1>(typed("array", ravel(self, table), "INDEX_D"));

    const auto [pos, neg] = global("_offset_edge_map")(self.grid_shape, table).unpack<2>();
    const Shape<2> flat_shape{self.grid_ndim, self.flat_costs.size()};
    self.flat_pos_edge_map = StridedArray<const EDGE_T, 2>(reshape_fortran(pos, flat_shape));
    self.flat_neg_edge_map = StridedArray<const EDGE_T, 2>(reshape_fortran(neg, flat_shape));

    const Ref steps = sampling * table;
    const Ref lengths = np("sqrt")(np("sum").call({steps * steps}, {{"axis", 1}}));
    self.offset_lengths = Array<const FLOAT_T, 1>(lengths.attr("astype")(global("FLOAT_D")));
}

/// The functions that made the arrays can be rebound.
bool shapes_agree(const MCP& self) {
    const Index size = self.flat_costs.size(), rows = self.offsets.extent(0);
    const Shape<2> map_shape{self.grid_ndim, size};
    return self.flat_cumulative_costs.size() == size && self.flat_traceback.size() == size &&
           self.flat_pos_edge_map.shape() == map_shape &&
           self.flat_neg_edge_map.shape() == map_shape && self.flat_offsets.size() == rows &&
           self.offset_lengths.size() == rows;
}

Lattice lattice_of(const MCP& self) {
    require_initialised(self.stage == MCP::Stage::ready);
    return {self.flat_costs,        self.flat_cumulative_costs, self.flat_traceback,
            self.flat_pos_edge_map, self.flat_neg_edge_map,     self.offsets,
            self.flat_offsets,      self.offset_lengths,        self.on_edge};
}

FastUpdateBinaryHeap& heap_of(const MCP& self) {
    require_initialised(!self.front_heap.is_none());  // the garbage collector may have cleared it
    return record_of<FastUpdateBinaryHeap>(self.front_heap.get());
}

Ends to_ends(const MCP& self, const Ref& points, bool find_all) {
    const Index total = points.size();
    const Array<const INDEX_T, 1> flat_ends(typed("array", ravel(self, points), "INDEX_D"));
    for (const Index node : flat_ends) checked_node(node, self.flat_costs.size());
    return {flat_ends, total, find_all};
}

void propagate(MCP& self, Search& search) {
    const MCP::Methods& hooks = *self.methods;
    const bool unobserved = !has_python_class(self) && hooks._examine_neighbor == ignore_step &&
                            hooks._update_node == ignore_step && search.can_run_unobserved();
    if (unobserved && hooks._travel_cost == entry_cost) {
        search.run_unobserved([&](auto... step) { return entry_cost(self, step...); });
    } else if (unobserved && hooks._travel_cost == geometric_cost) {
        search.run_unobserved([&](auto... step) { return geometric_cost(self, step...); });
    } else {
        search.run([&](auto... node) { return hooks.goal_reached(self, node..., false); },
                   [&](auto... step) { return hooks._travel_cost(self, step...); },
                   [&](auto... step) { hooks._examine_neighbor(self, step...); },
                   [&](auto... step) { hooks._update_node(self, step...); });
    }
}

Ref to_point(const std::vector<Index>& position) {
    const Ref coordinates = make_list();
    for (const Index coordinate : position) append(coordinates, coordinate);
    return Ref::steal(PyList_AsTuple(coordinates.get()));
}

}  // namespace

void bind_front_heap() { front_heap_class.keep(import_heap_classes()); }

FLOAT_T entry_cost(MCP&, FLOAT_T, FLOAT_T new_cost, FLOAT_T) { return new_cost; }

FLOAT_T geometric_cost(MCP&, FLOAT_T old_cost, FLOAT_T new_cost, FLOAT_T offset_length) {
    return offset_length * 0.5 * (old_cost + new_cost);
}

void ignore_step(MCP&, INDEX_T, INDEX_T, FLOAT_T) {}

Ref flat_starts(const MCP& self) { return ravel(self, self.saved_starts); }

void initialise(MCP& self, const Call& call) {
    initialise_with(self, [&] {
        const Ref costs = np("asarray")(call["costs"]);
        if (!np("can_cast")(costs.attr("dtype"), global("FLOAT_D")).truth()) {
            raise(PyExc_TypeError, "cannot cast costs array to %S", global("FLOAT_D").get());
        }
        const Ref sampling = to_sampling(call["sampling"], costs.attr("shape").size());
        set_up_nodes(self, costs);

        Ref offsets = call["offsets"];
        if (offsets.is_none()) {
            offsets = global("make_offsets")(self.grid_ndim, call["fully_connected"]);
        }
        set_up_offsets(self, offsets, sampling);
        require(shapes_agree(self), PyExc_ValueError,
                "a helper returned an array of another shape");
        self.on_edge = find_edge_nodes(self.flat_pos_edge_map, self.flat_neg_edge_map);
        self.count_start_cost = true;
    });
}

void reset(MCP& self) {
    const InUse in_use(self);
    const Lattice lattice = lattice_of(self);
    FastUpdateBinaryHeap& heap = heap_of(self);
    self.front_heap.attr("reset")();
    std::ranges::fill(lattice.traceback, never_reached);
    std::ranges::fill(lattice.cumulative_costs, to_real(np("inf")));
    self.costs_found = false;

    for (const Ref& start : flat_starts(self)) {
        const Index node = checked_node(to_integer<INDEX_T>(start), lattice.costs.size());
        const double seed = self.count_start_cost ? lattice.costs[node] : 0.0;
        lattice.traceback[node] = start_point;
        heap.methods->push_fast(heap, std::isnan(seed) ? infinity : seed, node);
    }
}

Ref find_costs(MCP& self, const Call& call) {
    const bool find_all = call.integer<std::uint8_t>("find_all_ends", "unsigned char") != 0;
    require_initialised(self.stage != MCP::Stage::incomplete);
    const InUse in_use(self);

    const Ref starts = normalize(self, call["starts"]);
    require(!starts.is_none(), PyExc_ValueError, "start points must all be within the costs array");
    require(starts.truth(), PyExc_ValueError, "no valid start points to start frontpropagation");
    Ref end_points = call["ends"];
    std::optional<Ends> ends;
    if (!end_points.is_none()) {
        end_points = normalize(self, end_points);
        require(!end_points.is_none(), PyExc_ValueError,
                "end points must all be within the costs array");
        ends = to_ends(self, end_points, find_all);
    }
    self.saved_starts = starts;
    self.saved_ends = end_points;
    instance_of(self).attr("_reset")();

    const Lattice lattice = lattice_of(self);
    const double unreached = to_real(np("inf"));
    const auto budget =
        to_integer<INDEX_T>(python_int(call["max_coverage"] * lattice.costs.size()));
    Search search(lattice, heap_of(self), unreached, budget, std::move(ends));
    propagate(self, search);

    const auto as_grid = [&](const auto& flat) {
        return reshape_fortran(np("asarray")(flat.object()), self.grid_shape);
    };
    Ref results = make_tuple({as_grid(self.flat_cumulative_costs), as_grid(self.flat_traceback)});
    self.costs_found = true;
    return results;
}

Ref traceback(MCP& self, const Call& call) {
    require(self.costs_found, PyExc_Exception, "find_costs() must be run before traceback()");
    const InUse in_use(self);
    const Lattice lattice = lattice_of(self);

    const Ref ends = normalize(self, make_list({call["end"]}));
    require(!ends.is_none(), PyExc_ValueError,
            "the specified end point must be within the costs array");
    const Ref path = make_list({builtin_type(PyTuple_Type)(ends[0])});
    const Index node =
        checked_node(to_integer<INDEX_T>(ravel(self, ends)[0]), lattice.costs.size());
    require(!Ref(lattice.cumulative_costs[node]).compare(Py_EQ, np("inf")), PyExc_ValueError,
            "no minimum-cost path was found to the specified end point");

    const Array<const INDEX_T, 1> end(typed("array", ends[0], "INDEX_D"));
    require(end.size() == self.grid_ndim, PyExc_ValueError,
            "the end point must have one component per dimension");
    std::vector<Index> position(end.begin(), end.end());
    for (const Index row : trace_steps(lattice, node)) {
        for (Index axis = 0; axis < std::ssize(position); ++axis) {
            position[axis] = saturating_add<Index>(position[axis], -lattice.offsets(row, axis));
        }
        append(path, to_point(position));
    }
    return global("_reverse")(path);
}

}  // namespace vexilon::graph
