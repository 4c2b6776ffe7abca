#include "transform/hough_ellipses.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "_shared/numeric.hpp"

namespace vexilon::transform {
namespace {

double squared_distance(Pixel a, Pixel b) {
    const Index dy = a.row - b.row, dx = a.col - b.col;
    return static_cast<double>(dx * dx + dy * dy);
}

/// The ellipse that has two pixels as the ends of its major axis, as far as that fixes it.
Ellipse with_axis(Pixel end, Pixel start) {
    return {.votes = 0,
            .yc = 0.5 * static_cast<double>(end.row + start.row),
            .xc = 0.5 * static_cast<double>(end.col + start.col),
            .a = 0.5 * std::sqrt(squared_distance(end, start)),
            .b = 0,
            .orientation = 0};
}

void orient(Ellipse& ellipse, Pixel end, Pixel start) {
    using std::numbers::pi;
    const double angle = std::atan2(static_cast<double>(end.col - start.col),
                                    static_cast<double>(end.row - start.row));
    ellipse.orientation = angle != 0 ? pi - angle : angle;
    if (ellipse.orientation > pi) {
        ellipse.orientation -= pi / 2;
        std::swap(ellipse.a, ellipse.b);
    }
}

class Voters {
public:
    Voters(std::span<const Pixel> pixels, const EllipseCriteria& criteria)
        : pixels_(pixels), criteria_(criteria), f_squared_(pixels.size()), votes_(pixels.size()) {
        for (const auto& [row, col] : pixels) {
            x_.push_back(static_cast<double>(col));
            y_.push_back(static_cast<double>(row));
        }
    }

    /// Fixes one end of the axis for the polls that follow.
    void set_end(Pixel end) {
        std::ranges::transform(pixels_, f_squared_.begin(),
                               [&](Pixel pixel) { return squared_distance(pixel, end); });
    }

    /// The squared semi-minor axes at which the ellipse would pass through the voters.
    VEXILON_HOT std::span<const double> poll(const Ellipse ellipse) noexcept {
        const double a = ellipse.a, min_size = criteria_.min_size, limit = criteria_.max_b_squared;
        constexpr double abstention = -1;
        for (std::size_t i = 0; i < votes_.size(); ++i) {
            const double dx = x_[i] - ellipse.xc, dy = y_[i] - ellipse.yc;
            const double d = std::sqrt(dx * dx + dy * dy);
            const double cos_tau = (a * a + d * d - f_squared_[i]) / (2 * a * d);
            const double cos_tau_squared = cos_tau * cos_tau;
            const double k = a * a - d * d * cos_tau_squared;
            const double b_squared = (a * a) * (d * d) * (1 - cos_tau_squared) / k;
            const bool valid =
                (d > min_size) & (k > 0) & (cos_tau_squared < 1) & (b_squared <= limit);
            votes_[i] = valid ? b_squared : abstention;
        }
        std::size_t count = 0;
        for (const double vote : votes_) {
            votes_[count] = vote;
            count += vote >= 0;
        }
        return {votes_.data(), count};
    }

private:
    std::span<const Pixel> pixels_;
    EllipseCriteria criteria_;
    std::vector<double> x_, y_, f_squared_, votes_;
};

/// Bins votes exactly as NumPy's histogram does with the edges arange(0, most + size, size).
class Histogram {
public:
    struct Peak {
        Index count = 0;
        double lower_edge = 0;
    };

    explicit Histogram(double bin_size) : bin_size_(bin_size) {}

    /// The first of the fullest bins.
    Peak peak(std::span<const double> votes) {
        const Index bins = bin_count(std::ranges::max(votes));
        if (std::ssize(counts_) < bins) counts_.resize(bins);
        touched_.clear();
        for (const double vote : votes) {
            // Rounding can leave the last edge, which is closed, just below the greatest vote.
            if (vote <= edge(bins)) touched_.push_back(std::min(bin_of(vote), bins - 1));
        }
        for (const Index bin : touched_) ++counts_[bin];

        Peak best;
        for (const Index bin : touched_) {
            const Peak here{std::exchange(counts_[bin], 0), edge(bin)};
            if (here.count > best.count ||
                (here.count == best.count && here.lower_edge < best.lower_edge)) {
                best = here;
            }
        }
        return best;
    }

private:
    double edge(Index bin) const { return static_cast<double>(bin) * bin_size_; }

    Index bin_count(double most) const {
        constexpr double max_edges = 0x1p27;
        const double edges = std::ceil((most + bin_size_) / bin_size_);
        if (!(edges <= max_edges))
            throw std::invalid_argument("accuracy is too small or not finite");
        return std::max<Index>(static_cast<Index>(edges) - 1, 1);
    }

    Index bin_of(double vote) const {
        const auto guess = static_cast<Index>(vote / bin_size_);
        return guess - (vote < edge(guess)) + (vote >= edge(guess + 1));
    }

    double bin_size_;
    std::vector<std::uint32_t> counts_;  // all zero between calls
    std::vector<Index> touched_;
};

}  // namespace

std::vector<Ellipse> find_ellipses(std::span<const Pixel> pixels, const EllipseCriteria& criteria) {
    std::vector<Ellipse> found;
    Voters voters(pixels, criteria);
    Histogram histogram(criteria.bin_size);
    for (std::size_t last = 1; last < pixels.size(); ++last) {
        const Pixel end = pixels[last];
        voters.set_end(end);
        for (const Pixel start : pixels.first(last)) {
            Ellipse ellipse = with_axis(end, start);
            if (ellipse.a <= 0.5 * criteria.min_size) continue;
            const auto votes = voters.poll(ellipse);
            if (votes.empty()) continue;
            const auto [count, b_squared] = histogram.peak(votes);
            if (count <= criteria.threshold) continue;

            ellipse.votes = count;
            ellipse.b = std::sqrt(b_squared);
            orient(ellipse, end, start);
            found.push_back(ellipse);
        }
    }
    return found;
}

}  // namespace vexilon::transform
