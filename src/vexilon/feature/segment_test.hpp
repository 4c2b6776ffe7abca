// The FAST corner test (Rosten and Drummond, 2006).
#pragma once

#include <cstdint>

#include "_shared/view.hpp"

namespace vexilon::feature {

/// A corner has `n` contiguous pixels on its circle that are all brighter, or all darker, by more
/// than `threshold`; an `n` above 16 asks for the whole circle. Its response is the sum of the
/// absolute differences to the circle. Other pixels of `response` are left alone.
void fast_response(View<const double, 2> image, std::uint8_t n, double threshold,
                   View<double, 2> response);

}  // namespace vexilon::feature
