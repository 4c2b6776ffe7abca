// Connected components of equal value, by union-find over the runs of each row.
#pragma once

#include <cstdint>

#include "_shared/view.hpp"

namespace vexilon::measure {

using DTYPE_t = Index;

/// The extents of an array of one to three dimensions, the fastest axis first.
struct shape_info {
    std::int32_t x = 1, y = 1, z = 1;
    DTYPE_t element_count = 0;
    std::int32_t ndim = 0;

    Index ravel_index(Index column, Index row, Index plane) const {
        return column + x * (row + y * plane);
    }
};

/// Replaces the values by labels: 0 for `bg_value`, and 1, 2, ... for the components in the order
/// of their first elements. Neighbours differ along at most `connectivity` axes.
/// `data` holds the `element_count` values, fewer than 2^31. Returns the number of components.
DTYPE_t label_components(DTYPE_t* data, const shape_info& shape, DTYPE_t bg_value,
                         DTYPE_t connectivity);

/// Renumbers `labels`, as `label_components` left them, as if every background element were a
/// component of its own. The component that begins at `bg_node` gets 0, the others 1, 2, ... in the
/// order of their first elements. Returns their number.
DTYPE_t label_background_apart(View<DTYPE_t, 1> labels, Index bg_node, DTYPE_t count);

}  // namespace vexilon::measure
