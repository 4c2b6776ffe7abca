// SLIC superpixels, and the repair of their connectivity.
#include "_host/host.hpp"
#include "segmentation/connectivity.hpp"
#include "segmentation/slic.hpp"

namespace vexilon::segmentation {
namespace {

using namespace host;

Shape<3> grid_steps(const Shape<3>& shape, Index centres) {
    const Ref steps = make_list();
    for (const Ref& axis : global("regular_grid")(shape, centres)) {
        const Ref step = axis.attr("step");
        append(steps, step.is_none() ? Ref(1) : python_int(step));
    }
    const auto [z, y, x] = steps.unpack<3>();
    return {to_index(z), to_index(y), to_index(x)};
}

constexpr const char* superpixel_km_doc = R"(Cluster voxels by position and colour.

Parameters
----------
image_zyx : (planes, rows, cols, channels) float64 array
segments : (N, 3 + channels) float64 array
    The centres: plane, row, column and colour. They are moved in place.
step : float
    The distance between the initial centres, which scales position against colour.
max_iter : int
    The greatest number of passes.
spacing : float64 array
    The size of a voxel along the three axes.
slic_zero : bool
    Whether each centre's colour distances are scaled by the greatest among its voxels.

Returns
-------
nearest_segments : (planes, rows, cols) intp array
)";

Ref superpixel_km(const Call& call) {
    const auto image = call.array<const double, 4>("image_zyx");
    const auto centres = call.array<double, 2>("segments");
    const auto step = call.real<float>("step");
    const Index max_iter = call.index("max_iter");
    const auto spacing = call.array<const double, 1>("spacing");
    const bool slic_zero = call.flag("slic_zero");

    const Index channels = centres.extent(1) - position_features;
    require(channels >= 0, PyExc_ValueError, "segments must have at least 3 columns");
    require(channels <= image.extent(3), PyExc_ValueError,
            "image_zyx has fewer channels than segments");
    require(spacing.size() >= 3, PyExc_ValueError, "spacing must have at least 3 elements");

    const Shape<3> shape{image.extent(0), image.extent(1), image.extent(2)};
    const SlicOptions options{.grid_steps = grid_steps(shape, centres.extent(0)),
                              .spacing = {spacing[0], spacing[1], spacing[2]},
                              .spatial_weight = 1 / static_cast<double>(step * step),
                              .max_passes = max_iter,
                              .slic_zero = slic_zero};
    const auto labels = zeros<Index>(shape);
    {
        Unlocked unlocked;
        cluster(image, centres, options, labels);
    }
    return np("asarray")(labels.object());
}

constexpr const char* enforce_label_connectivity_doc =
    R"(Give each connected region of equal label a label of its own.

Parameters
----------
segments : (planes, rows, cols) intp array
n_segments : int
    Not used.
min_size : int
    Smaller regions are merged into a neighbour.
max_size : int
    Larger regions are cut.

Returns
-------
connected_segments : (planes, rows, cols) intp array
)";

Ref enforce_label_connectivity(const Call& call) {
    const auto labels = call.array<const Index, 3>("segments");
    call.index("n_segments");
    const Index min_size = call.index("min_size");
    const Index max_size = call.index("max_size");
    // The error that making a queue of that many rows would give.
    require(max_size >= 0, PyExc_ValueError, "negative dimensions are not allowed");
    require(max_size >= 1, PyExc_ValueError, "max_size must be at least 1");

    const auto regions = empty<Index>(labels.shape());
    {
        Unlocked unlocked;
        enforce_connectivity(labels, min_size, max_size, regions);
    }
    return np("asarray")(regions.object());
}

}  // namespace

VEXILON_MODULE("vexilon.segmentation", _superpixel_km, module) {
    module.check_numpy_types();
    module.import_numpy();
    module.import_from("..util", "regular_grid");
    module.def<superpixel_km>(
        "_superpixel_km_cython(image_zyx, segments, step, max_iter, spacing, slic_zero)",
        superpixel_km_doc);
    module.def<enforce_label_connectivity>(
        "_enforce_label_connectivity_cython(segments, n_segments, min_size, max_size)",
        enforce_label_connectivity_doc);
}

}  // namespace vexilon::segmentation
