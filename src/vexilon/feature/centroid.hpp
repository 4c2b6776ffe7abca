// The orientation of corners by their intensity centroid (Rosin, 1999).
#pragma once

#include <cstdint>

#include "_shared/view.hpp"

namespace vexilon::feature {

/// Writes, for each row of `corners`, the direction to the centroid of what `mask` covers.
/// `padded` is the image with half of the mask's extents added on every side.
void centroid_orientations(StridedView<const double, 2> padded, StridedView<const Index, 2> corners,
                           View<const std::uint8_t, 2> mask, View<double, 1> orientations);

}  // namespace vexilon::feature
