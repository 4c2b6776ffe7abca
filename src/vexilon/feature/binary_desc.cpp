// Binary descriptors from the caller's pattern of point pairs.
#include <cstdint>

#include "_host/host.hpp"
#include "feature/point_pairs.hpp"

namespace vexilon::feature {
namespace {

using namespace host;

void brief_loop(const Call& call) {
    const auto image = call.array<double, 2>("image", {.or_none = true});
    const auto descriptors = call.array<std::uint8_t, 2>("descriptors", {.or_none = true});
    const auto keypoints = call.array<Index, 2>("keypoints", {.or_none = true});
    const auto pos0 = call.array<std::int32_t, 2>("pos0", {.or_none = true});
    const auto pos1 = call.array<std::int32_t, 2>("pos1", {.or_none = true});

    if (keypoints.extent(0) == 0 || pos0.extent(0) == 0) return;
    for (const char* name : {"image", "descriptors", "pos1"}) call.not_none(name);
    Unlocked unlocked;
    describe_upright(image, keypoints, {pos0, pos1}, descriptors);
}

}  // namespace

VEXILON_MODULE("vexilon.feature", binary_desc, module) {
    module.check_numpy_types();
    module.def<brief_loop>("_brief_loop(image, descriptors, keypoints, pos0, pos1)");
}

}  // namespace vexilon::feature
