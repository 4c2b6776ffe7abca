// Conversion of single colours between RGB and HSV. The mixture of single and double precision
// decides the bytes that come out.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace vexilon::io {

struct Rgb {
    float r, g, b;
};

/// The hue is in degrees; saturation and value run from 0 to 1.
struct Hsv {
    float h, s, v;
};

/// `condition ? a : b` without a branch. Given branches, the compiler copies the arithmetic that
/// follows into each of them, and a vectorised loop then runs all the copies.
constexpr float pick(bool condition, float a, float b) {
    const auto x = std::bit_cast<std::int32_t>(a), y = std::bit_cast<std::int32_t>(b);
    return std::bit_cast<float>(y ^ ((x ^ y) & -std::int32_t{condition}));
}

/// NaN gives 0, and -0 stays, as it is not below 0.
constexpr float clip(float value, float top) {
    return pick(value >= 0, pick(value < top, value, top), 0);
}

/// Takes channels from 0 to 255, and clips others.
inline Hsv rgb_2_hsv(Rgb colour) {
    const float r = clip(colour.r, 255), g = clip(colour.g, 255), b = clip(colour.b, 255);
    const float higher = pick(r > g, r, g), lower = pick(r > g, g, r);
    const float max = pick(b > higher, b, higher), min = pick(b < lower, b, lower);

    const float difference = pick(r == max, g - b, pick(g == max, b - r, r - g));
    const float base = pick(r == max, 360, pick(g == max, 120, 240));
    const auto hue = static_cast<float>(difference * 60.0 / (max - min) + base);
    return {pick(max > min, hue - pick(hue >= 360, 360, 0), 0), pick(max > 0, 1 - min / max, 0),
            max / 255};
}

/// The same for whole levels from 0 to 255, which need no clipping. The hue is then a ratio of
/// small integers, never so near the midpoint of two floats that rounding first to double, as
/// above, could move it: a single division in single precision gives the same float.
inline Hsv levels_2_hsv(std::int32_t r, std::int32_t g, std::int32_t b) {
    const std::int32_t max = std::max(std::max(r, g), b), min = std::min(std::min(r, g), b);
    const std::int32_t range = max - min;
    const std::int32_t difference = r == max ? g - b : g == max ? b - r : r - g;
    const std::int32_t base = r == max ? 360 : g == max ? 120 : 240;
    const float hue =
        static_cast<float>(difference * 60 + base * range) / static_cast<float>(range);
    return {pick(range > 0, hue - pick(hue >= 360, 360, 0), 0),
            pick(max > 0, 1 - static_cast<float>(min) / static_cast<float>(max), 0),
            static_cast<float>(max * (1.0 / 255))};  // max / 255 for every level
}

/// The remainder of a positive angle in a full turn. Angles that are not finite count as 0.
struct AnyAngle {
    static float reduce(float angle) { return std::isfinite(angle) ? std::fmod(angle, 360.0f) : 0; }
};

/// The same, in a form that vectorises, for angles up to twice the limit. Whole turns may give 360.
struct ModerateAngle {
    static constexpr float limit = 0x1p22f;
    static float reduce(float angle) {
        return angle - static_cast<float>(360 * static_cast<int>(angle * (1.0 / 360)));
    }
};

/// Wraps the hue, clips the rest, and gives channels from 0 to 1.
template <class Angle = AnyAngle>
Rgb hsv_2_rgb(Hsv colour) {
    const float turn = Angle::reduce(std::abs(colour.h));
    // For every angle from 0 to 360, the product gives the same sector and f as the slower
    // quotient.
    const double h = pick(colour.h < 0, 360 - turn, turn) * (1.0 / 60);
    const float s = clip(colour.s, 1), v = clip(colour.v, 1);

    const int sector = static_cast<int>(h);  // 6, with f = 0 and so t = p, is 0 again
    const auto f = static_cast<float>(h - sector);
    const auto p = static_cast<float>((1.0 - s) * v);
    // Odd sectors use q = (1 - s f) v and even ones t = (1 - (1 - f) s) v: one of them is enough.
    const double taken = sector % 2 != 0 ? double{s * f} : (1.0 - f) * s;
    const auto u = static_cast<float>((1.0 - taken) * v);

    const auto before = [&](int other) { return sector < other; };
    return {pick(before(2), pick(before(1), v, u), pick(before(4), p, pick(before(5), u, v))),
            pick(before(3), pick(before(1), u, v), pick(before(4), u, pick(before(6), p, u))),
            pick(before(3), pick(before(2), p, u), pick(before(5), v, pick(before(6), u, p)))};
}

}  // namespace vexilon::io
