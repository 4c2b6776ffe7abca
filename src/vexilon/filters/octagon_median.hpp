// A percentile filter over an octagonal window, at a cost for each pixel that no radius raises.
#pragma once

#include <cstdint>

#include "_shared/view.hpp"

namespace vexilon::filters {

/// Writes the value at `percent` (0 to 100) of the unmasked pixels in each window, or 0 if there
/// are none. The radius is not negative. The three images are not empty and have the same strides;
/// `output` overlaps neither of the others.
///
/// Returns 0, or 1 if it has no memory to work in, in which case nothing is written.
int c_median_filter(Index rows, Index columns, Index row_stride, Index column_stride, Index radius,
                    Index percent, const std::uint8_t* data, const std::uint8_t* mask,
                    std::uint8_t* output);

}  // namespace vexilon::filters
