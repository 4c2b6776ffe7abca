// The centre-surround difference of boxes (Agrawal, Konolige and Blas, 2008).
#pragma once

#include "_shared/view.hpp"

namespace vexilon::feature {

struct BoxWeights {
    double inner, outer;
};

/// Writes the weighted sum of the ring between the squares of half-widths `n` and `2 * n`, less
/// that of the inner square. Pixels whose outer square leaves the image are left alone.
void difference_of_boxes(View<const double, 2> integral, Index n, BoxWeights weights,
                         View<double, 2> filtered);

}  // namespace vexilon::feature
