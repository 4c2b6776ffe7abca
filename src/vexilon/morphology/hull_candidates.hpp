// The pixels of a binary image that can lie on its convex hull.
#pragma once

#include <cstdint>
#include <vector>

#include "_shared/view.hpp"

namespace vexilon::morphology {

/// The first non-zero pixel of each row, then of each column; then the last of each row, then of
/// each column, that has more than one.
std::vector<Pixel> hull_candidates(View<const std::uint8_t, 2> image);

}  // namespace vexilon::morphology
