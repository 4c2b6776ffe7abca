#include "graph/value_tree.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <new>

#include "_shared/numeric.hpp"

namespace vexilon::graph {
namespace {

constexpr std::uint8_t one_level_more = 1;
constexpr std::uint8_t one_level_less = 255;

/// The large arrays are read at random, where small pages would miss the TLB all the time.
void prefer_huge_pages([[maybe_unused]] void* memory, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::size_t huge_page = 2 << 20;
    if (std::align(huge_page, huge_page, memory, bytes)) madvise(memory, bytes, MADV_HUGEPAGE);
#endif
}

template <class T>
std::unique_ptr<T[]> filled(Index count, T value) {
    auto array = std::make_unique_for_overwrite<T[]>(count);
    prefer_huge_pages(array.get(), count * sizeof(T));
    std::fill_n(array.get(), count, value);
    return array;
}

/// Moves the slots into a tree of another depth, whose inner nodes are still to be computed.
void set_depth(BinaryHeap& heap, int levels) {
    if (levels > BinaryHeap::max_levels) throw std::bad_alloc();
    const Index capacity = Index{1} << levels;
    auto tree = filled(2 * capacity, infinity);
    auto references = filled<Index>(capacity, -1);
    for (Index slot = 0; slot < heap.count; ++slot) {
        tree[capacity - 1 + slot] = heap.value_in(slot);
        references[slot] = heap.slot_refs[slot];
    }
    heap.value_tree = std::move(tree);
    heap.slot_refs = std::move(references);
    heap.levels = static_cast<std::uint8_t>(levels);
}

void add_or_remove_level(BinaryHeap& heap, std::uint8_t delta) {
    set_depth(heap, static_cast<std::uint8_t>(heap.levels + delta));
    heap.methods->_update(heap);
}

void update(BinaryHeap& heap) {
    double* tree = heap.value_tree.get();
    for (Index i = heap.leaf_base() - 1; i > 0; --i) {
        tree[i] = std::min(tree[2 * i + 1], tree[2 * i + 2]);
    }
}

void update_one(BinaryHeap& heap, Index i) {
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

/// Halves a tree that is less than a quarter full, if there is memory for the smaller one.
bool shrink(BinaryHeap& heap) {
    if (heap.levels <= heap.min_levels || heap.count >= heap.capacity() / 4) return false;
    try {
        heap.methods->_add_or_remove_level(heap, one_level_less);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void remove(BinaryHeap& heap, Index i) {
    const Index base = heap.leaf_base();
    const Index last = --heap.count;
    heap.value_tree[i] = heap.value_tree[base + last];
    heap.slot_refs[i - base] = heap.slot_refs[last];
    heap.value_tree[base + last] = infinity;
    if (shrink(heap)) return;
    heap.methods->_update_one(heap, i);
    heap.methods->_update_one(heap, base + last);
}

void store(BinaryHeap& heap, Index slot, double value) {
    const Index i = heap.leaf_base() + slot;
    heap.value_tree[i] = value;
    heap.methods->_update_one(heap, i);
}

Index push(BinaryHeap& heap, double value, Index reference) {
    if (heap.count == heap.capacity()) heap.methods->_add_or_remove_level(heap, one_level_more);
    const Index slot = heap.count++;
    heap.slot_refs[slot] = reference;
    store(heap, slot, value);
    return slot;
}

double pop(BinaryHeap& heap) {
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
    const double least = tree[i];
    heap.popped_ref = heap.slot_refs[i - heap.leaf_base()];
    if (heap.count > 0) heap.methods->_remove(heap, i);
    return least;
}

void remove_tracked(BinaryHeap& base, Index i) {
    auto& heap = static_cast<FastUpdateBinaryHeap&>(base);
    const Index slot = i - heap.leaf_base();
    // In this order, since the slot may itself be the last.
    heap.cross_refs[heap.slot_refs[heap.count - 1]] = slot;
    heap.cross_refs[heap.slot_refs[slot]] = heap.absent;
    remove(heap, i);
}

Index push_tracked(BinaryHeap& base, double value, Index reference) {
    auto& heap = static_cast<FastUpdateBinaryHeap&>(base);
    if (!heap.accepts(reference)) return -1;
    Index& slot = heap.cross_refs[reference];
    if (slot == heap.absent) {
        slot = push(heap, value, reference);
    } else {
        store(heap, slot, value);
    }
    return slot;
}

double value_of(FastUpdateBinaryHeap& heap, Index reference) {
    heap.invalid_ref = !heap.accepts(reference) || heap.cross_refs[reference] == heap.absent;
    return heap.invalid_ref ? infinity : heap.value_in(heap.cross_refs[reference]);
}

Index push_if_lower(FastUpdateBinaryHeap& heap, double value, Index reference) {
    if (!heap.accepts(reference)) return -1;
    const Index slot = heap.cross_refs[reference];
    heap.pushed = slot == heap.absent || heap.value_in(slot) > value;
    return heap.pushed ? push_tracked(heap, value, reference) : slot;
}

}  // namespace

const BinaryHeap::Methods binary_heap_methods{
    add_or_remove_level, update, update_one, remove, push, pop,
};

const FastUpdateBinaryHeap::Methods fast_update_methods{
    {add_or_remove_level, update, update_one, remove_tracked, push_tracked, pop},
    value_of,
    push_if_lower,
};

void allocate_tree(BinaryHeap& heap, Index capacity) {
    const auto last_slot = static_cast<std::size_t>(std::max<Index>(capacity, 1) - 1);
    set_depth(heap, static_cast<int>(std::bit_width(last_slot)));
    heap.min_levels = heap.levels;
}

void allocate_cross_refs(FastUpdateBinaryHeap& heap, Index max_reference) {
    const Index count = std::max<Index>(saturating_add<Index>(max_reference, 1), 0);
    heap.cross_refs = filled(count, heap.absent);
    heap.max_reference = max_reference;
}

void clear_tree(BinaryHeap& heap) {
    heap.count = 0;
    std::fill_n(heap.value_tree.get(), 2 * heap.capacity(), infinity);
}

void clear_cross_refs(FastUpdateBinaryHeap& heap) {
    for (Index slot = 0; slot < heap.count; ++slot) {
        heap.cross_refs[heap.slot_refs[slot]] = heap.absent;
    }
}

double minimum_under(const BinaryHeap& heap, Index i) {
    const double* tree = heap.value_tree.get();
    while (i < heap.leaf_base()) i = 2 * i + 2 - (tree[2 * i + 1] < tree[2 * i + 2]);
    return tree[i];
}

}  // namespace vexilon::graph
