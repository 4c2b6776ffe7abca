// Thinning of binary volumes.
#include <cstdint>

#include "_host/host.hpp"
#include "morphology/simple_point.hpp"
#include "morphology/volume_thinning.hpp"

namespace vexilon::morphology {
namespace {

using namespace host;

constexpr const char* compute_thin_image_doc =
    R"(Thin a binary volume in place and return a view of it.

`img` is a 3-D uint8 array of zeros and ones with a layer of zeros on all six faces. If it has
three planes, the middle one is thinned as a 2-D image.
)";

Ref compute_thin_image(const Call& call) {
    const auto volume = call.array<std::uint8_t, 3>("img", {.type_name = "pixel_type"});
    // The thinner's sets of voxels are all that needs memory, and so all that can fail.
    traced("find_simple_point_candidates", [&] { thin_volume(volume); });
    return np("asarray")(plain_buffer(volume.object()));
}

Ref fill_euler_lut(const Call& /*call*/) {
    const auto lut = zeros<std::int32_t>(Shape<1>{2 * std::ssize(euler_table)});
    for (Index i = 0; i < std::ssize(euler_table); ++i) lut[2 * i + 1] = euler_table[i];
    return lut.object();
}

}  // namespace

VEXILON_MODULE("vexilon.morphology", _thin_vol, module) {
    module.check_numpy_types();
    module.import_numpy();
    module.def<compute_thin_image>("_compute_thin_image(img, /)", compute_thin_image_doc);
    module.def<fill_euler_lut>(
        "fill_Euler_LUT()",
        "Return each octant configuration's share of the change in the Euler characteristic.");
}

}  // namespace vexilon::morphology
