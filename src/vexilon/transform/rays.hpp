// Parallel rays through an image, for the simultaneous algebraic reconstruction technique
// (Andersen and Kak, 1984).
//
// Rays count only within the circle about (rows / 2, rows / 2) of radius rows / 2 - 1. Angles are
// in degrees: at 0, the ray at position p runs down column p.
#pragma once

#include "_shared/view.hpp"

namespace vexilon::transform {

struct RaySum {
    double projected_value = 0;
    double norm_of_weights = 0;  // the sum of their squares
};

RaySum ray_sum(StridedView<const double, 2> image, double theta, double position);

/// Spreads over `update` what the ray's sum lacks of `projected_value`, tapered toward the ends of
/// the ray, and returns that deviation for each unit of the norm.
double ray_update(StridedView<const double, 2> image, StridedView<double, 2> update, double theta,
                  double position, double projected_value);

/// ray_update for each value of a projection, the i-th at the position i + `shift`.
void projection_update(StridedView<const double, 2> image, StridedView<double, 2> update,
                       double theta, StridedView<const double, 1> projection, double shift);

}  // namespace vexilon::transform
