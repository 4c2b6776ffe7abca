// A structuring element as lists of offsets into an image.
#pragma once

#include <vector>

#include "_shared/view.hpp"

namespace vexilon::filters::rank {

struct Offset {
    Index row, col;
    Index flat;  // in elements of the image
};

using Offsets = std::vector<Offset>;

/// The non-zero elements of `selem`, as seen from the one that lies on the output pixel.
struct Footprint {
    Footprint(View<const char, 2> selem, Index centre_row, Index centre_col, Shape<2> image_shape);

    /// Whether all of the element lies inside the image when it is placed on a pixel.
    bool fits(Index r, Index c) const {
        return r >= first_row && r <= last_row && c >= first_col && c <= last_col;
    }

    Offsets whole;
    /// The members whose neighbour on that side is not one: what a step gains or loses.
    Offsets right_edge, left_edge, bottom_edge, top_edge;
    Index first_row, last_row, first_col, last_col;
};

}  // namespace vexilon::filters::rank
