// Phase unwrapping along a line (Itoh, 1982).
#pragma once

#include "_shared/view.hpp"

namespace vexilon::restoration {

/// Counts the jumps between neighbours. `unwrapped` is at least as long as `wrapped`, and may share
/// its memory.
void unwrap_line(View<const double, 1> wrapped, View<double, 1> unwrapped);

}  // namespace vexilon::restoration
