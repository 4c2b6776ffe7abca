#include "transform/warp.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "_shared/numeric.hpp"

namespace vexilon::transform {
namespace {

/// Pixels of a row are handled in runs of this length, most of which miss the border entirely.
constexpr int run_length = 32;

/// Tiles keep the pixels that a rotated row reads in the cache for the rows below it.
constexpr Index tile_rows = 32;
constexpr Index tile_cols = Index{4} * run_length;

/// An image for positions whose neighbours all lie inside it. Those positions are positive and
/// small, so rounding is a 32-bit truncation, which vectorises.
struct Interior {
    const double* pixels;
    std::int32_t cols;

    double operator()(std::int32_t r, std::int32_t c) const { return pixels[r * cols + c]; }

    static std::int32_t round(double v) { return floor(v + 0.5); }
    static std::int32_t floor(double v) { return static_cast<std::int32_t>(v); }
    static std::int32_t ceil(double v) { return floor(std::ceil(v)); }
};

/// An image for positions whose neighbours all lie outside it, in Mode::constant. The weighted sum
/// of equal values may still differ from them in the last bit, so it has to be formed.
struct Exterior {
    double cval;

    double operator()(double /*r*/, double /*c*/) const { return cval; }

    static double round(double v) { return std::trunc(v > 0 ? v + 0.5 : v - 0.5); }
    static double floor(double v) { return std::floor(v); }
    static double ceil(double v) { return std::ceil(v); }
};

/// The positions in the input of a run of output pixels.
struct Run {
    std::array<double, run_length> r, c;

    Run(const Homography& m, Index row, Index first_col) {
        const auto y = static_cast<double>(row);
        for (int i = 0; i < run_length; ++i) {
            const double x = static_cast<double>(first_col) + i;
            const double z = m[6] * x + m[7] * y + m[8];
            c[i] = (m[0] * x + m[1] * y + m[2]) / z;
            r[i] = (m[3] * x + m[4] * y + m[5]) / z;
        }
    }

    /// How many positions lie strictly between the bounds.
    int count_within(double top, double bottom, double left, double right) const {
        std::int64_t count = 0;
        for (int i = 0; i < run_length; ++i) {
            count += (r[i] > top) & (r[i] < bottom) & (c[i] > left) & (c[i] < right);
        }
        return static_cast<int>(count);
    }

    template <int Order, class Image>
    void sample(const Image image, double* __restrict out) const {
        for (int i = 0; i < run_length; ++i) out[i] = interpolate<Order>(image, r[i], c[i]);
    }
};

template <int Order>
void warp_run(const ExtendedImage& image, const Run& run, View<double, 1> out) {
    constexpr double reach = Order < 2 ? 0 : 1;
    constexpr double margin = 3;
    constexpr double far = 0x1p31;
    const auto rows = static_cast<double>(image.rows), cols = static_cast<double>(image.cols);

    if (out.size() == run_length && rows * cols < far) {
        if (run.count_within(reach, rows - 1 - reach, reach, cols - 1 - reach) == run_length) {
            return run.sample<Order>(Interior{image.pixels, static_cast<std::int32_t>(image.cols)},
                                     out.data());
        }
        if (image.mode == Mode::constant && rows * cols > 0 &&
            run.count_within(-margin, rows + margin, -margin, cols + margin) == 0 &&
            run.count_within(-far, far, -far, far) == run_length) {
            return run.sample<Order>(Exterior{image.cval}, out.data());
        }
    }
    for (int i = 0; i < out.size(); ++i) out[i] = image.sample<Order>(run.r[i], run.c[i]);
}

template <int Order>
VEXILON_HOT void warp_tiles(const ExtendedImage image, const Homography matrix,
                            View<double, 2> out) noexcept {
    const auto [rows, cols] = out.shape();
    for (Index top = 0; top < rows; top += tile_rows) {
        for (Index left = 0; left < cols; left += tile_cols) {
            for (Index row = top; row < std::min(top + tile_rows, rows); ++row) {
                for (Index col = left; col < std::min(left + tile_cols, cols); col += run_length) {
                    const Index length = std::min<Index>(run_length, cols - col);
                    warp_run<Order>(image, Run(matrix, row, col), {&out(row, col), {length}});
                }
            }
        }
    }
}

}  // namespace

void warp(const ExtendedImage& image, const Homography& matrix, int order, View<double, 2> out) {
    if (out.empty()) return;
    switch (order) {
    case 0:
        return warp_tiles<0>(image, matrix, out);
    case 1:
        return warp_tiles<1>(image, matrix, out);
    case 2:
        return warp_tiles<2>(image, matrix, out);
    default:
        return warp_tiles<3>(image, matrix, out);
    }
}

}  // namespace vexilon::transform
