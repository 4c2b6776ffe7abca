// Binary descriptors from the package's pattern of point pairs, turned with each keypoint.
#include <cstdint>

#include "_host/host.hpp"
#include "feature/point_pairs.hpp"

namespace vexilon::feature {
namespace {

using namespace host;

void load_pattern(const Module& module) {
    const Ref path =
        global("os").attr("path").attr("join")(global("data_dir"), "orb_descriptor_positions.txt");
    module.set("POS", np("loadtxt").call({path}, {{"dtype", np("int8")}}));

    const auto columns = [](const Ref& which) {
        return np("ascontiguousarray")(global("POS")[make_tuple({slice(), which})]);
    };
    module.set("POS0", columns(slice(none(), 2)));
    module.set("POS1", columns(slice(2)));
}

Ref orb_loop(const Call& call) {
    const auto image = call.array<double, 2>("image", {.or_none = true});
    const auto keypoints = call.array<Index, 2>("keypoints", {.or_none = true});
    const auto orientations = call.strided<double, 1>("orientations", {.or_none = true});

    const Index tests = to_index(global("POS").attr("shape")[0]);
    const auto descriptors = zeros<std::uint8_t>(Shape<2>{keypoints.extent(0), tests});
    const Array<std::int8_t, 2> pos0(global("POS0"));
    const Array<std::int8_t, 2> pos1(global("POS1"));
    if (!descriptors.empty()) {
        for (const char* name : {"image", "orientations"}) call.not_none(name);
        Unlocked unlocked;
        describe_steered(image, keypoints, orientations, {pos0, pos1}, descriptors);
    }
    return np("asarray")(descriptors.object());
}

}  // namespace

VEXILON_MODULE("vexilon.feature", binary_desc_rot, module) {
    module.check_numpy_types();
    module.import_nearest("os", "os");
    module.import_numpy();
    module.import_from("..", "data_dir");
    load_pattern(module);
    module.def<orb_loop>("_orb_loop(image, keypoints, orientations)");
}

}  // namespace vexilon::feature
