// Labelling of connected components. Also publishes the union-find routines.
#include "measure/_union_label.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "_host/host.hpp"
#include "_shared/grid.hpp"
#include "measure/components.hpp"

namespace vexilon::measure {
namespace {

using namespace host;

constexpr const char* get_swaps_doc =
    R"(Tell which axes to swap to turn an illegal array shape into a legal one.

Returns a list of tuples, each to be passed to `np.swapaxes`.
)";

Ref get_swaps(const Call& call) {
    std::vector<Index> ones, bigs;
    Index axis = 0;
    for (const Ref& extent : np("array")(call["shp"])) {
        if (extent.compare(Py_EQ, 1)) ones.push_back(axis);
        if (extent.compare(Py_GT, 1)) bigs.push_back(axis);
        ++axis;
    }
    std::ranges::reverse(ones);

    Ref swaps = make_list();
    for (std::size_t k = 0; k < std::min(ones.size(), bigs.size()) && ones[k] > bigs[k]; ++k) {
        append(swaps, make_tuple({np("intp")(ones[k]), np("intp")(bigs[k])}));
    }
    return swaps;
}

Ref apply_swaps(const Call& call) {
    Ref array = call["arr"];
    for (const Ref& swap : call["swaps"]) {
        const auto [one, big] = swap.unpack<2>();
        array = array.attr("swapaxes")(one, big);
    }
    return array;
}

constexpr const char* reshape_array_doc =
    R"(Rotate the array so that all 1s of its shape come first.

The shape (3, 1, 4) is illegal; (1, 3, 4) and (1, 4, 3) are correct.

Returns the fixed array and a record of what was done.
)";

Ref reshape_array(const Call& call) {
    const Ref swaps = global("_get_swaps")(call["arr"].attr("shape"));
    return make_tuple({global("_apply_swaps")(call["arr"], swaps), swaps});
}

constexpr const char* undo_reshape_array_doc = R"(Do the opposite of `reshape_array`.

Parameters
----------
arr : array
    The array to revert.
swaps : list
    The second result of `reshape_array`.
)";

Ref undo_reshape_array(const Call& call) {
    return global("_apply_swaps")(call["arr"], call["swaps"][slice(none(), none(), -1)]);
}

std::int32_t to_extent(const Ref& object) { return to_integer<std::int32_t>(object, "npy_int32"); }

shape_info get_shape_info(const Ref& shape) {
    const Index ndim = shape.size();
    require(ndim >= 1 && ndim <= 3, PyExc_NotImplementedError,
            "Only for images of dimension 1-3 are supported, got a %zdD one", ndim);
    shape_info info{.ndim = static_cast<std::int32_t>(ndim)};
    info.x = to_extent(shape[ndim - 1]);
    if (ndim >= 2) info.y = to_extent(shape[ndim - 2]);
    if (ndim == 3) info.z = to_extent(shape[0]);
    info.element_count = to_extent(element_count<3>({info.x, info.y, info.z}));
    return info;
}

struct bginfo {
    DTYPE_t bg_value;
    DTYPE_t bg_node;
};

bginfo get_bginfo(const Ref& background) {
    return {background.is_none() ? 0 : to_integer<DTYPE_t>(background),
            to_integer<DTYPE_t>(global("BG_NODE_NULL"))};
}

/// Moves `bg_node` to the first background element, if any. Returns whether the background is
/// one component, as it is unless `BG_NODE_NULL` has been rebound to that element's index.
bool scanBG(View<const DTYPE_t, 1> data, bginfo& bg) {
    const auto first = std::ranges::find(data, bg.bg_value);
    if (first != data.end()) bg.bg_node = first - data.begin();
    const bool unset = Ref(bg.bg_node).compare(Py_EQ, global("BG_NODE_NULL"));
    return first != data.end() && !unset;
}

