#include "io/_plugins/level_counts.hpp"

#include <algorithm>

namespace vexilon::io {

std::array<LevelCounts, 4> count_levels(StridedView<const std::uint8_t, 3> image) {
    std::array<LevelCounts, 4> counts{};
    for (Index row = 0; row < image.extent(0); ++row) {
        const auto pixels = image[row];
        for (Index col = 0; col < pixels.extent(0); ++col) {
            const unsigned r = pixels(col, 0), g = pixels(col, 1), b = pixels(col, 2);
            ++counts[0][r];
            ++counts[1][g];
            ++counts[2][b];
            ++counts[3][std::max(std::max(r, g), b)];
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
