// What the module `transform` publishes to other modules.
#pragma once

#include "_host/entry_point.hpp"
#include "_shared/integral_image.hpp"

namespace vexilon::shared_transform {

inline constexpr host::EntryPoint<decltype(vexilon::integrate)> integrate{
    "vexilon._shared.transform", "integrate",
    "float (View<const float, 2>, Py_ssize_t, Py_ssize_t, Py_ssize_t, Py_ssize_t)"};

}  // namespace vexilon::shared_transform
