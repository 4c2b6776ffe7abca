// Publishes the rectangle sum of integral images. Nothing here is callable from Python.
#include "_shared/transform.hpp"

#include "_host/host.hpp"

namespace vexilon {

VEXILON_MODULE("vexilon._shared", transform, module) {
    module.publish(shared_transform::integrate, integrate);
}

}  // namespace vexilon
