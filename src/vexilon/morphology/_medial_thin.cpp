// Thinning of 2-D binary images.
#include <cstdint>

#include "_host/host.hpp"
#include "morphology/thinning.hpp"

namespace vexilon::morphology {
namespace {

using namespace host;

Ref fast_skeletonize(const Call& call) {
    const Ref image = call["image"];
    const auto padded_extent = [&](Index axis) { return to_index(image.attr("shape")[axis] + 2); };
    const auto skeleton = zeros<std::uint8_t>(Shape<2>{padded_extent(0), padded_extent(1)});
    const Ref interior = make_tuple({slice(1, -1), slice(1, -1)});
    skeleton.object().set_item(interior, image.comparison(Py_GT, 0));

    skeletonize(skeleton);
    return skeleton.object()[interior].attr("astype")(np("bool_"));
}

constexpr const char* skeletonize_loop_doc =
    R"(Rewrite listed pixels, one after another, by a table.

Parameters
----------
result : 2-D uint8 array
    The binary image, changed in place.
i, j : intp arrays
    The rows and columns of the pixels.
order : int32 array
    Positions in `i` and `j`, in the order in which the pixels are rewritten.
table : uint8 array of 512 entries
    The new value of a pixel for each configuration of its 3 x 3 block.
)";

void skeletonize_loop(const Call& call) {
    const auto result = call.array<std::uint8_t, 2>("result", {.or_none = true});
    const auto rows = call.array<const Index, 1>("i", {.or_none = true});
    const auto cols = call.array<const Index, 1>("j", {.or_none = true});
    const auto order = call.array<const std::int32_t, 1>("order", {.or_none = true});
    const auto table = call.array<const std::uint8_t, 1>("table", {.or_none = true});
    if (order.empty()) return;
    for (const char* name : {"result", "i", "j", "table"}) call.not_none(name);

    rewrite_in_order(result, rows, cols, order, table);
}

Ref table_lookup_index(const Call& call) {
    const auto image = call.array<const std::uint8_t, 2>("image", {.or_none = true});
    const auto indexer = zeros<Index>(image.shape());
    require((image.extent(0) >= 3 && image.extent(1) >= 3) || !assertions_enabled(),
            PyExc_AssertionError, "Please use the slow method for arrays < 3x3");

    index_configurations(image, indexer);
    return np("asarray")(indexer.object());
}

}  // namespace

VEXILON_MODULE("vexilon.morphology", _medial_thin, module) {
    module.check_numpy_types();
    module.import_numpy();
    module.def<fast_skeletonize>("_fast_skeletonize(image, /)",
                                 "Return the skeleton of the pixels above 0 as a bool array.");
    module.def<skeletonize_loop>("_skeletonize_loop(result, i, j, order, table)",
                                 skeletonize_loop_doc);
    module.def<table_lookup_index>(
        "_table_lookup_index(image, /)",
        "Return the configuration, 0 to 511, of each pixel's 3 x 3 block.");
}

}  // namespace vexilon::morphology
