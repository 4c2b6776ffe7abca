#include "transform/hough_lines.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

#include "_shared/grid.hpp"
#include "_shared/numeric.hpp"

namespace vexilon::transform {
namespace {

/// half_away_int of a pixel's distance, which is known to fit in 32 bits. That form vectorises.
std::int32_t rounded_distance(double x, double y, double cos, double sin) {
    const double distance = x * cos + y * sin;
    return static_cast<std::int32_t>(distance + std::copysign(0.5, distance));
}

/// `counts` points at the count for distance 0.
VEXILON_HOT void vote_at_angle(std::span<const double> x, std::span<const double> y, double cos,
                               double sin, std::uint32_t* counts) noexcept {
    std::array<std::int32_t, 256> distances;
    for (std::size_t first = 0; first < x.size(); first += distances.size()) {
        const std::size_t count = std::min(distances.size(), x.size() - first);
        for (std::size_t i = 0; i < count; ++i) {
            distances[i] = rounded_distance(x[first + i], y[first + i], cos, sin);
        }
        for (std::size_t i = 0; i < count; ++i) ++counts[distances[i]];
    }
}

/// The numbers from 0 up, of which one after another is taken by its rank among the rest.
class Remaining {
public:
    explicit Remaining(std::size_t count) : leaves_(std::bit_ceil(count)), on_left_(leaves_) {
        // Numbers from `count` on are in the tree too, but no rank reaches them.
        for (std::size_t node = 1; node < leaves_; ++node)
            on_left_[node] = leaves_ >> std::bit_width(node);
    }

    std::size_t take(std::size_t rank) {
        std::size_t node = 1;
        while (node < leaves_) {
            const bool right = rank >= on_left_[node];
            rank -= right * on_left_[node];
            on_left_[node] -= !right;
            node = 2 * node + right;
        }
        return node - leaves_;
    }

private:
    std::size_t leaves_;
    std::vector<std::size_t> on_left_;  // for each node of a complete binary tree
};

/// The pixels of a line, one for each step along its major axis, in 16-bit fixed point.
class Line {
public:
    Line(Pixel through, double cos, double sin)
        : origin_{centre(through.row), centre(through.col)} {
        if (std::abs(sin) > std::abs(cos)) {
            step_ = {half_away_int(cos * one / std::abs(sin)), sin < 0 ? one : -one};
        } else {
            step_ = {cos > 0 ? one : -one, half_away_int(-sin * one / std::abs(cos))};
        }
    }

    Pixel operator[](Index steps) const {
        return {(origin_.row + steps * step_.row) >> shift,
                (origin_.col + steps * step_.col) >> shift};
    }

private:
    static constexpr int shift = 16;
    static constexpr Index one = 1 << shift;
    static Index centre(Index pixel) { return pixel * one + one / 2; }

    Pixel origin_, step_{};
};

class SegmentSearch {
public:
    SegmentSearch(const Shape<2>& image, std::span<const Pixel> pixels, const Angles& angles,
                  const SegmentCriteria& criteria)
        : angles_(angles),
          criteria_(criteria),
          available_(image),
          counts_({angles.size(), distance_count(image)}),
          distances_(angles.size()) {
        for (const auto& [row, col] : pixels) available_(row, col) = true;
    }

    /// Lets a pixel vote, and withdraws the segment that it completes, if any.
    std::optional<Segment> visit(Pixel pixel) {
        if (!available_(pixel.row, pixel.col)) return {};
        const Index angle = vote(pixel);
        if (angle < 0) return {};

        const Line line(pixel, angles_.cos[angle], angles_.sin[angle]);
        const Index ahead = reach(line, 1), behind = reach(line, -1);
        const Pixel first = line[ahead], last = line[behind];
        const Index length =
            std::max(std::abs(first.row - last.row), std::abs(first.col - last.col));
        if (length < criteria_.line_length) return {};

        for (Index steps = behind; steps <= ahead; ++steps) withdraw(line[steps], angle);
        return Segment{first, last};
    }

private:
    std::int32_t distance(Pixel pixel, Index angle) const {
        return rounded_distance(static_cast<double>(pixel.col), static_cast<double>(pixel.row),
                                angles_.cos[angle], angles_.sin[angle]);
    }

