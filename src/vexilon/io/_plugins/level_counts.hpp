// Histograms of an 8-bit RGB image, for display.
#pragma once

#include <array>
#include <cstdint>

#include "_shared/view.hpp"

namespace vexilon::io {

using LevelCounts = std::array<std::uint32_t, 256>;

/// How often each level occurs in the first three channels, and as the greatest of the three.
std::array<LevelCounts, 4> count_levels(StridedView<const std::uint8_t, 3> image);

/// Adds the counts to one or more `bins` of equal width from 0 to 255.
void fold_into_bins(const LevelCounts& counts, View<std::int32_t, 1> bins);

}  // namespace vexilon::io
