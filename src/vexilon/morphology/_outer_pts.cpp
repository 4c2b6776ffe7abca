// Candidates for the convex hull of a binary image.
#include <cstdint>

#include "_host/host.hpp"
#include "morphology/hull_candidates.hpp"

namespace vexilon::morphology {
namespace {

using namespace host;

Ref possible_hull(const Call& call) {
    const auto pixels =
        hull_candidates(call.array<const std::uint8_t, 2>("img", {.or_none = true}));
    const auto coords = empty<Index>(Shape<2>{std::ssize(pixels), 2});
    for (Index k = 0; k < coords.extent(0); ++k) {
        coords(k, 0) = pixels[k].row;
        coords(k, 1) = pixels[k].col;
    }
    return coords.object();
}

}  // namespace

VEXILON_MODULE("vexilon.morphology", _outer_pts, module) {
    module.check_numpy_types();
    module.import_numpy();
    module.def<possible_hull>(
        "possible_hull(img, /)",
        "Return the (row, column) of the first and last non-zero pixel of each row and column.");
}

}  // namespace vexilon::morphology
