#include "io/_plugins/level_counts.hpp"

#include <algorithm>

#include "_shared/numeric.hpp"

namespace vexilon::io {
namespace {

/// Neighbouring pixels often share a level. Each of them adds to its own copy of the tables, so
/// that an increment does not wait for the one before it to be stored.
constexpr Index copies = 4;
using Tallies = std::array<std::array<LevelCounts, 4>, copies>;

VEXILON_HOT void tally_row(StridedView<const std::uint8_t, 2> pixels, Tallies& tallies) noexcept {
    const auto* const first = pixels.data();
    const auto [step, next] = pixels.strides();
    const auto tally = [&](Index col, LevelCounts* counts) {
        const auto* const pixel = first + col * step;
        const unsigned r = pixel[0], g = pixel[next], b = pixel[2 * next];
        ++counts[0][r];
        ++counts[1][g];
        ++counts[2][b];
        ++counts[3][std::max(std::max(r, g), b)];
    };
    const Index cols = pixels.extent(0);
    Index col = 0;
    for (; col + copies <= cols; col += copies) {
        for (Index k = 0; k < copies; ++k) tally(col + k, tallies[k].data());
    }
    for (; col < cols; ++col) tally(col, tallies[0].data());
}

}  // namespace

std::array<LevelCounts, 4> count_levels(StridedView<const std::uint8_t, 3> image) {
    Tallies tallies{};
    for (Index row = 0; row < image.extent(0); ++row) tally_row(image[row], tallies);
    // Unsigned sums wrap as a single table would.
    std::array<LevelCounts, 4> counts{};
    for (const auto& copy : tallies) {
        for (std::size_t k = 0; k < counts.size(); ++k) {
            for (std::size_t level = 0; level < 256; ++level) counts[k][level] += copy[k][level];
        }
    }
    return counts;
}

void fold_into_bins(const LevelCounts& counts, View<std::int32_t, 1> bins) {
    const auto bin_width = static_cast<float>(255.0 / static_cast<double>(bins.size()));
    for (int level = 0; level < 256; ++level) {
        const Index bin = level == 255 ? bins.size() - 1
                                       : static_cast<Index>(static_cast<float>(level) / bin_width);
        bins[bin] =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(bins[bin]) + counts[level]);
    }
}

}  // namespace vexilon::io
