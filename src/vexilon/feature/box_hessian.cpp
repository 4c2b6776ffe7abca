#include "feature/box_hessian.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "_shared/grid.hpp"
#include "_shared/numeric.hpp"

namespace vexilon::feature {
namespace {

/// Larger boxes are clipped to the same sums, and these cannot overflow a coordinate.
constexpr double max_size = 0x1p62;

/// One axis of a box: the coordinate before it, relative to the pixel, and its extent.
struct Span {
    Index offset, extent;

    /// The two coordinates to read. A box that begins outside is moved in, not shortened.
    std::array<Index, 2> clipped(Index position, Index last) const {
        const Index near = std::clamp<Index>(position + offset, 0, last);
        return {near, std::clamp<Index>(near + extent, 0, last)};
    }
};

struct Box {
    Span rows, cols;
};

enum BoxName : std::uint8_t { tl, br, bl, tr, mid_xx, side_xx, mid_yy, side_yy, box_count };
using Boxes = std::array<Box, box_count>;

constexpr Boxes boxes_of(Index size) {
    const Index s3 = size / 3, s2 = (size - 1) / 2;
    const Span before{-s3, s3}, after{1, s3};
    const Span across{1 - s3, 2 * s3 - 1}, mid{-s2, size}, side{-(size / 6), s3};
    return {{{before, before},
             {after, after},
             {after, before},
             {before, after},
             {across, mid},
             {across, side},
             {mid, across},
             {side, across}}};
}

/// The sums of one box for all pixels of row `r`. Negative ones count as 0.
void sum_boxes(View<const double, 2> integral, const Box& box, Index r, double* __restrict sums) {
    const auto [height, width] = integral.shape();
    const auto rows = box.rows.clipped(r, height - 1);
    const double *upper = &integral(rows[0], 0), *lower = &integral(rows[1], 0);
    const auto sum = [&](const std::array<Index, 2>& cols) {
        const double s = upper[cols[0]] + lower[cols[1]] - upper[cols[1]] - lower[cols[0]];
        return s < 0 ? 0 : s;
    };

    // Between these columns nothing is clipped, and the loop vectorises.
    const Index near = box.cols.offset, far = near + box.cols.extent;
    const Index begin = std::clamp<Index>(-std::min(near, far), 0, width);
    const Index end = std::clamp(width - std::max(near, far), begin, width);
    for (Index c = 0; c < begin; ++c) sums[c] = sum(box.cols.clipped(c, width - 1));
    for (Index c = begin; c < end; ++c) sums[c] = sum({c + near, c + far});
    for (Index c = end; c < width; ++c) sums[c] = sum(box.cols.clipped(c, width - 1));
}

VEXILON_HOT void fill_row(View<const double, 2> integral, const Boxes& boxes, double w_i, Index r,
                          View<double, 2> sums, double* __restrict out) noexcept {
    for (Index k = 0; k < box_count; ++k) sum_boxes(integral, boxes[k], r, &sums(k, 0));

    const auto derivative = [&](double difference) {
        return static_cast<float>(-static_cast<float>(difference) * w_i);
    };
    for (Index c = 0; c < integral.extent(1); ++c) {
        const auto sum = [&](Index box) { return sums(box, c); };
        const float dxy = derivative(sum(bl) + sum(tr) - sum(tl) - sum(br));
        const float dxx = derivative(sum(mid_xx) - 3 * sum(side_xx));
        const float dyy = derivative(sum(mid_yy) - 3 * sum(side_yy));
        out[c] = dxx * dyy - 0.81 * (dxy * dxy);
    }
}

}  // namespace

void hessian_determinant(View<const double, 2> integral, double sigma, View<double, 2> out) {
    if (!std::isfinite(sigma)) throw std::invalid_argument("sigma must be finite");
    if (integral.empty()) return;

    const double size = std::trunc(3 * sigma);
    const Boxes boxes = boxes_of(static_cast<Index>(std::clamp(size, -max_size, max_size)));
    const auto sums = Grid<double, 2>::uninitialised({box_count, integral.extent(1)});
    for (Index r = 0; r < integral.extent(0); ++r) {
        fill_row(integral, boxes, 1 / size / size, r, sums, &out(r, 0));
    }
}

}  // namespace vexilon::feature
