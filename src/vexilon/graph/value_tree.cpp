#include "graph/value_tree.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <new>

#include "_shared/numeric.hpp"

namespace vexilon::graph {
namespace {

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

double value_of(FastUpdateBinaryHeap& heap, Index reference) {
    heap.invalid_ref = !heap.accepts(reference) || heap.cross_refs[reference] == heap.absent;
    return heap.invalid_ref ? infinity : heap.value_in(heap.cross_refs[reference]);
}

using namespace steps;

/// The methods of the classes published here dispatch, for those of other modules.
constexpr Calls table = Calls::through_table;

}  // namespace

const BinaryHeap::Methods binary_heap_methods{
    add_or_remove_level, update, update_one, remove<table>, push<table>, pop<table>,
};

const FastUpdateBinaryHeap::Methods fast_update_methods{
    {add_or_remove_level, update, update_one, remove_tracked<table>, push_tracked<table>,
     pop<table>},
    value_of,
    push_if_lower<table>,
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
