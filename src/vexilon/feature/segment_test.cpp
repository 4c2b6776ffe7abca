#include "feature/segment_test.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <span>
#include <vector>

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

/// Finds an arc of 1 to 16 ones on a circle of 16 bits. The circle is written twice over, so
/// that an arc across its first bit is a run of ones too.
class ArcFinder {
public:
    explicit ArcFinder(int arc) {
        for (int length = 1, k = 0; length < arc; length *= 2, ++k) {
            shifts_[k] = std::min(length, arc - length);
        }
    }

    /// Whether the circle, in the low 16 bits of `circle`, holds the arc.
    bool found(std::uint64_t circle) const {
        // The bits at which runs of doubling length begin. Unused shifts are 0.
        circle |= circle << circle_size;
        for (int shift : shifts_) circle &= circle >> shift;
        return (circle & 0xffff) != 0;
    }

private:
    std::array<int, 4> shifts_{};
};

class SegmentTest {
public:
    SegmentTest(Index cols, int arc, double threshold) : threshold_(threshold), arc_(arc) {
        for (int k = 0; k < circle_size; ++k) offsets_[k] = rp[k] * cols + cp[k];
    }

    /// The pixels that may be corners, from the compass points alone: every arc of `Compass` * 4
    /// to `Compass` * 4 + 3 pixels covers `Compass` neighbouring ones.
    template <int Compass>
    RunMask screen(const double* pixels, Index length) const {
        RunMask candidates = 0;
        for (Index i = 0; i < length; ++i) {
            const double* pixel = pixels + i;
            const double upper = *pixel + threshold_, lower = *pixel - threshold_;
            const bool brighter =
                covers<Compass>(pixel[offsets_[0]] > upper, pixel[offsets_[4]] > upper,
                                pixel[offsets_[8]] > upper, pixel[offsets_[12]] > upper);
            const bool darker =
                covers<Compass>(pixel[offsets_[0]] < lower, pixel[offsets_[4]] < lower,
                                pixel[offsets_[8]] < lower, pixel[offsets_[12]] < lower);
            candidates |= static_cast<RunMask>(brighter | darker) << i;
        }
        return candidates;
    }

    /// Whether a pixel is a corner: 1 or 0, as wide as a pixel, so that a loop over the
    /// candidates of a row vectorises.
    std::uint64_t is_corner(const double* pixel) const {
        const double upper = *pixel + threshold_, lower = *pixel - threshold_;
        std::uint64_t brighter = 0, darker = 0;
        for (int k = 0; k < circle_size; ++k) {
            brighter |= std::uint64_t{pixel[offsets_[k]] > upper} << k;
            darker |= std::uint64_t{pixel[offsets_[k]] < lower} << k;
        }
        // Under a negative threshold a pixel can be both, and then counts as brighter.
        return arc_.found(brighter) | arc_.found(darker & ~brighter);
    }

    double response(const double* pixel) const {
        double sum = 0;
        for (Index offset : offsets_) sum += std::abs(pixel[offset] - *pixel);
        return sum;
    }

private:
    /// Whether `Compass` neighbouring compass points of the four, in circle order, are set.
    template <int Compass>
    static bool covers(bool east, bool south, bool west, bool north) {
        if constexpr (Compass == 0) return true;
        if constexpr (Compass == 1) return east | south | west | north;
        if constexpr (Compass == 2) return (east | west) & (south | north);
        if constexpr (Compass == 3) {
            return (east & west & (south | north)) | (south & north & (east | west));
        }
        if constexpr (Compass == 4) return east & south & west & north;
    }

    std::array<Index, circle_size> offsets_;
    double threshold_;
    ArcFinder arc_;
};

/// Writes the column of each candidate of a run, and returns the end of the list, which must have
/// room for `spare` more. Fixed writes spare a branch per candidate.
constexpr int spare = 4;
Index* list_candidates(RunMask candidates, Index first, Index* list) {
    const int count = std::popcount(candidates);
    for (int k = 0; k < std::max(count, spare); ++k) {
        list[k] = first + std::countr_zero(candidates);
        candidates &= candidates - 1;
    }
    return list + count;
}

template <int Compass>
VEXILON_HOT void score_corners(View<const double, 2> image, const SegmentTest test,
                               std::span<Index> candidates, std::span<std::uint64_t> corners,
                               View<double, 2> response) noexcept {
    const auto [rows, cols] = image.shape();
    for (Index r = radius; r < rows - radius; ++r) {
        Index* end = candidates.data();
        for (Index first = radius; first < cols - radius; first += run_length) {
            const Index length = std::min(run_length, cols - radius - first);
            // The screen waits on the lowest row it reads, new to the cache; fetch the next one.
            if (r + radius + 1 < rows) {
                for (Index c = 0; c < length; c += 8) {
                    __builtin_prefetch(&image(r + radius + 1, first + c));
                }
            }
            end = list_candidates(test.screen<Compass>(&image(r, first), length), first, end);
        }
        const Index count = end - candidates.data();
        for (Index k = 0; k < count; ++k) corners[k] = test.is_corner(&image(r, candidates[k]));
        for (Index k = 0; k < count; ++k) {
            const Index c = candidates[k];
            if (corners[k] != 0) response(r, c) = test.response(&image(r, c));
        }
    }
}

}  // namespace

void fast_response(View<const double, 2> image, std::uint8_t n, double threshold,
                   View<double, 2> response) {
    if (image.empty() || n == 0) return;
    const int arc = std::min<int>(n, circle_size);
    const SegmentTest test(image.extent(1), arc, threshold);
    std::vector<Index> candidates(image.extent(1) + spare);
    std::vector<std::uint64_t> corners(image.extent(1));
    switch (arc / 4) {
    case 0:
        return score_corners<0>(image, test, candidates, corners, response);
    case 1:
        return score_corners<1>(image, test, candidates, corners, response);
    case 2:
        return score_corners<2>(image, test, candidates, corners, response);
    case 3:
        return score_corners<3>(image, test, candidates, corners, response);
    default:
        return score_corners<4>(image, test, candidates, corners, response);
    }
}

}  // namespace vexilon::feature
