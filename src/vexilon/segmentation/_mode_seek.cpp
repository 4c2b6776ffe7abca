// Quickshift segmentation.
#include <cmath>

#include "_host/host.hpp"
#include "segmentation/quickshift.hpp"

namespace vexilon::segmentation {
namespace {

using namespace host;

constexpr double tie_breaking_noise = 1e-05;

constexpr const char* mode_seekthon_doc = R"(Segment an image by quickshift mode seeking.

Parameters
----------
image : (rows, cols, channels) float64 array
    Its scale sets the weight of colour against position.
kernel_size : float
    The width of the Gaussian kernel that estimates the density.
max_dist : float
    Longer links between pixels are cut.
return_tree : bool
    Whether to return the links too, as they were before the cut.
random_seed : int
    Seeds the noise that breaks ties in the density.

Returns
-------
labels : (rows, cols) intp array
parent, dist_parent : (rows, cols) arrays
    Only with `return_tree`: the flat index of each pixel's parent, and the distance to it.
)";

Ref mode_seekthon(const Call& call) {
    const auto image = call.array<const double, 3>("image", {.or_none = true});
    const double kernel_size = call.real("kernel_size");
    const double max_dist = call.real("max_dist");
    const bool return_tree = call.flag("return_tree");
    const Ref random_state = np("random").attr("RandomState")(call.whole<int>("random_seed"));
    require(!std::isnan(kernel_size), PyExc_ValueError, "kernel_size must not be NaN");

    const Shape<2> shape{image.extent(0), image.extent(1)};
    const auto exact = zeros<double>(shape);
    {
        Unlocked unlocked;
        estimate_densities(image, kernel_size, exact);
    }
    const Ref noise =
        random_state.attr("normal").call({}, {{"scale", tie_breaking_noise}, {"size", shape}});
    const Array<const double, 2> densities(exact.object() + noise);
    require(densities.shape() == shape, PyExc_ValueError, "the noise has another shape");

    const auto parents = empty<Index>(shape), labels = empty<Index>(shape);
    const auto lengths = empty<double>(shape);
    {
        Unlocked unlocked;
        link_pixels(image, kernel_size, densities, {parents, lengths});
    }
    label_trees({parents, lengths}, max_dist, labels);
    return return_tree ? make_tuple({labels.object(), parents.object(), lengths.object()})
                       : labels.object();
}

}  // namespace

VEXILON_MODULE("vexilon.segmentation", _mode_seek, module) {
    module.check_numpy_types();
    module.import_numpy();
    module.def<mode_seekthon>(
        "_mode_seekthon(image, kernel_size, max_dist, return_tree, random_seed)",
        mode_seekthon_doc);
}

}  // namespace vexilon::segmentation
