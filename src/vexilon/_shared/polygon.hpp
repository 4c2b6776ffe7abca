// The even-odd test of points against a polygon.
//
// A point is inside when a ray from it toward increasing x crosses the boundary an odd number of
// times. The boundary is half open: its low sides belong to the polygon, its high sides do not.
#pragma once

#include <cstdint>

#include "_shared/view.hpp"

namespace vexilon {

/// The side of a polygon that joins a vertex (x0, y0) to the one before it.
struct PolygonEdge {
    double x0, y0, x1, y1;

    static PolygonEdge at(Index i, Index n, const double* xp, const double* yp) {
        const Index previous = (i == 0 ? n : i) - 1;
        return {xp[i], yp[i], xp[previous], yp[previous]};
    }

    bool spans(double y) const { return (y0 <= y && y < y1) || (y1 <= y && y < y0); }

    /// Whether it spans any height at all: it is not level, and neither height is NaN.
    bool rises() const { return y0 < y1 || y1 < y0; }

    double low() const { return std::min(y0, y1); }
    double high() const { return std::max(y0, y1); }

    /// The order of operations decides points on the boundary.
    double x_at(double y) const { return (x1 - x0) * (y - y0) / (y1 - y0) + x0; }

    bool crosses_ray_from(double x, double y) const { return spans(y) && x < x_at(y); }
};

/// 1 if (x, y) lies inside the polygon with the n vertices (xp[i], yp[i]), else 0.
std::uint8_t point_in_polygon(Index n, const double* xp, const double* yp, double x,
                              double y) noexcept;

/// Sets result[k] to point_in_polygon of (x[k], y[k]) for each of the m points.
void points_in_polygon(Index n, const double* xp, const double* yp, Index m, const double* x,
                       const double* y, std::uint8_t* result) noexcept;

}  // namespace vexilon
