// Dijkstra's algorithm (1959) on an n-dimensional lattice whose nodes are numbered column-major.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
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

/// Whether a node has an entry in either map. At one bit a node, this stays in the cache.
std::vector<bool> find_edge_nodes(StridedView<const EDGE_T, 2> pos_edge_map,
                                  StridedView<const EDGE_T, 2> neg_edge_map);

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
    const std::vector<bool>& on_edge;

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
        const bool near_face = on_edge[node];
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

/// A search over `lattice` whose front is `heap`, a heap with one reference for each node, made
/// of exactly the class `FastUpdateBinaryHeap`. It freezes at most `budget` nodes.
class Search {
public:
    /// `unreached` is the cumulative cost of the nodes that are not frozen.
    Search(const Lattice& lattice, FastUpdateBinaryHeap& heap, double unreached, Index budget,
           std::optional<Ends> ends)
        : lattice_(lattice),
          heap_(heap),
          unreached_(unreached),
          budget_(budget),
          ends_(std::move(ends)) {}

    /// Tells the hooks of every step; they may read the arrays and use the heap.
    /// From `goal_reached`, 1 passes over the node and more than that ends the search.
    template <class Goal, class Travel, class Examine, class Update>
    void run(Goal goal_reached, Travel travel_cost, Examine examine, Update update) {
        for (Index pops = 0; pops < budget_ && heap_.count > 0; ++pops) {
            const Frozen from = freeze_cheapest();
            const int goal = goal_reached(from.node, from.value);
            if (goal == 1) continue;
            if (goal > 1 || is_last_end(from.node)) return;

            lattice_.each_neighbour(from.node, [&](Index row, Index next) {
                const double length = lattice_.offset_lengths[row];
                if (is_frozen(next)) return examine(from.node, next, length);
                if (!is_passable(next)) return;
                const double step =
                    travel_cost(lattice_.costs[from.node], lattice_.costs[next], length);
                if (push({from.value + step, next, row})) update(from.node, next, length);
            });
        }
    }

    /// The sift lets an offer to a new node pass only because it is below infinity.
    bool can_run_unobserved() const { return unreached_ == infinity; }

    /// Like `run`, for a pure `travel_cost` and no other hooks. Meanwhile the waiting nodes show
    /// their tentative costs too, so one comparison sifts out most offers, without a branch.
    /// Inlined into its caller, its loop would share the registers with all that the caller holds.
    template <class Travel>
    [[gnu::noinline]] void run_unobserved(Travel travel_cost) {
        std::vector<Offer> offers(lattice_.flat_offsets.size());
        const TentativeCosts tentative(*this);
        // The next node to freeze is sought while the neighbours of this one come from memory. It
        // stays the next unless an offer undercuts it or the tree grows, which moves the slots.
        Leaf upcoming = cheapest();
        for (Index pops = 0; pops < budget_ && heap_.count > 0; ++pops) {
            const Frozen from = freeze(upcoming.index);
            if (is_last_end(from.node)) return;
            upcoming = cheapest();

            const double own_cost = lattice_.costs[from.node];
            Offer* end = offers.data();
            lattice_.each_neighbour(from.node, [&](Index row, Index next) {
                const double length = lattice_.offset_lengths[row];
                const double total =
                    from.value + travel_cost(own_cost, lattice_.costs[next], length);
                __builtin_prefetch(&heap_.cross_refs[next]);  // for the offers that pass
                *end = {total, next, row};
                end += total < lattice_.cumulative_costs[next];
            });
            bool undercut = false;
            for (const Offer& offer : std::span(offers.data(), end)) {
                // A step of negative cost can undercut even a frozen node.
                if (!has_left_front(offer.node) && is_passable(offer.node) && push(offer)) {
                    lattice_.cumulative_costs[offer.node] = offer.total;
                    fetch_beyond(offer);
                    // An offer that ties with the next node may lie in a lower slot.
                    undercut |= offer.total <= upcoming.value;
                }
            }
            if (undercut || heap_.levels != upcoming.levels) upcoming = cheapest();
        }
    }

private:
    struct Frozen {
        double value;
        Index node;
    };

    struct Offer {
        double total;
        Index node;
        Index row;
    };

    /// Shows the values of the front among the cumulative costs, for a scope.
    class TentativeCosts {
    public:
        explicit TentativeCosts(const Search& search);
        ~TentativeCosts();

        TentativeCosts(const TentativeCosts&) = delete;
        TentativeCosts& operator=(const TentativeCosts&) = delete;

    private:
        const Search& search_;
    };

    bool is_frozen(Index node) const { return lattice_.cumulative_costs[node] != unreached_; }
    bool is_last_end(Index node) { return ends_ && ends_->satisfied_by(node); }

    bool has_left_front(Index node) const {
        return is_frozen(node) & (heap_.cross_refs[node] == heap_.absent);
    }

    bool is_passable(Index node) const {
        return !(lattice_.costs[node] < 0 || lattice_.costs[node] == unreached_);
    }

    /// When the node of an offer is frozen, its neighbour one more step along is the one that no
    /// step before has read, and likely lies in memory that no cache holds.
    void fetch_beyond(const Offer& offer) const {
        const std::size_t size = lattice_.costs.size();
        const auto next = static_cast<std::size_t>(offer.node) + lattice_.flat_offsets[offer.row];
        const std::size_t ahead = std::min(next, size - 1);  // or any other within the grid
        __builtin_prefetch(&lattice_.costs[ahead]);
        __builtin_prefetch(&lattice_.cumulative_costs[ahead]);
    }

    /// A slot of the heap, with the tree's depth when it was found.
    struct Leaf {
        Index index;
        double value;
        int levels;
    };

    Leaf cheapest() const {
        const Index index = steps::cheapest_leaf(heap_);
        return {index, heap_.value_tree[index], heap_.levels};
    }

    Frozen freeze(Index leaf) {
        const double value = steps::pop_leaf<Calls::fast_update>(heap_, leaf);
        lattice_.cumulative_costs[heap_.popped_ref] = value;
        return {value, heap_.popped_ref};
    }

    Frozen freeze_cheapest() { return freeze(steps::cheapest_leaf(heap_)); }

    bool push(const Offer& offer) {
        if (offer.total == unreached_ || std::isnan(offer.total)) return false;
        steps::push_if_lower<Calls::fast_update>(heap_, offer.total, offer.node);
        if (heap_.pushed) lattice_.traceback[offer.node] = static_cast<OFFSETS_INDEX_T>(offer.row);
        return heap_.pushed;
    }

    const Lattice lattice_;
    FastUpdateBinaryHeap& heap_;
    const double unreached_;
    const Index budget_;
    std::optional<Ends> ends_;
};

/// The rows of the offsets that led to `node`, the last step first.
/// Throws std::invalid_argument if the traceback codes do not lead back to a start.
std::vector<OFFSETS_INDEX_T> trace_steps(const Lattice& lattice, Index node);

}  // namespace vexilon::graph
