// The Hough transform for circles of one radius.
#pragma once

#include <span>
#include <vector>

#include "_shared/view.hpp"

namespace vexilon::transform {

/// Adds `weight` to the cell at each offset of `outline` from each pixel. `accumulator` holds
/// zeros and has a `margin` of cells around the image; votes beyond that are dropped.
void vote_for_centres(std::span<const Pixel> pixels, std::vector<Pixel> outline, double weight,
                      Index margin, View<double, 2> accumulator);

}  // namespace vexilon::transform
