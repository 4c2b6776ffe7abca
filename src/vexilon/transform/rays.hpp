// Parallel rays through an image, for the simultaneous algebraic reconstruction technique
// (Andersen and Kak, 1984).
//
// Rays count only within the circle about (rows / 2, rows / 2) of radius rows / 2 - 1. Angles are
// in degrees: at 0, the ray at position p runs down column p.
#pragma once

#include <vector>

#include "_shared/view.hpp"

namespace vexilon::transform {

struct RaySum {
    double projected_value = 0;
    double norm_of_weights = 0;  // the sum of their squares
};

/// Refuses an image too narrow for its ray circle, a non-finite angle and a NaN position.
void check_rays(const Shape<2>& image, double theta, double position);

/// Refuses an `update` smaller than the image.
void check_update(const Shape<2>& image, const Shape<2>& update);

/// The samples of a ray whose geometry passed check_rays: both ends of its chord, and others at
/// most half a pixel apart. Its two walks are apart, so that a caller can do other work between.
class Ray {
public:
    Ray(const Shape<2>& image, double theta, double position);

    RaySum sum(StridedView<const double, 2> image) const noexcept;

    /// Spreads `deviation` over `update` along the ray, tapered toward its ends. `taper` is
    /// scratch, which neighbouring rays of the same length share.
    void spread(double deviation, StridedView<double, 2> update, std::vector<double>& taper) const;

private:
    Index sample_count() const { return intervals_ > 0 ? intervals_ + 1 : 0; }

    /// Calls `visit(k, row, col, row_factor, col_factor)` for the pixels around each sample k.
    template <class Visit>
    void walk(Visit visit) const;

    void spread_tapered(double deviation, const double* taper,
                        StridedView<double, 2> update) const noexcept;

    Shape<2> image_;
    Index intervals_ = 0;
    double centre_ = 0, ds_ = 0, x0_ = 0, y0_ = 0, dx_ = 0, dy_ = 0;
};

/// What the sum lacks of `projected_value`, for each unit of the norm.
constexpr double deviation(const RaySum& sum, double projected_value) {
    return sum.norm_of_weights > 0 ? -(sum.projected_value - projected_value) / sum.norm_of_weights
                                   : 0;
}

RaySum ray_sum(StridedView<const double, 2> image, double theta, double position);

}  // namespace vexilon::transform
