// Thinning of binary volumes to curves.
#pragma once

#include <cstdint>

#include "_shared/view.hpp"

namespace vexilon::morphology {

/// Peels the voxels equal to 1, one direction at a time, for as long as that keeps the topology
/// and the ends of lines. The outermost layer is never changed. A volume of three planes is
/// thinned as the image in its middle.
void thin_volume(View<std::uint8_t, 3> volume);

}  // namespace vexilon::morphology
