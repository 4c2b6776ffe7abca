// The watershed transform by flooding from markers (Meyer, "Color image segmentation", 1992), with
// the compactness term of Neubert and Protzel (2014).
#pragma once

#include <cstdint>

#include "_shared/view.hpp"

namespace vexilon::morphology {

/// All images are raveled and of one length. A negative index counts from the end.
struct Landscape {
    View<const double, 1> image;
    View<const std::int8_t, 1> mask;        // pixels where it is 0 are never flooded
    View<const std::int32_t, 1> structure;  // the offsets of a pixel's neighbours
    View<const std::int32_t, 1> strides;    // of the image before it was raveled
    double compactness;                     // if above 0, the cost of distance from the marker
};

/// Spreads the labels that `labels` holds at one or more `markers` over its zeros, lowest first.
/// With `lines`, pixels where two regions meet get the greatest negative label that is below all
/// markers' labels.
void flood(const Landscape& landscape, View<const std::int32_t, 1> markers, bool lines,
           View<std::int32_t, 1> labels);

}  // namespace vexilon::morphology
