// The bilateral filter (Tomasi and Manduchi, 1998), with both of its Gaussians in tables.
#pragma once

#include "_shared/interpolation.hpp"
#include "_shared/view.hpp"

namespace vexilon::restoration {

/// The most bins of a colour table, and the longest side of a window.
inline constexpr Index max_table_extent = Index{1} << 30;

/// Fills in the weights of colour distances, in even steps from 0 towards `max_value`.
void fill_color_lut(double sigma, double max_value, View<double, 1> color_lut);

/// Fills in the weights of the positions of a square window.
void fill_range_lut(double sigma, View<double, 2> range_lut);

struct BilateralWeights {
    View<const double, 1> color_lut;
    View<const double, 2> range_lut;  // of an even side, the last row and column are not used
    double max_value;
};

/// Filters a (row, column, channel) image, continued by `mode` and `cval`, into `out`.
void bilateral_filter(View<const double, 3> image, const BilateralWeights& weights, Mode mode,
                      double cval, View<double, 3> out);

}  // namespace vexilon::restoration
