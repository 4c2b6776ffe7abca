// The object that a function returns in place of a NumPy array, or of a region of one.
#pragma once

#include "_host/ref.hpp"

namespace vexilon::host {

/// Exposes `array[region]` through the buffer protocol, and `array` as its `base`.
Ref memory_view(const Ref& array, const Ref& region = Ref::borrow(Py_Ellipsis));

}  // namespace vexilon::host
