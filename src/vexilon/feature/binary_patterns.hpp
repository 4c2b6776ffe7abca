// Local binary patterns (Ojala, Pietikäinen and Mäenpää, 2002) and their multi-block form
// (Zhang et al., 2007).
#pragma once

#include <cstdint>

#include "_shared/integral_image.hpp"
#include "_shared/view.hpp"

namespace vexilon::feature {

/// How the samples around a pixel become a number. Any other letter acts as `weighted`.
enum class Method : std::uint8_t {
    weighted = 'D',
    least_rotation = 'R',
    uniform = 'U',
    oriented_uniform = 'N',
    variance = 'V',
};

/// Codes with a bit for each point are 32-bit signed integers. The others take any number.
constexpr bool has_a_bit_for_each_point(Method method) {
    return method != Method::uniform && method != Method::oriented_uniform &&
           method != Method::variance;
}

inline constexpr int max_bits = 31;

/// The offsets of the sampling points from a pixel: equally many, and at most max_bits for the
/// methods with a bit for each.
struct Circle {
    View<const double, 1> rp, cp;
};

/// Fills `output`, which has the shape of `image`. Samples beyond the image are 0.
void local_binary_pattern(View<const double, 2> image, const Circle& circle, Method method,
                          View<double, 2> output);

/// The code of the 3 x 3 rectangles, of `height` x `width` each, that begin at `corner`.
int multiblock_lbp(decltype(integrate)& rectangle_sum, View<const float, 2> integral, Pixel corner,
                   Index height, Index width);

}  // namespace vexilon::feature
