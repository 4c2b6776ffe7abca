#include "transform/rays.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "_shared/numeric.hpp"

namespace vexilon::transform {
namespace {

using std::numbers::pi;

/// Leaves a Hamming window in `taper`. Neighbouring rays often have the same length and share it.
void fit_taper(std::vector<double>& taper, Index samples) {
    if (std::ssize(taper) == samples) return;
    taper.resize(samples);
    const auto period = static_cast<double>(samples - 2);
    for (Index k = 0; k < samples; ++k) {
        taper[k] = 0.53836 - 0.46164 * std::cos(static_cast<double>(k) * (2 * pi) / period);
    }
}

}  // namespace

void check_rays(const Shape<2>& image, double theta, double position) {
    if (image[1] < image[0] / 2 * 2)
        throw std::invalid_argument("the image is too narrow for its ray circle");
    if (!std::isfinite(theta)) throw std::invalid_argument("theta must be finite");
    if (std::isnan(position)) throw std::invalid_argument("the position of a ray must not be NaN");
}

void check_update(const Shape<2>& image, const Shape<2>& update) {
    if (update[0] < image[0] || update[1] < image[1]) {
        throw std::invalid_argument("image_update must be at least as large as image");
    }
}

Ray::Ray(const Shape<2>& image, double theta, double position) : image_(image) {
    const Index centre = image[0] / 2;
    centre_ = static_cast<double>(centre);
    const double radius = centre_ - 1, t = position - centre_;
    if (radius <= 0 || t * t >= radius * radius) return;

    const double s0 = std::sqrt(radius * radius - t * t);
    intervals_ = 2 * static_cast<Index>(std::ceil(2 * s0));
    ds_ = 2 * s0 / static_cast<double>(intervals_);
    const double angle = theta / 180 * pi, sin = std::sin(angle), cos = std::cos(angle);
    x0_ = s0 * cos - t * sin;
    y0_ = s0 * sin + t * cos;
    dx_ = -ds_ * cos;
    dy_ = -ds_ * sin;
}

template <class Visit>
void Ray::walk(Visit visit) const {
    for (Index k = 0; k < sample_count(); ++k) {
        const double x = x0_ + static_cast<double>(k) * dx_ + centre_;
        const double y = y0_ + static_cast<double>(k) * dy_ + centre_;
        const auto i = static_cast<Index>(x), j = static_cast<Index>(y);  // both are positive
        const double di = x - static_cast<double>(i), dj = y - static_cast<double>(j);
        const bool top = i > 0, bottom = i < image_[0] - 1, left = j > 0, right = j < image_[1] - 1;
        if (top && left) visit(k, i, j, 1 - di, 1 - dj);
        if (top && right) visit(k, i, j + 1, 1 - di, dj);
        if (bottom && left) visit(k, i + 1, j, di, 1 - dj);
        if (bottom && right) visit(k, i + 1, j + 1, di, dj);
    }
}

// The walks work on a copy, which no store to the image can alias.

VEXILON_HOT RaySum Ray::sum(StridedView<const double, 2> image) const noexcept {
    const Ray ray = *this;
    RaySum sum;
    ray.walk([&](Index, Index row, Index col, double row_factor, double col_factor) {
        const double weight = row_factor * col_factor * ray.ds_;
        sum.projected_value += weight * image(row, col);
        sum.norm_of_weights += weight * weight;
    });
    return sum;
}

void Ray::spread(double deviation, StridedView<double, 2> update,
                 std::vector<double>& taper) const {
    fit_taper(taper, sample_count());
    spread_tapered(deviation, taper.data(), update);
}

VEXILON_HOT void Ray::spread_tapered(double deviation, const double* taper,
                                     StridedView<double, 2> update) const noexcept {
    const Ray ray = *this;
    ray.walk([&](Index k, Index row, Index col, double row_factor, double col_factor) {
        update(row, col) += taper[k] * (row_factor * deviation * col_factor * ray.ds_);
    });
}

RaySum ray_sum(StridedView<const double, 2> image, double theta, double position) {
    check_rays(image.shape(), theta, position);
    return Ray(image.shape(), theta, position).sum(image);
}

}  // namespace vexilon::transform
