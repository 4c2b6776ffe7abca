// The boundary modes' coordinate mapping, for Python.
#include "_shared/interpolation.hpp"

#include "_host/host.hpp"

namespace vexilon {
namespace {

using namespace host;

Ref coord_map_py(const Call& call) {
    const Index dim = call.index("dim");
    const auto coord = call.integer<Index>("coord");
    const auto mode = static_cast<Mode>(to_initial(call["mode"]));
    require(dim > 0 || !is_periodic(mode), PyExc_ValueError, "dim must be positive");
    return coord_map(dim, coord, mode);
}

}  // namespace

VEXILON_MODULE("vexilon._shared", interpolation, module) {
    module.check_numpy_types();
    module.import_numpy();
    module.def<coord_map_py>("coord_map_py(dim, coord, mode)",
                             "Map `coord` into an axis of `dim` elements by a boundary mode.");
}

}  // namespace vexilon
