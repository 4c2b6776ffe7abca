// One scale of a centre-surround detector.
#include "_host/host.hpp"
#include "feature/box_difference.hpp"

namespace vexilon::feature {
namespace {

using namespace host;

void censure_dob_loop(const Call& call) {
    const Index n = call.index("n");
    const auto integral = call.array<double, 2>("integral_img", {.or_none = true});
    const auto filtered = call.array<double, 2>("filtered_image", {.or_none = true});
    const BoxWeights weights{call.real("inner_weight"), call.real("outer_weight")};
    for (const char* name : {"integral_img", "filtered_image"}) call.not_none(name);

    Unlocked unlocked;
    difference_of_boxes(integral, n, weights, filtered);
}

}  // namespace

VEXILON_MODULE("vexilon.feature", center_surround, module) {
    module.def<censure_dob_loop>(
        "_censure_dob_loop(n, integral_img, filtered_image, inner_weight, outer_weight)");
}

}  // namespace vexilon::feature
