// The record and the methods of the class `MCP`.
//
// Other modules derive from the record and copy the table, so their layout is a contract.
#pragma once

#include <cstdint>
#include <vector>

#include "_host/host.hpp"
#include "graph/front.hpp"

namespace vexilon::graph {

struct MCP {
    /// The hooks of the search. None of them can fail.
    struct Methods {
        std::int32_t (*goal_reached)(MCP&, INDEX_T index, FLOAT_T cumcost, bool skip_override);
        FLOAT_T (*_travel_cost)(MCP&, FLOAT_T old_cost, FLOAT_T new_cost, FLOAT_T offset_length);
        /// For each neighbour that is frozen already.
        void (*_examine_neighbor)(MCP&, INDEX_T index, INDEX_T new_index, FLOAT_T offset_length);
        /// For each neighbour that entered the front or got a lower cost.
        void (*_update_node)(MCP&, INDEX_T index, INDEX_T new_index, FLOAT_T offset_length);
    };

    /// The arrays can be trusted to agree only in the last of these.
    enum class Stage : std::uint8_t { created, incomplete, ready };

    void each_reference(host::Collector& collect) {
        for (host::Ref* ref : {&front_heap, &grid_shape, &saved_starts, &saved_ends}) collect(*ref);
    }

    const Methods* methods = nullptr;
    host::Ref front_heap = host::none();
    host::Ref grid_shape = host::none();
    host::Ref saved_starts = host::none();
    host::Ref saved_ends = host::none();
    std::uint8_t grid_ndim = 0;
    bool costs_found = false;
    bool count_start_cost = false;
    Stage stage = Stage::created;
    std::int32_t running_methods = 0;
    host::Array<const FLOAT_T, 1> flat_costs;
    host::Array<FLOAT_T, 1> flat_cumulative_costs;
    host::Array<OFFSETS_INDEX_T, 1> flat_traceback;
    host::StridedArray<const EDGE_T, 2> flat_pos_edge_map;
    host::StridedArray<const EDGE_T, 2> flat_neg_edge_map;
    host::StridedArray<const OFFSET_T, 2> offsets;
    host::Array<const INDEX_T, 1> flat_offsets;
    host::Array<const FLOAT_T, 1> offset_lengths;
    std::vector<bool> on_edge;
};

/// Keeps `__init__` from replacing the arrays under a method that calls back into Python.
class InUse {
public:
    explicit InUse(MCP& self) : self_(self) { ++self_.running_methods; }
    ~InUse() { --self_.running_methods; }

    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;

private:
    MCP& self_;
};

/// Runs `steps` as part of an `__init__`. If they fail, the object refuses searches.
template <class Steps>
void initialise_with(MCP& self, Steps&& steps) {
    host::require(self.running_methods == 0, PyExc_RuntimeError,
                  "cannot call __init__ on an object that is in use");
    const InUse in_use(self);
    self.stage = MCP::Stage::incomplete;
    self.costs_found = false;
    steps();
    self.stage = MCP::Stage::ready;
}

/// Only then can a method be overridden.
inline bool has_python_class(MCP& self) {
    return PyType_HasFeature(Py_TYPE(host::instance_of(self).get()), Py_TPFLAGS_HEAPTYPE);
}

inline void require_initialised(bool initialised) {
    host::require(initialised, PyExc_AttributeError, "Memoryview is not initialized");
}

// The rest is linked into the module `_costpath` only.

/// Binds the class that the fronts are made of.
void bind_front_heap();

/// Native hooks that the search knows, and runs without a call.
FLOAT_T entry_cost(MCP&, FLOAT_T old_cost, FLOAT_T new_cost, FLOAT_T offset_length);
FLOAT_T geometric_cost(MCP&, FLOAT_T old_cost, FLOAT_T new_cost, FLOAT_T offset_length);
void ignore_step(MCP&, INDEX_T index, INDEX_T new_index, FLOAT_T offset_length);

/// The flat indices of the saved start points, as Python objects.
host::Ref flat_starts(const MCP& self);

void initialise(MCP& self, const host::Call& call);
void reset(MCP& self);
host::Ref find_costs(MCP& self, const host::Call& call);
host::Ref traceback(MCP& self, const host::Call& call);

}  // namespace vexilon::graph
