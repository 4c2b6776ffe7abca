// The blob response of box filters.
#include "_host/host.hpp"
#include "feature/box_hessian.hpp"

namespace vexilon::feature {
namespace {

using namespace host;

constexpr const char* hessian_matrix_det_doc =
    R"(Computes the approximate Hessian Determinant over an image.

Parameters
----------
img : 2-D float64 array
    The integral image.
sigma : float
    The standard deviation of the Gaussian whose second derivatives the boxes stand for.

Returns
-------
out : memoryview of a 2-D float64 array
    The determinant at every pixel.

Notes
-----
The running time depends only on the size of the image, not on `sigma`. For `sigma` below 3 the
result is not close to the determinant of the true Hessian.
)";

Ref hessian_matrix_det(const Call& call) {
    const auto integral = call.array<double, 2>("img", {.or_none = true});
    const double sigma = call.real("sigma");

    const Ref model = integral.is_none() ? none() : plain_buffer(integral.object());
    const auto out = of_shape<double>(
        "zeros_like", np("zeros_like").call({model}, {{"dtype", np("double")}}), integral.shape());
    {
        Unlocked unlocked;
        hessian_determinant(integral, sigma, out);
    }
    return memory_view(out.object());
}

}  // namespace

VEXILON_MODULE("vexilon.feature", _blob_boxdet, module) {
    module.check_numpy_types();
    module.import_numpy();
    module.def<hessian_matrix_det>("_hessian_matrix_det(img, sigma)", hessian_matrix_det_doc);
}

}  // namespace vexilon::feature
