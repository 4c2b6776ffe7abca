// Segmentation by linking each pixel to the nearest denser one, in the space of position and colour
// (Vedaldi and Soatto, "Quick shift and kernel methods for mode seeking", 2008).
//
// A pixel looks three kernel sizes far along each axis. The kernel size is not NaN.
#pragma once

#include "_shared/view.hpp"

namespace vexilon::segmentation {

/// Adds the Gaussian kernel density at each pixel to `densities`, which holds zeros.
void estimate_densities(View<const double, 3> image, double kernel_size, View<double, 2> densities);

/// The flat index of each pixel's parent, and the distance to it. A pixel that has none is its own
/// parent, at the square root of the greatest double.
struct Links {
    View<Index, 2> parents;
    View<double, 2> lengths;
};

void link_pixels(View<const double, 3> image, double kernel_size, View<const double, 2> densities,
                 const Links& links);

/// Numbers the trees that remain without the links above `max_length`, in the order of their roots.
void label_trees(const Links& links, double max_length, View<Index, 2> labels);

}  // namespace vexilon::segmentation
