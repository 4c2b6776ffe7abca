// Total-variation denoising by split Bregman iterations (Goldstein and Osher, 2009).
#pragma once

#include "_shared/view.hpp"

namespace vexilon::restoration {

struct BregmanOptions {
    double weight;  // of the image against its smoothness
    int max_iter;
    double eps;  // sweeps stop once their root-mean-square change is not above this
    bool isotropic;
};

/// Improves the estimate `u` of a (row, column, channel) image in place. `u` has a border of one
/// pixel, which stays as it is.
void minimise_total_variation(View<const double, 3> image, const BregmanOptions& options,
                              View<double, 3> u);

}  // namespace vexilon::restoration
