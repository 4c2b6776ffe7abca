// Sums over rectangles, read from an integral image (Crow, 1984).
#pragma once

#include "_shared/view.hpp"

namespace vexilon {

/// The sum over a rectangle, all four bounds included, that lies inside the image.
inline float integrate(View<const float, 2> integral, Index top, Index left, Index bottom,
                       Index right) {
    // In double precision, or the first addition could round a sum that single precision holds.
    const auto at = [&](Index r, Index c) -> double { return r < 0 || c < 0 ? 0 : integral(r, c); };
    return static_cast<float>(at(bottom, right) + at(top - 1, left - 1) - at(bottom, left - 1) -
                              at(top - 1, right));
}

}  // namespace vexilon
