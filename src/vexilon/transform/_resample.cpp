// Projective warping of images.
#include <algorithm>

#include "_host/host.hpp"
#include "transform/warp.hpp"

namespace vexilon::transform {
namespace {

using namespace host;

constexpr const char* unknown_mode =
    "Invalid mode specified.  Please use `constant`, `edge`, `wrap`, `reflect` or `symmetric`.";

Shape<2> to_output_shape(const Ref& shape) {
    return {to_index(python_int(shape[0])), to_index(python_int(shape[1]))};
}

constexpr const char* warp_fast_doc = R"(Projective transformation (homography).

Every output pixel (column, row, 1) is multiplied by `H`, and the input is sampled at the
resulting position. The matrix is thus the inverse of the visible motion.

Parameters
----------
image : 2-D array
    The input, of any real type.
H : (3, 3) float64 array
    The transformation from output to input coordinates.
output_shape : (rows, cols), optional
    The shape of the result; that of `image` by default.
order : {0, 1, 2, 3}, optional
    Nearest-neighbour, bilinear (the default), biquadratic or bicubic interpolation.
mode : {'constant', 'edge', 'symmetric', 'reflect', 'wrap'}, optional
    How the image continues beyond its border.
cval : float, optional
    The value beyond the border in mode 'constant', and of positions that are not finite.

Returns
-------
out : 2-D float64 array
)";

Ref warp_fast(const Call& call) {
    const int order = call.integer<int>("order");
    const double cval = call.real("cval");
    const Ref given_image = call.ndarray_or_none("image");
    const Ref given_matrix = call.ndarray_or_none("H");

    const Array<const double, 2> image(
        np("ascontiguousarray").call({given_image}, {{"dtype", np("double")}}));
    const Array<const double, 2> matrix(np("ascontiguousarray")(given_matrix));
    const Mode mode = to_mode(call["mode"], unknown_mode);
    const Ref shape = call["output_shape"];
    const Shape<2> out_shape = shape.is_none() ? image.shape() : to_output_shape(shape);
    require(order >= 0 && order <= max_warp_order, PyExc_ValueError, "order must be 0, 1, 2 or 3");
    require(matrix.shape() == Shape<2>{3, 3}, PyExc_ValueError, "H must have the shape (3, 3)");
    const auto out = zeros<double>(out_shape);

    Homography homography;
    std::ranges::copy(matrix, homography.begin());
    {
        Unlocked unlocked;
        warp({image.data(), image.extent(0), image.extent(1), mode, cval}, homography, order, out);
    }
    return np("asarray")(out.object());
}

}  // namespace

VEXILON_MODULE("vexilon.transform", _resample, module) {
    module.check_numpy_types();
    module.import_numpy();
    module.def<warp_fast>(
        "_warp_fast(image, H, output_shape=None, order=1, mode='constant', cval=0)", warp_fast_doc);
}

}  // namespace vexilon::transform
