// Grey-level co-occurrence matrices (Haralick, Shanmugam and Dinstein, 1973).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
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

/// Rows from `top` and columns from `left` up to `bottom` and `right`, which are excluded.
struct Block {
    Index top, bottom, left, right;

    bool empty() const { return top >= bottom || left >= right; }

    Block operator&(const Block& other) const {
        return {std::max(top, other.top), std::min(bottom, other.bottom),
                std::max(left, other.left), std::min(right, other.right)};
    }
};

/// The pixels whose neighbour at `offset` lies in an image of `shape`.
inline Block references(const Shape<2>& shape, Pixel offset) {
    return {std::max<Index>(-offset.row, 0), shape[0] - std::max<Index>(offset.row, 0),
            std::max<Index>(-offset.col, 0), shape[1] - std::max<Index>(offset.col, 0)};
}

/// The parts of `whole` around `inner`, which lies in it or is empty.
inline std::array<Block, 4> frame(const Block& whole, const Block& inner) {
    if (inner.empty()) return {whole, {}, {}, {}};
    return {Block{whole.top, inner.top, whole.left, whole.right},
            Block{inner.bottom, whole.bottom, whole.left, whole.right},
            Block{inner.top, inner.bottom, whole.left, inner.left},
            Block{inner.top, inner.bottom, inner.right, whole.right}};
}

/// Where counts go: those of levels i and j at `cells[i * strides[0] + j * strides[1]]`.
struct PairCounts {
    std::uint32_t* cells;
    Shape<2> strides;

    void add(std::uint64_t i, std::uint64_t j) const {
        ++cells[static_cast<Index>(i) * strides[0] + static_cast<Index>(j) * strides[1]];
    }
};

/// Adds to `counts` the pixels of `block` and their neighbours at `offset`, where both levels are
/// below `levels`. Negative levels, read as unsigned, are too large.
template <std::integral Level>
void count_pairs(View<const Level, 2> image, const Block& block, Pixel offset, Index levels,
                 PairCounts counts) {
    const auto limit = static_cast<std::uint64_t>(levels);
    for (Index r = block.top; r < block.bottom; ++r) {
        const Level* reference = &image(r, block.left);
        const Level* neighbour = &image(r + offset.row, block.left + offset.col);
        for (Index c = 0; c < block.right - block.left; ++c) {
            const auto i = static_cast<std::uint64_t>(reference[c]);
            const auto j = static_cast<std::uint64_t>(neighbour[c]);
            if (i < limit && j < limit) counts.add(i, j);
        }
    }
}

/// The offsets of one pass over the image. A pixel adds to the same few cache lines for all of
/// them, and the runs of equal pairs that a smooth image gives one offset no longer wait on the
/// increment before.
constexpr std::size_t pass_offsets = 16;

/// Counts the pairs of all `offsets` together where each has its neighbour in the image, and
/// those of each alone in the frame around that block. The counts of offset k begin at
/// `cells[k]`; all have the same strides.
template <std::integral Level>
void count_pass(View<const Level, 2> image, std::span<const Pixel> offsets,
                std::span<std::uint32_t* const> cells, const Shape<2>& strides, Index levels) {
    const auto [rows, cols] = image.shape();
    Block common{0, rows, 0, cols};
    std::array<Index, pass_offsets> steps{};
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        common = common & references(image.shape(), offsets[k]);
        steps[k] = offsets[k].row * cols + offsets[k].col;
    }

    const auto limit = static_cast<std::uint64_t>(levels);
    for (Index r = common.top; r < common.bottom; ++r) {
        const Level* row = &image(r, 0);
        for (Index c = common.left; c < common.right; ++c) {
            const auto i = static_cast<std::uint64_t>(row[c]);
            if (i >= limit) continue;
            const Index first = static_cast<Index>(i) * strides[0];
            for (std::size_t k = 0; k < offsets.size(); ++k) {
                const auto j = static_cast<std::uint64_t>(row[c + steps[k]]);
                if (j < limit) ++cells[k][first + static_cast<Index>(j) * strides[1]];
            }
        }
    }
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        for (const Block& part : frame(references(image.shape(), offsets[k]), common)) {
            count_pairs(image, part, offsets[k], levels, {cells[k], strides});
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
    const Shape<2> strides{out.extent(1) * out.extent(2) * out.extent(3),
                           out.extent(2) * out.extent(3)};
    // An argument that shares memory with `out` may change as it is counted: then each offset is
    // read and counted in turn, as a plain loop would.
    const bool in_turn =
        may_overlap(image, out) || may_overlap(distances, out) || may_overlap(angles, out);

    std::array<Pixel, pass_offsets> offsets;
    std::array<std::uint32_t*, pass_offsets> cells;
    std::size_t taken = 0;
    for (Index a = 0; a < angles.size(); ++a) {
        for (Index d = 0; d < distances.size(); ++d) {
            const auto offset = pair_offset(image.shape(), distances[d], angles[a]);
            if (!offset) continue;
            if (in_turn) {
                const Block all = references(image.shape(), *offset);
                count_pairs(image, all, *offset, levels, {&out(0, 0, d, a), strides});
                continue;
            }
            offsets[taken] = *offset;
            cells[taken] = &out(0, 0, d, a);
            if (++taken == pass_offsets) {
                count_pass(image, std::span(offsets), std::span(cells), strides, levels);
                taken = 0;
            }
        }
    }
    if (taken > 0) {
        const auto taken_cells = std::span(cells).first(taken);
        count_pass(image, std::span(offsets).first(taken), taken_cells, strides, levels);
    }
}

}  // namespace vexilon::feature
