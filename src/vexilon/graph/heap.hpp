// What the module `heap` offers to other modules.
#pragma once

#include "_host/host.hpp"
#include "graph/value_tree.hpp"

namespace vexilon::graph {

/// Checks that both heap classes have the records of this build and their tables.
/// Returns the class `FastUpdateBinaryHeap`.
inline host::Ref import_heap_classes() {
    const auto checked_class = [](const char* name, Index size) {
        host::Ref type = host::import_class("vexilon.graph.heap", name, size);
        host::published_method_table(type);
        return type;
    };
    checked_class("BinaryHeap", host::instance_size<BinaryHeap>);
    return checked_class("FastUpdateBinaryHeap", host::instance_size<FastUpdateBinaryHeap>);
}

}  // namespace vexilon::graph
