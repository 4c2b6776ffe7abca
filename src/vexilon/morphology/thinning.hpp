// Table-driven thinning of binary images. Any non-zero byte is foreground.
#pragma once

#include <cstdint>

#include "_shared/view.hpp"

namespace vexilon::morphology {

/// Thins `image` in place to lines of ones, one pixel wide, in pairs of parallel sub-passes (Zhang
/// and Suen, "A fast parallel algorithm for thinning digital patterns", 1984). Its outermost pixels
/// must be background.
void skeletonize(View<std::uint8_t, 2> image);

/// Gives each pixel its configuration: nine bits for its 3 x 3 block, row by row, the upper left
/// pixel lowest. Pixels beyond the image are background.
void index_configurations(View<const std::uint8_t, 2> image, View<Index, 2> out);

/// For each k of `order` in turn, replaces the pixel (rows[k], cols[k]) by the table's entry for
/// its configuration at that moment. The pixel itself always counts as foreground.
void rewrite_in_order(View<std::uint8_t, 2> image, View<const Index, 1> rows,
                      View<const Index, 1> cols, View<const std::int32_t, 1> order,
                      View<const std::uint8_t, 1> table);

}  // namespace vexilon::morphology
