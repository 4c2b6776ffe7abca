// Grey-level co-occurrence matrices (Haralick, Shanmugam and Dinstein, 1973).
#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "_shared/interpolation.hpp"
#include "_shared/view.hpp"

namespace vexilon::feature {

/// The step from a pixel to its neighbour, unless no two pixels of the image lie that far apart.
inline std::optional<Pixel> pair_offset(const Shape<2>& shape, double distance, double angle) {
    if (!std::isfinite(distance) || !std::isfinite(angle)) return std::nullopt;
    const Index row = half_away_int(std::sin(angle) * distance);
    const Index col = half_away_int(std::cos(angle) * distance);
    if (row <= -shape[0] || row >= shape[0] || col <= -shape[1] || col >= shape[1]) {
        return std::nullopt;
    }
    return Pixel{row, col};
}

/// Adds to `counts(i, j)` the pixels of level i that have one of level j at `offset`.
template <std::integral Level>
void count_pairs(View<const Level, 2> image, Pixel offset, Index levels,
                 StridedView<std::uint32_t, 2> counts) {
    const auto [rows, cols] = image.shape();
    const Index left = std::max<Index>(-offset.col, 0), width = cols - std::abs(offset.col);
    const Index top = std::max<Index>(-offset.row, 0), height = rows - std::abs(offset.row);
    const auto limit = static_cast<std::uint64_t>(levels);

    for (Index r = top; r < top + height; ++r) {
        const Level* reference = &image(r, left);
        const Level* neighbour = &image(r + offset.row, left + offset.col);
        for (Index c = 0; c < width; ++c) {
            // Negative levels become too large.
            const auto i = static_cast<std::uint64_t>(reference[c]);
            const auto j = static_cast<std::uint64_t>(neighbour[c]);
            if (i < limit && j < limit) ++counts(i, j);
        }
    }
}

/// Adds to `out(i, j, d, a)` the pixels of level i that have one of level j at distance d and
/// angle a. `levels` is positive, and only those from 0 up to it take part.
template <std::integral Level>
void count_co_occurrences(View<const Level, 2> image, StridedView<const double, 1> distances,
                          StridedView<const double, 1> angles, Index levels,
                          View<std::uint32_t, 4> out) {
    if (!out.covers({levels, levels, distances.size(), angles.size()})) {
        throw std::invalid_argument("out is too small for the levels, distances and angles");
    }
    const Shape<2> strides{out.strides()[0], out.strides()[1]};
    for (Index a = 0; a < angles.size(); ++a) {
        for (Index d = 0; d < distances.size(); ++d) {
            if (const auto offset = pair_offset(image.shape(), distances[d], angles[a])) {
                count_pairs(image, *offset, levels, {&out(0, 0, d, a), {levels, levels}, strides});
            }
        }
    }
}

}  // namespace vexilon::feature
