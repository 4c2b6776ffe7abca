// The points of a pixel grid that lie inside a polygon.
#pragma once

#include <cstdint>

#include "_shared/view.hpp"

namespace vexilon::measure {

/// Sets each element of `mask`, which must hold zeros, to what point_in_polygon gives for x = its
/// row and y = its column.
void fill_polygon(View<const double, 1> xp, View<const double, 1> yp, View<std::uint8_t, 2> mask);

}  // namespace vexilon::measure
