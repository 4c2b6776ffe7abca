// Priority queues of (value, reference) pairs.
#include <cmath>
#include <cstdint>
#include <string>

#include "_host/host.hpp"
#include "_shared/numeric.hpp"
#include "graph/value_tree.hpp"

namespace vexilon::graph {
namespace {

using namespace host;

PyTypeObject* fast_update_type = nullptr;

/// A NaN compares false either way and would lead a pop into an empty slot.
void require_ordered(double value) {
    require(!std::isnan(value), PyExc_ValueError, "cannot push NaN onto a heap");
}

constexpr const char* binary_heap_doc = R"(BinaryHeap(initial_capacity=128)

A priority queue of float values, each with an integer reference.

The values lie in numbered slots, under a tree of their pairwise minima. A push fills the next
slot; a pop moves the value of the last slot into the one that it frees. Of equal values, the one
in the lowest slot is popped first.

Parameters
----------
initial_capacity : int
    The heap starts with room for this many values, rounded up to a power of two. It grows as
    needed, up to 2**30 values, and never shrinks below this.
)";

void allocate(BinaryHeap& heap, const Call& call) {
    allocate_tree(heap, call.integer<Index>("initial_capacity"));
}

void initialise(BinaryHeap& heap, const Call& call) {
    call.integer<Index>("initial_capacity");
    instance_of(heap).attr("reset")();
}

constexpr const char* reset_doc = "reset()\n\nRemove all values.";

/// Serves both classes, so that the base's method leaves no stale references in a derived heap.
void reset(BinaryHeap& heap) {
    if (PyObject_TypeCheck(instance_of(heap).get(), fast_update_type)) {
        clear_cross_refs(static_cast<FastUpdateBinaryHeap&>(heap));
    }
    clear_tree(heap);
}

void push(BinaryHeap& heap, const Call& call) {
    const double value = call.real("value");
    const auto reference = call.integer<Index>("reference");
    require_ordered(value);
    heap.methods->push_fast(heap, value, reference);
}

Ref pop(BinaryHeap& heap) {
    require(heap.count > 0, PyExc_IndexError, "pop from an empty heap");
    const double value = heap.methods->pop_fast(heap);
    return make_tuple({value, heap.popped_ref});
}

Ref min_val(const BinaryHeap& heap) { return minimum_under(heap, 0); }

Ref values(const BinaryHeap& heap) {
    Ref list = make_list();
    for (Index slot = 0; slot < heap.count; ++slot) append(list, heap.value_in(slot));
    return list;
}

Ref references(const BinaryHeap& heap) {
    Ref list = make_list();
    for (Index slot = 0; slot < heap.count; ++slot) append(list, heap.slot_refs[slot]);
    return list;
}

Ref describe(const BinaryHeap& heap) {
    const Ref format = "%g, ";
    std::string text;
    for (int level = 1; level <= heap.levels; ++level) {
        text += "level " + std::to_string(level) + ": ";
        const Index first = (Index{1} << level) - 1;
        for (Index i = first; i <= 2 * first; ++i) {
            const Ref value = minimum_under(heap, i);
            text += Ref::steal(PyUnicode_Format(format.get(), value.get())).str();
        }
        text.back() = '\n';
    }
    return text.c_str();
}

Ref define_binary_heap(const Module& module) {
    return Class<BinaryHeap>("BinaryHeap", binary_heap_doc)
        .subclassable()
        .on_new<allocate>("__new__(initial_capacity=128, *args, **kwargs)")
        .init<initialise>("__init__(initial_capacity=128)",
                          "__init__(initial_capacity=128)\n\nSee class documentation.")
        .def<reset>("reset()", reset_doc)
        .def<push>("push(value, reference=-1)",
                   "push(value, reference=-1)\n\nAdd a value, which must not be NaN.")
        .def<pop>("pop()", "pop()\n\nRemove the least value and return (value, reference).")
        .def<min_val>("min_val()", "min_val()\n\nThe least value; infinity if there is none.")
        .def<values>("values()", "values()\n\nA list of the values, in slot order.")
        .def<references>("references()", "references()\n\nA list of the references, in slot order.")
        .property<&BinaryHeap::count>("count")
        .property<&BinaryHeap::levels>("levels")
        .property<&BinaryHeap::min_levels>("min_levels")
        .str<describe>()
        .publish(&binary_heap_methods)
        .add_to(module);
}

constexpr const char* fast_update_doc =
    R"(FastUpdateBinaryHeap(initial_capacity=128, max_reference=None)

A heap that holds each reference at most once, and can read or change its value in place.

Parameters
----------
initial_capacity : int
    As for `BinaryHeap`.
max_reference : int, optional
    The largest reference, `initial_capacity - 1` by default. The heap keeps a table with one
    entry for each reference from 0 to this.
)";