    std::int32_t& count(Index angle, Index distance) {
        return counts_(angle, counts_.extent(1) / 2 + distance);
    }

    /// The first of the angles with the most votes, if those reach the threshold; else -1.
    VEXILON_HOT Index vote(Pixel pixel) noexcept {
        for (Index angle = 0; angle < angles_.size(); ++angle)
            distances_[angle] = distance(pixel, angle);

        Index best = -1;
        std::int64_t most = std::int64_t{criteria_.threshold} - 1;
        for (Index angle = 0; angle < angles_.size(); ++angle) {
            const std::int32_t votes = ++count(angle, distances_[angle]);
            if (votes > most) [[unlikely]] {
                most = votes;
                best = angle;
            }
        }
        return best;
    }

    /// The steps, in `direction`, to the last available pixel before the border or a long gap.
    Index reach(const Line& line, Index direction) const {
        Index end = 0;
        for (Index steps = direction;; steps += direction) {
            const auto [row, col] = line[steps];
            if (!available_.contains(row, col)) return end;
            if (available_(row, col)) {
                end = steps;
            } else if (std::abs(steps - end) > criteria_.line_gap) {
                return end;
            }
        }
    }

    /// The vote is taken back even from a pixel that has not voted yet.
    void withdraw(Pixel pixel, Index angle) {
        if (std::exchange(available_(pixel.row, pixel.col), false))
            --count(angle, distance(pixel, angle));
    }

    const Angles& angles_;
    SegmentCriteria criteria_;
    Grid<bool, 2> available_;
    Grid<std::int32_t, 2> counts_;
    std::vector<std::int32_t> distances_;
};

}  // namespace

Index distance_count(const Shape<2>& image) {
    const auto [rows, cols] = image;
    return 2 *
           static_cast<Index>(std::ceil(std::sqrt(static_cast<double>(rows * rows + cols * cols))));
}

void vote_for_lines(std::span<const Pixel> pixels, const Angles& angles,
                    View<std::uint64_t, 2> accumulator) {
    if (pixels.empty()) return;
    std::vector<double> x, y;
    for (const auto& [row, col] : pixels) {
        x.push_back(static_cast<double>(col));
        y.push_back(static_cast<double>(row));
    }

    // One angle's counts fit in the first-level cache. Several go into the accumulator together,
    // so that each of its cache lines is visited once.
    constexpr Index batch = 8;
    const Index distances = accumulator.extent(0);
    const Grid<std::uint32_t, 2> counts({std::min(batch, angles.size()), distances});
    for (Index first = 0; first < angles.size(); first += batch) {
        const Index size = std::min(batch, angles.size() - first);
        for (Index k = 0; k < size; ++k) {
            vote_at_angle(x, y, angles.cos[first + k], angles.sin[first + k],
                          &counts(k, distances / 2));
        }
        for (Index d = 0; d < distances; ++d) {
            for (Index k = 0; k < size; ++k)
                accumulator(d, first + k) = std::exchange(counts(k, d), 0);
        }
    }
}

std::vector<Segment> find_segments(const Shape<2>& image, std::span<const Pixel> pixels,
                                   const Angles& angles, const SegmentCriteria& criteria) {
    constexpr std::size_t lines_max = 32768;
    std::vector<Segment> segments;
    SegmentSearch search(image, pixels, angles, criteria);
    Remaining remaining(pixels.size());
    for (std::size_t count = pixels.size(); count > 0 && segments.size() <= lines_max; --count) {
        const Pixel pixel = pixels[remaining.take(static_cast<std::size_t>(std::rand()) % count)];
        if (const auto segment = search.visit(pixel)) segments.push_back(*segment);
    }
    return segments;
}

}  // namespace vexilon::transform
