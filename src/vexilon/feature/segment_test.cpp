#include "feature/segment_test.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "_shared/numeric.hpp"

namespace vexilon::feature {
namespace {

constexpr int radius = 3;
constexpr int circle_size = 16;
constexpr std::array<std::int8_t, circle_size> rp{0, 1,  2,  3,  3,  3,  2,  1,
                                                  0, -1, -2, -3, -3, -3, -2, -1};
constexpr std::array<std::int8_t, circle_size> cp{3,  3,  2,  1,  0, -1, -2, -3,
                                                  -3, -3, -2, -1, 0, 1,  2,  3};

/// The pixels of a row are screened in runs, with one bit for each.
using RunMask = std::uint64_t;
constexpr Index run_length = 64;

class SegmentTest {
public:
    SegmentTest(Index cols, int arc, double threshold) : arc_(arc), threshold_(threshold) {
        for (int k = 0; k < circle_size; ++k) offsets_[k] = rp[k] * cols + cp[k];
    }

    /// The pixels that may be corners: every fourth pixel of an arc is a compass point.
    RunMask screen(const double* pixels, Index length) const {
        const Index needed = arc_ / 4;
        RunMask candidates = 0;
        for (Index i = 0; i < length; ++i) {
            Index brighter = 0, darker = 0;
            for (int k = 0; k < circle_size; k += 4) {
                brighter += pixels[i + offsets_[k]] > pixels[i] + threshold_;
                darker += pixels[i + offsets_[k]] < pixels[i] - threshold_;
            }
            candidates |= static_cast<RunMask>((brighter >= needed) | (darker >= needed)) << i;
        }
        return candidates;
    }

    bool is_corner(const double* pixel) const {
        const double upper = *pixel + threshold_, lower = *pixel - threshold_;
        std::uint32_t brighter = 0, darker = 0;
        for (int k = 0; k < circle_size; ++k) {
            brighter = 2 * brighter + (pixel[offsets_[k]] > upper);
            darker = 2 * darker + (pixel[offsets_[k]] < lower);
        }
        // Under a negative threshold a pixel can be both, and then counts as brighter.
        return (arc_starts(brighter) | arc_starts(darker & ~brighter)) != 0;
    }

    double response(const double* pixel) const {
        double sum = 0;
        for (Index offset : offsets_) sum += std::abs(pixel[offset] - *pixel);
        return sum;
    }

private:
    /// The bits of a circle at which a long enough arc of ones begins.
    std::uint16_t arc_starts(std::uint32_t circle) const {
        auto starts = static_cast<std::uint16_t>(circle);
        for (int length = 1; length < arc_; length *= 2) {
            starts &= std::rotr(starts, std::min(length, arc_ - length));
        }
        return starts;
    }

    std::array<Index, circle_size> offsets_;
    int arc_;
    double threshold_;
};

VEXILON_HOT void score_corners(View<const double, 2> image, const SegmentTest test,
                               View<double, 2> response) noexcept {
    const auto [rows, cols] = image.shape();
    for (Index r = radius; r < rows - radius; ++r) {
        for (Index first = radius; first < cols - radius; first += run_length) {
            const Index length = std::min(run_length, cols - radius - first);
            for (RunMask left = test.screen(&image(r, first), length); left != 0;
                 left &= left - 1) {
                const Index c = first + std::countr_zero(left);
                if (test.is_corner(&image(r, c))) response(r, c) = test.response(&image(r, c));
            }
        }
    }
}

}  // namespace

void fast_response(View<const double, 2> image, std::uint8_t n, double threshold,
                   View<double, 2> response) {
    if (image.empty() || n == 0) return;
    score_corners(image, {image.extent(1), std::min<int>(n, circle_size), threshold}, response);
}

}  // namespace vexilon::feature
