// The Hough transform for ellipses: every pair of pixels is tried as a major axis, and the others
// vote for the minor one (Xie and Ji, "A new efficient ellipse detection method", 2002).
#pragma once

#include <span>
#include <vector>

#include "_shared/view.hpp"

namespace vexilon::transform {

struct EllipseCriteria {
    int threshold;      // the votes that an ellipse must exceed
    int min_size;       // what a major axis, and a voter's distance from the centre, must exceed
    int max_b_squared;  // the greatest squared semi-minor axis
    double bin_size;    // of the histogram of those squares
};

struct Ellipse {
    Index votes;
    double yc, xc, a, b, orientation;
};

/// One ellipse for each pair that qualifies, so the same one may be found several times.
std::vector<Ellipse> find_ellipses(std::span<const Pixel> pixels, const EllipseCriteria& criteria);

}  // namespace vexilon::transform
