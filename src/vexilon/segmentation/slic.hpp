// Superpixels by k-means in the space of position and colour (Achanta et al., "SLIC superpixels
// compared to state-of-the-art superpixel methods", 2012).
#pragma once

#include <array>

#include "_shared/view.hpp"

namespace vexilon::segmentation {

/// A centre is a row of (plane, row, column), followed by its mean of each channel that counts.
inline constexpr Index position_features = 3;

struct SlicOptions {
    Shape<3> grid_steps;            // a centre looks two of these far along each axis
    std::array<double, 3> spacing;  // the size of a voxel
    double spatial_weight;
    Index max_passes;
    bool slic_zero;  // scales each centre's colour distances by the greatest that it has met
};

/// Assigns voxels to centres and moves the centres to their means, in turn. `labels` holds zeros.
/// A centre that is left without voxels becomes NaN. Centres that lie in the image's memory write
/// into the image as they move, and each pass reads it as it then is.
void cluster(View<const double, 4> image, View<double, 2> centres, const SlicOptions& options,
             View<Index, 3> labels);

}  // namespace vexilon::segmentation
