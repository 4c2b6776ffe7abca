// Dijkstra's algorithm (1959) on an n-dimensional lattice whose nodes are numbered column-major.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "_shared/view.hpp"
#include "graph/value_tree.hpp"

namespace vexilon::graph {

using FLOAT_T = double;
using INDEX_T = Index;
using EDGE_T = std::int8_t;
using OFFSET_T = std::int8_t;
using OFFSETS_INDEX_T = std::int16_t;

/// Traceback codes. All others are the row of the offset whose step reached the node.
inline constexpr OFFSETS_INDEX_T never_reached = -2;
inline constexpr OFFSETS_INDEX_T start_point = -1;

/// Throws std::out_of_range.
[[noreturn]] void throw_outside_grid();

/// Passes on a flat index that must lie in a grid of `size` nodes.
inline Index checked_node(Index node, Index size) {
    if (static_cast<std::size_t>(node) >= static_cast<std::size_t>(size)) throw_outside_grid();
    return node;
}

/// The arrays of a search. Their shapes agree, but what they hold is open to callers and hooks.
struct Lattice {
    View<const FLOAT_T, 1> costs;
    View<FLOAT_T, 1> cumulative_costs;
    View<OFFSETS_INDEX_T, 1> traceback;
    /// For each axis and node, the shortest step out through that face; 0 if no offset gets there.
    StridedView<const EDGE_T, 2> pos_edge_map, neg_edge_map;
    StridedView<const OFFSET_T, 2> offsets;
    View<const INDEX_T, 1> flat_offsets;
    View<const FLOAT_T, 1> offset_lengths;

    bool on_edge(Index node) const {
        int any = 0;
        for (Index axis = 0; axis < offsets.extent(1); ++axis) {
            any |= pos_edge_map(axis, node) | neg_edge_map(axis, node);
        }
        return any != 0;
    }

    bool leaves_grid(Index node, Index row) const {
        for (Index axis = 0; axis < offsets.extent(1); ++axis) {
            const int up = pos_edge_map(axis, node), down = neg_edge_map(axis, node);
            const int step = offsets(row, axis);
            if ((up > 0 && step >= up) || (down < 0 && step <= down)) return true;
        }
        return false;
    }

    /// Calls `visit(row, neighbour)` for each offset, in order, whose step stays in the grid.
    template <class Visit>
    void each_neighbour(Index node, Visit&& visit) const {
        const bool near_face = on_edge(node);
        const Index rows = flat_offsets.size(), size = costs.size();
        for (Index row = 0; row < rows; ++row) {
            if (near_face && leaves_grid(node, row)) continue;
            // A sum that wraps is far outside as well.
            const auto sum = static_cast<std::size_t>(node) + flat_offsets[row];
            visit(row, checked_node(static_cast<Index>(sum), size));
        }
    }
};

/// The end points of a search, and how many of them it has found.
class Ends {
public:
    /// Repeated points count in `total`, but can be found only once.
    Ends(View<const Index, 1> nodes, Index total, bool find_all);

    /// Notes a frozen node, and tells whether the search is over.
    bool satisfied_by(Index node);

private:
    std::vector<Index> sorted_nodes_;
    Index total_;
    Index found_ = 0;
    bool find_all_;
};

/// A search over `lattice` whose front is `heap`, a heap with one reference for each node.
class Search {
public:
    /// `unreached` is the cumulative cost of the nodes that are not frozen.
    Search(const Lattice& lattice, FastUpdateBinaryHeap& heap, double unreached)
        : lattice_(lattice), heap_(heap), unreached_(unreached) {}

    /// Freezes the cheapest node of the front and has it `spread`, at most `budget` times.
    /// From `goal_reached`, 1 passes over the node and more than that ends the search.
    template <class Goal, class Spread>
    void run(Index budget, std::optional<Ends>& ends, Goal goal_reached, Spread spread) {
        for (Index pops = 0; pops < budget && heap_.count > 0; ++pops) {
            const double value = heap_.methods->pop_fast(heap_);
            const Index node = heap_.popped_ref;
            lattice_.cumulative_costs[node] = value;

            const int goal = goal_reached(node, value);
            if (goal == 1) continue;
            if (goal > 1 || (ends && ends->satisfied_by(node))) return;
            spread(node, value);
        }
    }

    /// Makes an offer to each neighbour of a frozen node, telling the hooks of every step.
    template <class Travel, class Examine, class Update>
    void spread(Index node, double value, Travel travel_cost, Examine examine, Update update) {
        lattice_.each_neighbour(node, [&](Index row, Index next) {
            const double length = lattice_.offset_lengths[row];
            if (is_frozen(next)) return examine(node, next, length);

            const double cost = lattice_.costs[next];
            if (!is_passable(cost)) return;
            const double total = value + travel_cost(lattice_.costs[node], cost, length);
            if (is_usable(total) && push({total, next, row})) update(node, next, length);
        });
    }

    /// The same for a pure `travel_cost` and no other hooks. Most offers fail and no predictor can
    /// tell which, so they are sifted without a branch before the heap sees the rest.
    template <class Travel>
    void spread(Index node, double value, Travel travel_cost) {
        const double own_cost = lattice_.costs[node];
        Offer* end = offers_.data();
        lattice_.each_neighbour(node, [&](Index row, Index next) {
            const double cost = lattice_.costs[next];
            const double total = value + travel_cost(own_cost, cost, lattice_.offset_lengths[row]);
            *end = {total, next, row};
            end += !is_frozen(next) & may_improve(next, total);
        });
        for (const Offer* offer = offers_.data(); offer != end; ++offer) {
            if (is_passable(lattice_.costs[offer->node]) && is_usable(offer->total)) push(*offer);
        }
    }

private:
    struct Offer {
        double total;
        Index node;
        Index row;
    };

    bool is_frozen(Index node) const { return lattice_.cumulative_costs[node] != unreached_; }
    bool is_passable(double cost) const { return !(cost < 0 || cost == unreached_); }
    bool is_usable(double total) const { return total != unreached_ && !std::isnan(total); }

    bool may_improve(Index node, double total) const {
        const Index slot = heap_.cross_refs[node];
        return (slot == heap_.absent) | (total < heap_.value_in(std::max<Index>(slot, 0)));
    }

    bool push(const Offer& offer) {
        heap_.own_methods().push_if_lower_fast(heap_, offer.total, offer.node);
        if (heap_.pushed) lattice_.traceback[offer.node] = static_cast<OFFSETS_INDEX_T>(offer.row);
        return heap_.pushed;
    }

    const Lattice lattice_;
    FastUpdateBinaryHeap& heap_;
    const double unreached_;
    std::vector<Offer> offers_ = std::vector<Offer>(lattice_.flat_offsets.size());
};

/// The rows of the offsets that led to `node`, the last step first.
/// Throws std::invalid_argument if the traceback codes do not lead back to a start.
std::vector<OFFSETS_INDEX_T> trace_steps(const Lattice& lattice, Index node);

}  // namespace vexilon::graph
