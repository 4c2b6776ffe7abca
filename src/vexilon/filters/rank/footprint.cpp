#include "filters/rank/footprint.hpp"

namespace vexilon::filters::rank {

Footprint::Footprint(View<const char, 2> selem, Index centre_row, Index centre_col,
                     Shape<2> image_shape)
    : first_row(centre_row),
      last_row(image_shape[0] - (selem.extent(0) - centre_row)),
      first_col(centre_col),
      last_col(image_shape[1] - (selem.extent(1) - centre_col)) {
    if (selem.empty()) return;

    const auto member = [&](Index i, Index j) { return selem.contains(i, j) && selem(i, j) != 0; };
    for (Index i = 0; i < selem.extent(0); ++i) {
        for (Index j = 0; j < selem.extent(1); ++j) {
            if (!member(i, j)) continue;
            const Index row = i - centre_row, col = j - centre_col;
            const Offset offset{row, col, row * image_shape[1] + col};
            whole.push_back(offset);
            if (!member(i, j + 1)) right_edge.push_back(offset);
            if (!member(i, j - 1)) left_edge.push_back(offset);
            if (!member(i + 1, j)) bottom_edge.push_back(offset);
            if (!member(i - 1, j)) top_edge.push_back(offset);
        }
    }
}

}  // namespace vexilon::filters::rank