void allocate_fast_update(FastUpdateBinaryHeap& heap, const Call& call) {
    const Index capacity = call.integer<Index>("initial_capacity");
    allocate_tree(heap, capacity);
    allocate_cross_refs(heap, call["max_reference"].is_none()
                                  ? saturating_add<Index>(capacity, -1)
                                  : call.integer<Index>("max_reference"));
}

void initialise_fast_update(FastUpdateBinaryHeap& heap, const Call& call) {
    call.integer<Index>("initial_capacity");
    traced("BinaryHeap.__init__", [&] { initialise(heap, call); });
}

template <auto Push>
void push_within_range(FastUpdateBinaryHeap& heap, const Call& call) {
    const double value = call.real("value");
    const auto reference = call.integer<std::int32_t>("reference");
    require_ordered(value);
    require((heap.own_methods().*Push)(heap, value, reference) != -1, PyExc_ValueError,
            "reference outside of range [0, max_reference]");
}

void push_or_replace(FastUpdateBinaryHeap& heap, const Call& call) {
    push_within_range<&BinaryHeap::Methods::push_fast>(heap, call);
}

Ref push_if_lower(FastUpdateBinaryHeap& heap, const Call& call) {
    push_within_range<&FastUpdateBinaryHeap::Methods::push_if_lower_fast>(heap, call);
    return heap.pushed;
}

Ref value_of(FastUpdateBinaryHeap& heap, const Call& call) {
    const auto reference = call.integer<std::int32_t>("reference");
    const double value = heap.own_methods().value_of_fast(heap, reference);
    require(!heap.invalid_ref, PyExc_ValueError, "invalid reference");
    return value;
}

Ref cross_references(const FastUpdateBinaryHeap& heap) {
    Ref list = make_list();
    for (Index i = 0; i <= heap.max_reference; ++i) append(list, heap.cross_refs[i]);
    return list;
}

Ref define_fast_update_heap(const Module& module, const Ref& base) {
    return Class<FastUpdateBinaryHeap>("FastUpdateBinaryHeap", fast_update_doc)
        .base(base)
        .subclassable()
        .on_new<allocate_fast_update>("__new__(initial_capacity=128, max_reference=None)")
        .init<initialise_fast_update>(
            "__init__(initial_capacity=128, max_reference=None)",
            "__init__(initial_capacity=128, max_reference=None)\n\nSee class documentation.")
        .def<reset>("reset()", reset_doc)
        .def<push_or_replace>("push(value, reference)",
                              "push(value, reference)\n\nAdd a reference, or replace its value.")
        .def<push_if_lower>("push_if_lower(value, reference)",
                            "push_if_lower(value, reference)\n\n"
                            "Add a reference, or lower its value. Return whether either happened.")
        .def<value_of>("value_of(reference, /)",
                       "value_of(reference)\n\nThe value of a reference that is in the heap.")
        .def<cross_references>("cross_references()",
                               "Get the cross references in the heap as a list.")
        .property<&FastUpdateBinaryHeap::max_reference>("max_reference")
        .publish(&fast_update_methods)
        .add_to(module);
}

}  // namespace

VEXILON_MODULE("vexilon.graph", heap, module) {
    module.set("__doc__", "Priority queues of (value, reference) pairs.");
    const Ref base = define_binary_heap(module);
    fast_update_type = &as_type(define_fast_update_heap(module, base));
}

}  // namespace vexilon::graph
