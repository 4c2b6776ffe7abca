#include "_shared/polygon.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>
#include <vector>

#include "_shared/numeric.hpp"

namespace vexilon {
namespace {

/// Below this many points, sorting the edges costs more than it saves.
constexpr Index min_points_for_bands = 32;

/// The edges sorted into horizontal bands, so that a point meets only those near its height.
class EdgeBands {
public:
    EdgeBands(Index n, const double* xp, const double* yp) {
        std::vector<PolygonEdge> edges;
        for (Index i = 0; i < n; ++i) {
            if (const auto edge = PolygonEdge::at(i, n, xp, yp); edge.rises())
                edges.push_back(edge);
        }
        choose_bands(edges);

        // A counting sort. Filling each band from its end leaves starts_ at the beginnings.
        starts_.resize(last_band_ + 2);
        for (const auto& edge : edges) {
            for (Index b = band(edge.low()); b <= band(edge.high()); ++b) ++starts_[b];
        }
        std::partial_sum(starts_.begin(), starts_.end(), starts_.begin());
        members_.resize(starts_.back());
        for (const auto& edge : edges) {
            for (Index b = band(edge.low()); b <= band(edge.high()); ++b)
                members_[--starts_[b]] = edge;
        }
    }

    bool contains(double x, double y) const {
        const Index b = band(y);
        bool inside = false;
        for (Index i = starts_[b]; i < starts_[b + 1]; ++i)
            inside ^= members_[i].crosses_ray_from(x, y);
        return inside;
    }

private:
    /// Takes as many bands as keep the average edge in a few of them, so memory stays linear.
    void choose_bands(const std::vector<PolygonEdge>& edges) {
        const Index most_bands = 4 * std::ssize(edges);
        double top = -std::numeric_limits<double>::infinity();
        double total_rise = 0;
        for (const auto& edge : edges) {
            bottom_ = std::min(bottom_, edge.low());
            top = std::max(top, edge.high());
            total_rise += edge.high() - edge.low();
        }
        const double scale = static_cast<double>(most_bands) / total_rise;
        const double bands = (top - bottom_) * scale;
        if (!std::isfinite(bands)) return;  // a single band holds everything
        scale_ = scale;
        last_band_ = std::min(saturate<Index>(bands), most_bands);
    }

    /// Never decreases with y, so a height that an edge spans lies in one of that edge's bands.
    Index band(double y) const {
        return std::clamp(saturate<Index>((y - bottom_) * scale_), Index{0}, last_band_);
    }

    double bottom_ = std::numeric_limits<double>::infinity();
    double scale_ = 0;
    Index last_band_ = 0;
    std::vector<Index> starts_;
    std::vector<PolygonEdge> members_;
};

}  // namespace

std::uint8_t point_in_polygon(Index n, const double* xp, const double* yp, double x,
                              double y) noexcept {
    bool inside = false;
    for (Index i = 0; i < n; ++i) inside ^= PolygonEdge::at(i, n, xp, yp).crosses_ray_from(x, y);
    return inside;
}

void points_in_polygon(Index n, const double* xp, const double* yp, Index m, const double* x,
                       const double* y, std::uint8_t* result) noexcept {
    if (m >= min_points_for_bands) {
        try {
            const EdgeBands bands(n, xp, yp);
            for (Index k = 0; k < m; ++k) result[k] = bands.contains(x[k], y[k]);
            return;
        } catch (const std::bad_alloc&) {  // NOLINT(bugprone-empty-catch)
            // The plain walk needs no memory.
        }
    }
    for (Index k = 0; k < m; ++k) result[k] = point_in_polygon(n, xp, yp, x[k], y[k]);
}

}  // namespace vexilon
