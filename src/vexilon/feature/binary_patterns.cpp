#include "feature/binary_patterns.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "_shared/interpolation.hpp"
#include "_shared/numeric.hpp"

namespace vexilon::feature {
namespace {

/// A row is coded in runs of this length, one point at a time, so that the loops vectorise.
constexpr int run_length = 256;

/// The outer rectangles, clockwise from the top left and from the highest bit of the code down.
constexpr std::array<Index, 8> mlbp_r_offsets{-1, -1, -1, 0, 1, 1, 1, 0};
constexpr std::array<Index, 8> mlbp_c_offsets{-1, 0, 1, 1, 1, 0, -1, -1};

/// By the difference, which for equal infinities is NaN.
constexpr bool is_set(double sample, double centre) { return sample - centre >= 0; }

// A coder takes in the samples of one pixel in order, and then gives its code.

struct Bits {
    std::uint32_t bits = 0;

    void add(int point, double sample, double centre) {
        bits |= static_cast<std::uint32_t>(is_set(sample, centre)) << point;
    }
};

struct Weighted : Bits {
    double code(int /*points*/) const { return bits; }
};

struct LeastRotation : Bits {
    double code(int points) const {
        std::uint32_t least = bits, rotated = bits;
        for (int k = 1; k < points; ++k) {
            rotated = rotated >> 1 | (rotated & 1) << (points - 1);
            least = std::min(least, rotated);
        }
        return least;
    }
};

/// A pattern is uniform if its ones form a single arc.
struct Arcs {
    int ones = 0, changes = 0, previous = 0;
    int arc_start = 0;

    void add(int point, double sample, double centre) {
        const int bit = is_set(sample, centre);
        ones += bit;
        changes += point > 0 ? bit ^ previous : 0;
        arc_start = bit > previous ? point : arc_start;
        previous = bit;
    }
};

struct Uniform : Arcs {
    double code(int points) const { return changes <= 2 ? ones : points + 1; }
};

struct OrientedUniform : Arcs {
    double code(int points) const {
        const double p = points;
        if (changes > 2) return p * (p - 1) + 2;
        if (ones == 0) return 0;
        const int rot_index = arc_start == 0 ? 0 : points - arc_start;
        return 1 + (ones - 1) * p + rot_index;
    }
};

struct Variance {
    double sum = 0, squares = 0;

    void add(int /*point*/, double sample, double /*centre*/) {
        sum += sample;
        squares += sample * sample;
    }

    double code(int points) const {
        const double variance = (squares - sum * sum / points) / points;
        return variance != 0 ? variance : std::numeric_limits<double>::quiet_NaN();
    }
};

/// Samples row `r` at the columns from `first` on, each moved by `shift`.
void sample_run(View<const double, 2> image, double r, Index first, double shift, int length,
                double* __restrict samples) {
    const auto [rows, cols] = image.shape();
    const auto column = [&](int i) { return static_cast<double>(first) + i + shift; };

    // Where all four neighbours are inside, those of consecutive samples are consecutive pixels.
    int begin = 0, end = 0;
    if (r >= 0 && r <= static_cast<double>(rows - 1) &&
        std::abs(shift) < static_cast<double>(cols)) {
        const Index left = first + ExtendedImage::floor(shift);
        const Index right = first + ExtendedImage::ceil(shift);
        begin = static_cast<int>(std::clamp<Index>(-left, 0, length));
        end = static_cast<int>(std::clamp<Index>(cols - right, begin, length));

        const auto top = image[ExtendedImage::floor(r)], bottom = image[ExtendedImage::ceil(r)];
        const double dr = r - std::floor(r);
        for (int i = begin; i < end; ++i) {
            const double dc = column(i) - std::floor(column(i));
            samples[i] = (1 - dr) * ((1 - dc) * top[left + i] + dc * top[right + i]) +
                         dr * ((1 - dc) * bottom[left + i] + dc * bottom[right + i]);
        }
    }

    const ExtendedImage extended{image.data(), rows, cols, Mode::constant, 0};
    for (int i = 0; i < begin; ++i) samples[i] = extended.sample<1>(r, column(i));
    for (int i = end; i < length; ++i) samples[i] = extended.sample<1>(r, column(i));
}

template <class Coder>
VEXILON_HOT void code_pixels(View<const double, 2> image, const Circle circle,
                             View<double, 2> output) noexcept {
    const auto [rows, cols] = image.shape();
    const auto points = static_cast<int>(circle.rp.size());
    std::array<double, run_length> samples;

    for (Index r = 0; r < rows; ++r) {
        for (Index first = 0; first < cols; first += run_length) {
            const auto length = static_cast<int>(std::min<Index>(run_length, cols - first));
            const double* centres = &image(r, first);
            std::array<Coder, run_length> coders{};
            for (int point = 0; point < points; ++point) {
                sample_run(image, static_cast<double>(r) + circle.rp[point], first,
                           circle.cp[point], length, samples.data());
                for (int i = 0; i < length; ++i) coders[i].add(point, samples[i], centres[i]);
            }
            for (int i = 0; i < length; ++i) output(r, first + i) = coders[i].code(points);
        }
    }
}

/// Whether three blocks of `size` from `start` on lie within `extent`.
constexpr bool holds_three(Index extent, Index start, Index size) {
    return start >= 0 && size >= 1 && size <= (extent - start) / 3;
}

}  // namespace

void local_binary_pattern(View<const double, 2> image, const Circle& circle, Method method,
                          View<double, 2> output) {
    if (image.empty()) return;
    switch (method) {
    case Method::least_rotation:
        return code_pixels<LeastRotation>(image, circle, output);
    case Method::uniform:
        return code_pixels<Uniform>(image, circle, output);
    case Method::oriented_uniform:
        return code_pixels<OrientedUniform>(image, circle, output);
    case Method::variance:
        return code_pixels<Variance>(image, circle, output);
    default:
        return code_pixels<Weighted>(image, circle, output);
    }
}

int multiblock_lbp(decltype(integrate)& rectangle_sum, View<const float, 2> integral, Pixel corner,
                   Index height, Index width) {
    if (!holds_three(integral.extent(0), corner.row, height) ||
        !holds_three(integral.extent(1), corner.col, width)) {
        throw std::invalid_argument("the rectangles must be non-empty and lie inside the image");
    }
    const auto block_sum = [&](Index r_offset, Index c_offset) {
        const Index top = corner.row + (1 + r_offset) * height;
        const Index left = corner.col + (1 + c_offset) * width;
        return rectangle_sum(integral, top, left, top + height - 1, left + width - 1);
    };

    const float central = block_sum(0, 0);
    int code = 0;
    for (std::size_t k = 0; k < mlbp_r_offsets.size(); ++k) {
        code = code << 1 | (block_sum(mlbp_r_offsets[k], mlbp_c_offsets[k]) >= central ? 1 : 0);
    }
    return code;
}

}  // namespace vexilon::feature
