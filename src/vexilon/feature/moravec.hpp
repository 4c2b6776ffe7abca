// The corner measure of Moravec (1980).
#pragma once

#include "_shared/view.hpp"

namespace vexilon::feature {

/// Writes the least squared difference between a pixel's window and that window moved along both
/// axes at once, by up to its half-width. Pixels within twice that of the border are left alone.
void moravec_response(View<const double, 2> image, Index window_size, View<double, 2> out);

}  // namespace vexilon::feature
