// The inner loop of grey-scale reconstruction.
#include <cstdint>

#include "_host/host.hpp"
#include "morphology/reconstruction.hpp"

namespace vexilon::morphology {
namespace {

using namespace host;

constexpr const char* reconstruction_loop_doc = R"(Reconstruct a seed image under a mask, in place.

Parameters
----------
aranks : uint32 array
    The ranks of the raveled seed, then those of the mask. The border must have rank 0.
aprev, anext : int32 arrays
    A list through all entries, from the highest rank down; -1 at its ends.
astrides : int32 array
    The offsets from a pixel to its neighbours.
current_idx : int
    The first entry of the list.
image_stride : int
    The number of pixels of one image.
)";

void reconstruction_loop(const Call& call) {
    const Index start = call.index("current_idx");
    const Index image_size = call.index("image_stride");
    for (const char* name : {"aranks", "aprev", "anext", "astrides"}) call.ndarray_or_none(name);

    const auto ranks = call.array<std::uint32_t, 1>("aranks");
    const auto previous = call.array<std::int32_t, 1>("aprev");
    const auto next = call.array<std::int32_t, 1>("anext");
    const auto offsets = call.array<const std::int32_t, 1>("astrides");
    reconstruct({ranks, previous, next, image_size}, offsets, start);
}

}  // namespace

VEXILON_MODULE("vexilon.morphology", _morph_rebuild, module) {
    module.check_numpy_types();
    module.def<reconstruction_loop>(
        "reconstruction_loop(aranks, aprev, anext, astrides, current_idx, image_stride)",
        reconstruction_loop_doc);
}

}  // namespace vexilon::morphology
