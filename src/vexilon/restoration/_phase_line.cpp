// Phase unwrapping of signals.
#include "_host/host.hpp"
#include "restoration/unwrap_line.hpp"

namespace vexilon::restoration {
namespace {

using namespace host;

void unwrap_1d(const Call& call) {
    const auto image = call.array<double, 1>("image", {.or_none = true});
    const auto unwrapped = call.array<double, 1>("unwrapped_image", {.or_none = true});
    require(unwrapped.size() >= image.size(), PyExc_ValueError,
            "unwrapped_image must not be shorter than image");
    unwrap_line(image, unwrapped);
}

}  // namespace

VEXILON_MODULE("vexilon.restoration", _phase_line, module) {
    module.def<unwrap_1d>("unwrap_1d(image, unwrapped_image)",
                          "Phase unwrapping using the naive approach.");
}

}  // namespace vexilon::restoration
