// Watershed flooding from markers.
#include <cstdint>

#include "_host/host.hpp"
#include "morphology/flood.hpp"

namespace vexilon::morphology {
namespace {

using namespace host;

constexpr const char* watershed_raveled_doc =
    R"(Flood labels outward from markers, lowest pixels first.

Parameters
----------
image : 1-D float64 array
    The raveled heights.
marker_locations : int32 array
    The indices of the markers.
structure : int32 array
    The offsets from a pixel to its neighbours.
mask : 1-D int8 array
    0 where nothing is flooded, which must include the border of the image.
strides : int32 array
    The element strides of the image before it was raveled.
compactness : float
    If above 0, this times a pixel's distance from the marker is added to its height.
output : 1-D int32 array
    The markers' labels, and 0 elsewhere. Filled in place.
wsl : bool
    Whether pixels where regions meet get a label of their own, negative and below all others.
)";

void watershed_raveled(const Call& call) {
    constexpr ArrayOptions integers{.or_none = true, .type_name = "DTYPE_INT32_t"};
    const auto image = call.array<const double, 1>("image", {.or_none = true});
    const auto markers = call.array<const std::int32_t, 1>("marker_locations", integers);
    const auto structure = call.array<const std::int32_t, 1>("structure", integers);
    const auto mask =
        call.array<const std::int8_t, 1>("mask", {.or_none = true, .type_name = "DTYPE_BOOL_t"});
    const auto strides = call.array<const std::int32_t, 1>("strides", {.or_none = true});
    const double compactness = call.real("compactness");
    const auto output = call.array<std::int32_t, 1>("output", integers);
    const bool lines = call.integer<std::int8_t>("wsl", "npy_int8") != 0;

    if (markers.empty()) return;
    call.not_none("image");
    if (!structure.empty()) call.not_none("mask");
    call.not_none("output");
    flood({image, mask, structure, strides, compactness}, markers, lines, output);
}

}  // namespace

VEXILON_MODULE("vexilon.morphology", _watershed, module) {
    module.check_numpy_types();
    module.import_numpy();
    module.def<watershed_raveled>(
        "watershed_raveled(image, marker_locations, structure, mask, strides, compactness, "
        "output, wsl)",
        watershed_raveled_doc);
}

}  // namespace vexilon::morphology
