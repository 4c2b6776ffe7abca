// The determinant of the Hessian, approximated with box filters (Bay et al., 2006).
#pragma once

#include "_shared/view.hpp"

namespace vexilon::feature {

/// Fills `out`, which has the shape of the integral image, with the determinant at scale `sigma`.
/// Boxes are clipped to the image.
void hessian_determinant(View<const double, 2> integral, double sigma, View<double, 2> out);

}  // namespace vexilon::feature
