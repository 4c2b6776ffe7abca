// Min-heaps kept as tournament trees (Knuth, TAOCP vol. 3, 5.2.3): the values stay in the slots of
// the last level, and every level above holds the pairwise minima of the one below.
//
// Other modules read these records and call through these tables, so their layout is a contract.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include "_shared/view.hpp"

namespace vexilon::graph {

inline constexpr double infinity = std::numeric_limits<double>::infinity();

/// A priority queue of (value, reference) pairs. Of equal values, the one in the lowest slot leaves
/// first. No value may be NaN. A push that cannot grow the tree throws and changes nothing.
struct BinaryHeap {
    struct Methods {
        /// `delta` is 1 to add a level and 255 to remove one.
        void (*_add_or_remove_level)(BinaryHeap&, std::uint8_t delta);
        /// Recomputes every inner node.
        void (*_update)(BinaryHeap&);
        /// Recomputes the inner nodes above tree index `i`, as far as they change.
        void (*_update_one)(BinaryHeap&, Index i);
        /// Removes the value at tree index `i`; that of the last used slot takes its place.
        void (*_remove)(BinaryHeap&, Index i);
        /// Returns the slot, or -1 if the reference is refused.
        Index (*push_fast)(BinaryHeap&, double value, Index reference);
        /// Returns the minimum and leaves its reference in `popped_ref`.
        double (*pop_fast)(BinaryHeap&);
    };

    static constexpr int max_levels = 30;

    Index capacity() const { return Index{1} << levels; }
    Index leaf_base() const { return capacity() - 1; }
    double value_in(Index slot) const { return value_tree[leaf_base() + slot]; }

    const Methods* methods = nullptr;
    Index count = 0;
    std::uint8_t levels = 0;
    std::uint8_t min_levels = 0;
    /// Node p has the children 2p + 1 and 2p + 2. Empty slots hold infinity.
    std::unique_ptr<double[]> value_tree;
    std::unique_ptr<Index[]> slot_refs;
    Index popped_ref = 0;
};

/// A heap that holds each of the references 0 to `max_reference` at most once, and knows where.
struct FastUpdateBinaryHeap : BinaryHeap {
    struct Methods : BinaryHeap::Methods {
        /// Sets `invalid_ref`, and returns infinity for a reference that is not in the heap.
        double (*value_of_fast)(FastUpdateBinaryHeap&, Index reference);
        /// Like `push_fast`, but never raises a stored value. Sets `pushed`.
        Index (*push_if_lower_fast)(FastUpdateBinaryHeap&, double value, Index reference);
    };

    static constexpr Index absent = -1;

    const Methods& own_methods() const { return static_cast<const Methods&>(*methods); }
    bool accepts(Index reference) const { return reference >= 0 && reference <= max_reference; }

