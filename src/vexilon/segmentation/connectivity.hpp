// Repair of a label volume whose labels may each cover several separate pieces.
#pragma once

#include "_shared/view.hpp"

namespace vexilon::segmentation {

/// Numbers the 6-connected regions of equal label in scan order, cutting them after `max_size`
/// voxels, which is at least 1. A region under `min_size` joins the last numbered one that it met
/// while it grew, or else region 0.
void enforce_connectivity(View<const Index, 3> labels, Index min_size, Index max_size,
                          View<Index, 3> regions);

}  // namespace vexilon::segmentation
