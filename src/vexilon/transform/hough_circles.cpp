#include "transform/hough_circles.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "_shared/grid.hpp"
#include "_shared/numeric.hpp"

namespace vexilon::transform {
namespace {

/// Cells whose votes are counted side by side. Counting for all of them costs about as much as
/// casting one vote, which decides between the two routes.
constexpr Index strip = 128;

void cast_votes(std::span<const Pixel> pixels, std::span<const Pixel> outline, double weight,
                Index margin, View<double, 2> accumulator) {
    for (const Pixel& pixel : pixels) {
        for (const Pixel& offset : outline) {
            const Index row = pixel.row + margin + offset.row,
                        col = pixel.col + margin + offset.col;
            if (accumulator.contains(row, col)) accumulator(row, col) += weight;
        }
    }
}

/// Sets a row of cells to totals[n], where n is how many of `sources` lead from it to an edge.
VEXILON_HOT void count_row(const std::uint8_t* edges, std::span<const Index> sources,
                           const double* totals, View<double, 1> cells) noexcept {
    constexpr std::size_t most_in_a_byte = 255;
    for (Index first = 0; first < cells.size(); first += strip) {
        std::array<std::uint32_t, strip> counts{};
        for (std::size_t begin = 0; begin < sources.size(); begin += most_in_a_byte) {
            std::array<std::uint8_t, strip> bytes{};
            for (const Index source :
                 sources.subspan(begin, std::min(most_in_a_byte, sources.size() - begin))) {
                for (Index i = 0; i < strip; ++i) bytes[i] += edges[first + source + i];
            }
            for (Index i = 0; i < strip; ++i) counts[i] += bytes[i];
        }
        const Index length = std::min(strip, cells.size() - first);
        for (Index i = 0; i < length; ++i) cells[first + i] = totals[counts[i]];
    }
}

void count_votes(std::span<const Pixel> pixels, std::span<const Pixel> outline, double weight,
                 Index margin, View<double, 2> accumulator) {
    const auto [rows, cols] = accumulator.shape();
    Pixel reach{0, 0};
    for (const auto& [row, col] : outline) {
        reach = {std::max(reach.row, std::abs(row)), std::max(reach.col, std::abs(col))};
    }
    const Grid<std::uint8_t, 2> edges({rows + 2 * reach.row, cols + 2 * reach.col + strip});
    for (const auto& [row, col] : pixels)
        edges(row + margin + reach.row, col + margin + reach.col) = 1;

    // Votes are added one at a time, which a product would not match to the bit.
    std::vector<double> totals{0};
    std::vector<Index> sources;
    for (const auto& [row, col] : outline) {
        totals.push_back(totals.back() + weight);
        sources.push_back(-row * edges.extent(1) - col);
    }
    for (Index row = 0; row < rows; ++row) {
        count_row(&edges(row + reach.row, reach.col), sources, totals.data(), accumulator[row]);
    }
}

}  // namespace

void vote_for_centres(std::span<const Pixel> pixels, std::vector<Pixel> outline, double weight,
                      Index margin, View<double, 2> accumulator) {
    const Index rows = accumulator.extent(0), cols = accumulator.extent(1);
    std::erase_if(outline, [&](Pixel offset) {
        return offset.row <= -rows || offset.row >= rows || offset.col <= -cols ||
               offset.col >= cols;
    });
    const bool dense = std::ssize(pixels) > rows * (cols / strip + 1);
    (dense ? count_votes : cast_votes)(pixels, outline, weight, margin, accumulator);
}

}  // namespace vexilon::transform
