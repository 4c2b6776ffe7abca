// Non-local means (Buades, Coll and Morel, 2005): every pixel becomes a mean of those around it,
// each weighted by how much its patch resembles the pixel's own.
#pragma once

#include "_shared/view.hpp"

namespace vexilon::restoration {

using IMGDTYPE = float;

/// Patches further apart than this have no weight.
inline constexpr IMGDTYPE MAX_PATCH_DISTANCE = 5;

/// An image or a volume inside a border, as (plane, row, column, channel).
/// An image has one plane, with no border along that axis; a volume has one channel.
struct Padded {
    View<const IMGDTYPE, 4> pixels;
    bool is_volume;
    Index border;

    /// Takes a `length` to each axis that has a border, and 0 to the planes of an image.
    Shape<3> along_axes(Index length) const { return {is_volume ? length : 0, length, length}; }

    /// The interior is the box from `begin` up to, but without, `end`.
    Shape<3> begin() const { return along_axes(border); }
    Shape<3> end() const {
        return {pixels.extent(0) - begin()[0], pixels.extent(1) - border,
                pixels.extent(2) - border};
    }

    /// One, or three and more.
    Index channels() const { return pixels.extent(3); }

    /// Patches are compared in the first channels only.
    Index compared_channels() const { return channels() == 1 ? 1 : 3; }
};

/// Fills the interior of `result` by comparing each patch with all those up to `d` pixels away.
/// A patch reaches as far as the border is wide, and `kernel` weighs its pixels, in C order.
void smooth_by_search(const Padded& image, View<const IMGDTYPE, 1> kernel, Index d,
                      View<IMGDTYPE, 4> result);

/// Fills the interior of `result` shift by shift, with the distances of all patches taken from one
/// integral image (Darbon et al., 2008). `s` is odd, and the border is `s / 2 + d + 1` wide.
void smooth_by_shifts(const Padded& image, Index s, Index d, IMGDTYPE h, View<IMGDTYPE, 4> result);

}  // namespace vexilon::restoration
