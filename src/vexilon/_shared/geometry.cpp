// Publishes the point-in-polygon routines. Nothing here is callable from Python.
#include "_shared/geometry.hpp"

#include "_host/host.hpp"

namespace vexilon {

VEXILON_MODULE("vexilon._shared", geometry, module) {
    module.publish(geometry::point_in_polygon, point_in_polygon);
    module.publish(geometry::points_in_polygon, points_in_polygon);
}

}  // namespace vexilon
