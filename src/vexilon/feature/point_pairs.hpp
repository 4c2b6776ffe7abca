// Binary descriptors that compare pairs of pixels around a keypoint: BRIEF (Calonder et al., 2010)
// and its steered form (Rublee et al., 2011). A test holds if its first pixel is the darker.
#pragma once

#include <cstdint>

#include "_shared/view.hpp"

namespace vexilon::feature {

/// Row j of each table holds one point of test j, as offsets from the keypoint.
template <class Offset>
struct Pattern {
    View<const Offset, 2> pos0, pos1;
};

/// Sets `descriptors(k, j)` to 1 where test j holds for keypoint k, and leaves the others alone.
/// There is at least one of each. Offsets are (row, column).
void describe_upright(View<const double, 2> image, View<const Index, 2> keypoints,
                      const Pattern<std::int32_t>& pattern, View<std::uint8_t, 2> descriptors);

/// Fills `descriptors`, which has a row for each keypoint, with the first tests of the pattern,
/// turned by that keypoint's orientation. Offsets are (column, row).
void describe_steered(View<const double, 2> image, View<const Index, 2> keypoints,
                      StridedView<const double, 1> orientations,
                      const Pattern<std::int8_t>& pattern, View<std::uint8_t, 2> descriptors);

}  // namespace vexilon::feature
