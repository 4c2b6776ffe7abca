// Resampling of an image through a projective transformation.
#pragma once

#include <array>

#include "_shared/interpolation.hpp"
#include "_shared/view.hpp"

namespace vexilon::transform {

/// A 3 x 3 matrix, row by row, that takes (column, row, 1) of the output into the input.
using Homography = std::array<double, 9>;

inline constexpr int max_warp_order = 3;

/// Fills `out` with samples of `image`, interpolated at an `order` from 0 to max_warp_order.
void warp(const ExtendedImage& image, const Homography& matrix, int order, View<double, 2> out);

}  // namespace vexilon::transform
