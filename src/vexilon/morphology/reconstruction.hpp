// Grey-scale reconstruction by a single walk from the highest rank down (Robinson and Whelan,
// "Efficient morphological reconstruction: a downhill filter", 2004).
#pragma once

#include <cstdint>

#include "_shared/view.hpp"

namespace vexilon::morphology {

/// The pixels of a seed image, followed by those of its mask, linked in order of falling rank.
struct RankList {
    static constexpr Index end = -1;

    View<std::uint32_t, 1> ranks;
    View<std::int32_t, 1> previous, next;
    Index image_size;
};

/// Raises the seed's ranks as far as the mask's allow, walking the list from `start` until it ends
/// or reaches a seed pixel of rank 0. `offsets` lead from a pixel to its neighbours.
void reconstruct(const RankList& list, View<const std::int32_t, 1> offsets, Index start);

}  // namespace vexilon::morphology
