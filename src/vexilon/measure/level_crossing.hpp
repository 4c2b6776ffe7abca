// Where sampled values cross a level: what marching squares and marching cubes have in common.
#pragma once

#include <algorithm>
#include <array>

#include "_shared/view.hpp"

namespace vexilon::measure {

/// How far from `from` to `to` the straight line through them meets `level`. Not clamped.
constexpr double crossing_fraction(double from, double to, double level) {
    return from == to ? 0 : (level - from) / (to - from);
}

/// A row of squares (N = 2) or cubes (N = 4), given by the lines of samples along its edges.
/// Cell i has its corners at positions i and i + 1 of each line.
template <class T, std::size_t N>
struct CellRow {
    std::array<StridedView<const T, 1>, N> lines;

    Index size() const { return lines[0].size() - 1; }

    /// The near corner on each line, then the far ones.
    std::array<double, 2 * N> corners(Index cell) const {
        std::array<double, 2 * N> values;
        for (std::size_t k = 0; k < 2 * N; ++k) values[k] = lines[k % N][cell + k / N];
        return values;
    }

    /// The first cell from `first` on with corners on both sides of `level`, or else size().
    Index next_crossed(Index first, double level) const {
        const bool above = lines[0][first] > level;
        for (Index i = first; i <= size(); ++i) {
            for (const auto& line : lines) {
                if ((line[i] > level) != above) return std::max(i - 1, first);
            }
        }
        return size();
    }
};

/// Has bit k set where corner k lies above `level`.
template <std::size_t N>
constexpr unsigned corner_pattern(const std::array<double, N>& corners, double level) {
    unsigned pattern = 0;
    for (std::size_t k = 0; k < N; ++k) pattern |= unsigned{corners[k] > level} << k;
    return pattern;
}

}  // namespace vexilon::measure
