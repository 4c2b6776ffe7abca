// The one definition of how an image is sampled between and beyond its pixels.
// Nothing here allocates, fails or reads outside the image.
#pragma once

#include <algorithm>
#include <cmath>

#include "_shared/mode.hpp"
#include "_shared/numeric.hpp"
#include "_shared/view.hpp"

namespace vexilon {

/// Whether coord_map needs an axis with at least one element.
constexpr bool is_periodic(Mode mode) {
    return mode == Mode::wrap || mode == Mode::symmetric || mode == Mode::reflect;
}

/// Maps `coord` into an axis of `dim` elements; Mode::constant leaves it as it is.
constexpr Index coord_map(Index dim, Index coord, Mode mode) {
    if (coord >= 0 && coord < dim) return coord;

    const Index last = saturating_add(dim, Index{-1});
    // Coordinates below the axis are taken as ~coord, which unlike -coord cannot overflow.
    const Index beyond = coord < 0 ? ~coord : coord;
    switch (mode) {
    case Mode::edge:
        return coord < 0 ? 0 : last;
    case Mode::wrap:
        return coord < 0 ? last - beyond % dim : beyond % dim;
    case Mode::symmetric:
        return (beyond / dim) % 2 != 0 ? last - beyond % dim : beyond % dim;
    case Mode::reflect: {
        if (last == 0) return 0;
        const Index offset = beyond % last + (coord < 0 ? 1 : 0);
        return (beyond / last) % 2 != 0 ? last - offset : offset;
    }
    default:
        return coord;
    }
}

inline double pixel_value_3d(const double* image, Index rows, Index cols, Index dims, Index r,
                             Index c, Index d, Mode mode, double cval) {
    if (r < 0 || r >= rows || c < 0 || c >= cols) {
        if (mode == Mode::constant || rows == 0 || cols == 0) return cval;
        r = coord_map(rows, r, mode);
        c = coord_map(cols, c, mode);
    }
    return image[(r * cols + c) * dims + d];
}

inline double pixel_value_2d(const double* image, Index rows, Index cols, Index r, Index c,
                             Mode mode, double cval) {
    return pixel_value_3d(image, rows, cols, 1, r, c, 0, mode, cval);
}

/// The parabola through (0, f0), (1, f1) and (2, f2).
constexpr double quadratic_1d(double x, double f0, double f1, double f2) {
    return (x - 1) * (x - 2) * f0 / 2 - x * (x - 2) * f1 + x * (x - 1) * f2 / 2;
}

/// The Catmull-Rom cubic from (0, f1) to (1, f2).
constexpr double cubic_1d(double x, double f0, double f1, double f2, double f3) {
    return f1 + 0.5 * x *
                    (f2 - f0 + x * (2 * f0 - 5 * f1 + 4 * f2 - f3 + x * (3 * (f1 - f2) + f3 - f0)));
}

/// Interpolates with a polynomial of degree `Order` along each axis.
///
/// `image` rounds positions to its integer coordinates and fetches pixels. That lets a caller who
/// knows more than ExtendedImage does (say, that no position is near the border) run the same
/// arithmetic without the tests.
template <int Order, class Image>
double interpolate(const Image& image, double r, double c) {
    if constexpr (Order == 0) {
        return image(Image::round(r), Image::round(c));
    } else if constexpr (Order == 1) {
        // ceil, not floor + 1: on a pixel centre, a NaN next door must not leak in with weight 0.
        const auto top = Image::floor(r), bottom = Image::ceil(r);
        const auto left = Image::floor(c), right = Image::ceil(c);
        const double dr = r - static_cast<double>(top), dc = c - static_cast<double>(left);
        const auto row = [&](auto i) { return (1 - dc) * image(i, left) + dc * image(i, right); };
        return (1 - dr) * row(top) + dr * row(bottom);
    } else if constexpr (Order == 2) {
        const auto r0 = Image::round(r) - 1, c0 = Image::round(c) - 1;
        const double xr = r - static_cast<double>(r0), xc = c - static_cast<double>(c0);
        const auto row = [&](auto i) {
            return quadratic_1d(xc, image(i, c0), image(i, c0 + 1), image(i, c0 + 2));
        };
        return quadratic_1d(xr, row(r0), row(r0 + 1), row(r0 + 2));
    } else {
        static_assert(Order == 3);
        const auto r1 = Image::floor(r), c1 = Image::floor(c);
        const double xr = r - static_cast<double>(r1), xc = c - static_cast<double>(c1);
        const auto row = [&](auto i) {
            return cubic_1d(xc, image(i, c1 - 1), image(i, c1), image(i, c1 + 1), image(i, c1 + 2));
        };
        return cubic_1d(xr, row(r1 - 1), row(r1), row(r1 + 1), row(r1 + 2));
    }
}

/// An image continued over the whole plane by a boundary mode.
struct ExtendedImage {
    const double* pixels;
    Index rows, cols;
    Mode mode;
    double cval;

    /// Positions that have no integer coordinates, and empty images, give `cval`.
    template <int Order>
    double sample(double r, double c) const {
        constexpr double limit = 0x1p63;
        const bool defined = std::abs(r) < limit && std::abs(c) < limit && rows > 0 && cols > 0;
        return defined ? interpolate<Order>(*this, r, c) : cval;
    }

    double operator()(Index r, Index c) const {
        return pixel_value_2d(pixels, rows, cols, r, c, mode, cval);
    }

    static Index round(double v) { return half_away_int(v); }
    static Index floor(double v) { return static_cast<Index>(std::floor(v)); }
    static Index ceil(double v) { return static_cast<Index>(std::ceil(v)); }
};

/// The signature that the four sampling kernels share.
template <int Order>
double sampling_kernel(const double* image, Index rows, Index cols, double r, double c, Mode mode,
                       double cval) {
    return ExtendedImage{image, rows, cols, mode, cval}.sample<Order>(r, c);
}

inline constexpr auto nearest_neighbour_interpolation = sampling_kernel<0>;
inline constexpr auto bilinear_interpolation = sampling_kernel<1>;
inline constexpr auto biquadratic_interpolation = sampling_kernel<2>;
inline constexpr auto bicubic_interpolation = sampling_kernel<3>;

}  // namespace vexilon
