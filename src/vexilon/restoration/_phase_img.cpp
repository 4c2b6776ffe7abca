// Phase unwrapping of images.
#include "restoration/_phase_face.hpp"

namespace vexilon::restoration {

VEXILON_MODULE("vexilon.restoration", _phase_img, module) {
    module.def<unwrap_nd<2>>("unwrap_2d(image, mask, unwrapped_image, wrap_around, seed)");
}

}  // namespace vexilon::restoration