Ref neighbors_to_connectivity(const Ref& neighbors, std::int32_t ndim) {
    global("warn")(Ref::borrow(PyExc_DeprecationWarning)(
        "The argument 'neighbors' is deprecated, use 'connectivity' instead"));
    if (neighbors.compare(Py_EQ, 4)) return 1;
    if (neighbors.compare(Py_EQ, 8)) return ndim;
    const Ref format = "Neighbors must be either 4 or 8, got '%d'.\n";
    raise(PyExc_ValueError, "%U",
          Ref::steal(PyUnicode_Format(format.get(), neighbors.get())).get());
}

DTYPE_t to_connectivity(const Ref& neighbors, Ref connectivity, std::int32_t ndim) {
    if (!neighbors.is_none()) connectivity = neighbors_to_connectivity(neighbors, ndim);
    if (connectivity.is_none()) return ndim;
    require(Ref(1).compare(Py_LE, connectivity) && connectivity.compare(Py_LE, ndim),
            PyExc_ValueError, "Connectivity below 1 or above %d is illegal.", ndim);
    return to_integer<DTYPE_t>(connectivity);
}

constexpr const char* label_doc = R"(Label the connected regions of equal value.

Parameters
----------
input : array
    Of one to three dimensions and fewer than 2**31 elements, which are compared as integers.
neighbors : {4, 8}, optional
    Deprecated: stands for a `connectivity` of 1, or for the full one.
background : int, optional
    The value that gets the label 0; 0 by default.
return_num : bool, optional
    Whether to return the number of regions as well.
connectivity : int, optional
    Along how many axes at most two neighbours differ; along all by default.

Returns
-------
labels : intp array
    The regions, numbered from 1.
num : int
    The largest label, if `return_num` is true.
)";

Ref label(const Call& call) {
    const auto [input_corrected, swaps] = global("reshape_array")(call["input"]).unpack<2>();
    to_extent(input_corrected.attr("size"));  // refused before a copy of 16 GiB is made
    const Ref converted =
        np("array").call({input_corrected}, {{"dtype", global("DTYPE")}, {"order", "C"}});
    const Array<DTYPE_t, 1> data(converted.attr("ravel")());

    const Ref shape = input_corrected.attr("shape");
    const shape_info shapeinfo = traced("get_shape_info", [&] { return get_shape_info(shape); });
    require(data.size() == shapeinfo.element_count, PyExc_ValueError,
            "the input does not have the elements of its shape");
    bginfo bg = traced("get_bginfo", [&] { return get_bginfo(call["background"]); });
    const DTYPE_t connectivity =
        to_connectivity(call["neighbors"], call["connectivity"], shapeinfo.ndim);
    const bool background_joined = traced("scanBG", [&] { return scanBG(data, bg); });

    DTYPE_t count = label_components(data.data(), shapeinfo, bg.bg_value, connectivity);
    if (!background_joined && bg.bg_node >= 0 && bg.bg_node < data.size()) {
        count = label_background_apart(data, bg.bg_node, count);
    }
    const Ref labels = global("undo_reshape_array")(data.object().attr("reshape")(shape), swaps);
    return call.flag("return_num") ? make_tuple({labels, count}) : labels;
}

}  // namespace

VEXILON_MODULE("vexilon.measure", _union_label, module) {
    module.publish(union_label::find_root, find_root<Index>);
    module.publish(union_label::set_root, set_root<Index>);
    module.publish(union_label::join_trees, join_trees<Index>);
    module.check_numpy_types();

    module.import_numpy();
    module.import_from(".._shared.utils", "warn");
    module.set("DTYPE", np("intp"));
    module.set("BG_NODE_NULL", -999);
    module.def<get_swaps>("_get_swaps(shp, /)", get_swaps_doc);
    module.def<apply_swaps>("_apply_swaps(arr, swaps)");
    module.def<reshape_array>("reshape_array(arr, /)", reshape_array_doc);
    module.def<undo_reshape_array>("undo_reshape_array(arr, swaps)", undo_reshape_array_doc);
    module.def<label>(
        "label_cython(input, neighbors=None, background=None, return_num=False, connectivity=None)",
        label_doc);
}

}  // namespace vexilon::measure
