// Min-heaps kept as tournament trees (Knuth, TAOCP vol. 3, 5.2.3): the values stay in the slots of
// the last level, and every level above holds the pairwise minima of the one below.
//
// Other modules read these records and call through these tables, so their layout is a contract.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>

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
