#include "measure/polygon_mask.hpp"

#include <algorithm>
#include <cmath>

#include "_shared/numeric.hpp"
#include "_shared/polygon.hpp"

namespace vexilon::measure {
namespace {

/// How many of the integers 0 to `count` - 1 lie below `bound`; none do below NaN.
Index count_below(double bound, Index count) {
    return bound > 0 ? static_cast<Index>(std::min(std::ceil(bound), static_cast<double>(count)))
                     : 0;
}

/// An edge that crosses a column at x flips every row below x. Only the last of those is marked.
VEXILON_HOT void mark_crossings(const PolygonEdge edge, View<std::uint8_t, 2> mask) noexcept {
    const auto [rows, cols] = mask.shape();
    const Index end = count_below(edge.high(), cols);
    for (Index col = count_below(edge.low(), cols); col < end; ++col) {
        const Index flipped = count_below(edge.x_at(static_cast<double>(col)), rows);
        if (flipped > 0) mask(flipped - 1, col) ^= 1;
    }
}

/// Carries the marks toward row 0, all columns at once.
VEXILON_HOT void spread_crossings(View<std::uint8_t, 2> mask) noexcept {
    const auto [rows, cols] = mask.shape();
    for (Index row = rows - 1; row > 0; --row) {
        const std::uint8_t* from = mask[row].data();
        std::uint8_t* to = mask[row - 1].data();
        for (Index col = 0; col < cols; ++col) to[col] ^= from[col];
    }
}

}  // namespace

void fill_polygon(View<const double, 1> xp, View<const double, 1> yp, View<std::uint8_t, 2> mask) {
    if (mask.empty()) return;
    for (Index i = 0; i < xp.size(); ++i) {
        const auto edge = PolygonEdge::at(i, xp.size(), xp.data(), yp.data());
        if (edge.rises()) mark_crossings(edge, mask);
    }
    spread_crossings(mask);
}

}  // namespace vexilon::measure
