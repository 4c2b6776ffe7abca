// Phase unwrapping of volumes.
#include "restoration/_phase_face.hpp"

namespace vexilon::restoration {

VEXILON_MODULE("vexilon.restoration", _phase_vol, module) {
    module.def<unwrap_nd<3>>("unwrap_3d(image, mask, unwrapped_image, wrap_around, seed)");
}

}  // namespace vexilon::restoration
