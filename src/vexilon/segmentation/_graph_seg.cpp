// Graph-based segmentation.
#include "_host/host.hpp"
#include "measure/_union_label.hpp"
#include "segmentation/region_merging.hpp"

namespace vexilon::segmentation {
namespace {

using namespace host;

ForestRoutines bound_routines{};

void check_channels(const Ref& image) {
    const Ref shape = image.attr("shape");
    require(shape.size() == 3, PyExc_ValueError,
            "image must have three axes: rows, columns, channels");
    const Ref channels = shape[2];
    if (!channels.compare(Py_GT, 3)) return;
    const Ref message = Ref::steal(PyUnicode_FromFormat(
        "Got image with third dimension of %S. This image will be interpreted as a multichannel 2d "
        "image, which may not be intended.",
        channels.get()));
    global("warn")(Ref::borrow(PyExc_RuntimeWarning)(message));
}

Ref edge_costs_by_numpy(const Ref& image) {
    const Ref costs = make_list();
    for (const EdgeSet& set : edge_sets) {
        const auto along = [](Index start, Index reach) {
            return start < reach ? slice(start, -1) : slice(start);
        };
        const auto ends = [&](Pixel end) {
            return image[make_tuple(
                {along(end.row, set.reach().row), along(end.col, set.reach().col)})];
        };
        const Ref difference = ends(set.first) - ends(set.second);
        const Ref squares = np("sum").call({difference * difference}, {{"axis", -1}});
        append(costs, np("sqrt")(squares).attr("ravel")());
    }
    return np("hstack")(costs).attr("astype").call({np("float64")}, {{"copy", false}});
}

/// The costs have the bits of NumPy's sums, which run in order only over a few channels.
Ref edge_costs(const Ref& image) {
    constexpr int pairwise_from = 8;
    if (!image.attr("dtype").compare(Py_EQ, np("float64")) ||
        image.attr("shape")[2].compare(Py_GE, pairwise_from)) {
        return edge_costs_by_numpy(image);
    }
    const StridedArray<const double, 3> pixels(image);
    const auto costs = empty<double>(Shape<1>{edge_count({pixels.extent(0), pixels.extent(1)})});
    measure_edges(pixels, costs);
    return costs.object();
}

constexpr const char* graph_segthon_doc = R"(Segment an image by merging regions of its pixel graph.

Parameters
----------
image : (N, M, C) array
    The input image.
scale : float, optional
    The observation level. Higher means larger clusters.
sigma : float, optional
    The width of the Gaussian kernel that smooths the image first; 0.8 by default.
min_size : int, optional
    The minimum size of a component, enforced in post-processing; 20 by default.

Returns
-------
segment_mask : (N, M) intp array
    The label of each pixel's segment.
)";

Ref graph_segthon(const Call& call) {
    const MergeCriteria criteria{call.real("scale") / 255, call.index("min_size")};
    const Ref sigma = call["sigma"];
    Ref image = call.not_none("image");
    check_channels(image);
    image = global("img_as_float")(image);
    image = global("ndi")
                .attr("gaussian_filter")
                .call({image}, {{"sigma", make_list({sigma, sigma, 0})}});

    const Array<const double, 1> costs(edge_costs(image));
    const Ref shape = image.attr("shape");
    const auto labels = empty<Index>(Shape<2>{to_index(shape[0]), to_index(shape[1])});
    // NumPy's sort decides between edges of equal cost.
    const Array<const Index, 1> order(np("argsort")(costs.object()));
    {
        Unlocked unlocked;
        merge_regions(costs, order, criteria, bound_routines, labels);
    }
    return labels.object();
}

}  // namespace

VEXILON_MODULE("vexilon.segmentation", _graph_seg, module) {
    module.check_numpy_types();
    bound_routines = {module.bind(union_label::find_root), module.bind(union_label::join_trees)};
    module.import_numpy();
    module.import_from("scipy", "ndimage", "ndi");
    module.import_from("..util", "img_as_float");
    module.import_from(".._shared.utils", "warn");
    module.def<graph_segthon>("_graph_segthon(image, scale=1, sigma=0.8, min_size=20)",
                              graph_segthon_doc);
}

}  // namespace vexilon::segmentation
