// What the module `_union_label` publishes to other modules.
#pragma once

#include "_host/entry_point.hpp"
#include "_shared/view.hpp"
#include "measure/forest.hpp"

namespace vexilon::union_label {

inline constexpr const char* module_name = "vexilon.measure._union_label";

inline constexpr host::EntryPoint<decltype(measure::find_root<Index>)> find_root{
    module_name, "find_root", "Py_ssize_t (Py_ssize_t *, Py_ssize_t)"};

inline constexpr host::EntryPoint<decltype(measure::set_root<Index>)> set_root{
    module_name, "set_root", "void (Py_ssize_t *, Py_ssize_t, Py_ssize_t)"};

inline constexpr host::EntryPoint<decltype(measure::join_trees<Index>)> join_trees{
    module_name, "join_trees", "void (Py_ssize_t *, Py_ssize_t, Py_ssize_t)"};

}  // namespace vexilon::union_label