    Index max_reference = -1;
    /// The slot of each reference, or `absent`.
    std::unique_ptr<Index[]> cross_refs;
    bool invalid_ref = false;
    bool pushed = false;
};

/// How the steps of the methods reach one another: through the table, where a class of another
/// module may have replaced some, or straight to those of `FastUpdateBinaryHeap`, for a caller that
/// made its heap of exactly that class and would otherwise make several calls a value.
enum class Calls : std::uint8_t { through_table, fast_update };

namespace steps {

inline constexpr std::uint8_t one_level_more = 1;
inline constexpr std::uint8_t one_level_less = 255;

inline void update_one(BinaryHeap& heap, Index i) {
    double* tree = heap.value_tree.get();
    double least = tree[i];
    // Counted from 1, a node's sibling differs from it in the lowest bit.
    for (Index node = i + 1; node > 3; node >>= 1) {
        least = std::min(least, tree[(node ^ 1) - 1]);
        // Above a parent that keeps its value, every node holds what it should already; none of the
        // comparisons tells -0.0 from 0.0.
        double& parent = tree[(node >> 1) - 1];
        if (parent == least) return;
        parent = least;
    }
}

template <Calls calls>
void update_one_of(BinaryHeap& heap, Index i) {
    if constexpr (calls == Calls::fast_update) {
        update_one(heap, i);
    } else {
        heap.methods->_update_one(heap, i);
    }
}

/// Halves a tree that is less than a quarter full, if there is memory for the smaller one.
/// Out of line, as it is rare, so that the loops that remove values can take in the rest.
[[gnu::noinline]] inline bool halve(BinaryHeap& heap) {
    try {
        heap.methods->_add_or_remove_level(heap, one_level_less);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

inline bool shrink(BinaryHeap& heap) {
    if (heap.levels <= heap.min_levels || heap.count >= heap.capacity() / 4) return false;
    return halve(heap);
}

template <Calls calls>
void remove(BinaryHeap& heap, Index i) {
    const Index base = heap.leaf_base();
    const Index last = --heap.count;
    heap.value_tree[i] = heap.value_tree[base + last];
    heap.slot_refs[i - base] = heap.slot_refs[last];
    heap.value_tree[base + last] = infinity;
    if (shrink(heap)) return;
    update_one_of<calls>(heap, i);
    update_one_of<calls>(heap, base + last);
}

template <Calls calls>
void store(BinaryHeap& heap, Index slot, double value) {
    const Index i = heap.leaf_base() + slot;
    heap.value_tree[i] = value;
    update_one_of<calls>(heap, i);
}

template <Calls calls>
Index push(BinaryHeap& heap, double value, Index reference) {
    if (heap.count == heap.capacity()) heap.methods->_add_or_remove_level(heap, one_level_more);
    const Index slot = heap.count++;
    heap.slot_refs[slot] = reference;
    store<calls>(heap, slot, value);
    return slot;
}

template <Calls calls>
void remove_tracked(BinaryHeap& base, Index i) {
    auto& heap = static_cast<FastUpdateBinaryHeap&>(base);
    const Index slot = i - heap.leaf_base();
    // In this order, since the slot may itself be the last.
    heap.cross_refs[heap.slot_refs[heap.count - 1]] = slot;
    heap.cross_refs[heap.slot_refs[slot]] = heap.absent;
    remove<calls>(heap, i);
}

/// The tree index of the lowest slot that holds the least value.
inline Index cheapest_leaf(const BinaryHeap& heap) {
    const double* tree = heap.value_tree.get();
    const auto way_down = [&](Index i) -> Index { return tree[2 * i + 1] > tree[2 * i + 2]; };
    // Without a branch, as no predictor can guess the way, and two levels at a time, as each
    // step must wait for the one before.
    Index i = heap.levels % 2 != 0 ? 1 + way_down(0) : 0;
    for (int steps = heap.levels / 2; steps > 0; --steps) {
        const Index right = way_down(i);
        const Index both = way_down(2 * i + 1) + 2 * way_down(2 * i + 2);
        i = 4 * i + 3 + 2 * right + (both >> right & 1);
    }
    return i;
}

/// Pops the value at tree index `i`.
template <Calls calls>
double pop_leaf(BinaryHeap& heap, Index i) {
    const double value = heap.value_tree[i];
    heap.popped_ref = heap.slot_refs[i - heap.leaf_base()];
    if (heap.count == 0) return value;
    if constexpr (calls == Calls::fast_update) {
        remove_tracked<calls>(heap, i);
    } else {
        heap.methods->_remove(heap, i);
    }
    return value;
}

template <Calls calls>
double pop(BinaryHeap& heap) {
    return pop_leaf<calls>(heap, cheapest_leaf(heap));
}

template <Calls calls>
Index push_tracked(BinaryHeap& base, double value, Index reference) {
    auto& heap = static_cast<FastUpdateBinaryHeap&>(base);
    if (!heap.accepts(reference)) return -1;
    Index& slot = heap.cross_refs[reference];
    if (slot == heap.absent) {
        slot = push<calls>(heap, value, reference);
    } else {
        store<calls>(heap, slot, value);
    }
    return slot;
}

template <Calls calls>
Index push_if_lower(FastUpdateBinaryHeap& heap, double value, Index reference) {
    if (!heap.accepts(reference)) return -1;
    const Index slot = heap.cross_refs[reference];
    heap.pushed = slot == heap.absent || heap.value_in(slot) > value;
    return heap.pushed ? push_tracked<calls>(heap, value, reference) : slot;
}

}  // namespace steps

// The rest is linked into the module `heap` only.

extern const BinaryHeap::Methods binary_heap_methods;
extern const FastUpdateBinaryHeap::Methods fast_update_methods;

/// Gives a new heap an empty tree of at least `capacity` slots, below which it never shrinks.
void allocate_tree(BinaryHeap& heap, Index capacity);

/// Gives a new heap its table of references, all absent.
void allocate_cross_refs(FastUpdateBinaryHeap& heap, Index max_reference);

/// Empties the tree and keeps its depth.
void clear_tree(BinaryHeap& heap);

/// Marks the stored references absent, as must be done before the tree is cleared.
void clear_cross_refs(FastUpdateBinaryHeap& heap);

/// The least value under tree index `i`. Of equal ones it is the last, which tells 0.0 from -0.0
/// where the inner nodes may hold either.
double minimum_under(const BinaryHeap& heap, Index i);

}  // namespace vexilon::graph
