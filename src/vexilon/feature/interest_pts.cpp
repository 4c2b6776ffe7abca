// Corner responses and the orientation of corners.
#include <cstdint>

#include "_host/host.hpp"
#include "feature/centroid.hpp"
#include "feature/moravec.hpp"
#include "feature/segment_test.hpp"

namespace vexilon::feature {
namespace {

using namespace host;

Index extent_of(const Ref& array, Index axis) { return to_index(array.attr("shape")[axis]); }

constexpr const char* corner_moravec_doc = R"(Compute Moravec corner measure response image.

The detector is among the simplest and comparatively fast, but not rotation invariant.

Parameters
----------
image : 2-D array
    The grey image, of any real type.
window_size : int, optional (default 1)
    The half-width of the window, and its largest shift along each axis.

Returns
-------
response : 2-D float64 array
    The response image; 0 within twice `window_size` of the border.

Examples
--------
>>> dot = np.zeros((7, 7))
>>> dot[3, 3] = 1
>>> _corner_moravec(dot).astype(int)
array([[0, 0, 0, 0, 0, 0, 0],
       [0, 0, 0, 0, 0, 0, 0],
       [0, 0, 1, 1, 1, 0, 0],
       [0, 0, 1, 2, 1, 0, 0],
       [0, 0, 1, 1, 1, 0, 0],
       [0, 0, 0, 0, 0, 0, 0],
       [0, 0, 0, 0, 0, 0, 0]])
)";

Ref corner_moravec(const Call& call) {
    const Index window_size = call.index("window_size");
    const Ref image = call["image"];
    const Shape<2> shape{extent_of(image, 0), extent_of(image, 1)};
    const Array<double, 2> cimage(np("ascontiguousarray")(global("img_as_float")(image)));

    const auto out = zeros<double>(shape);
    {
        Unlocked unlocked;
        moravec_response(cimage, window_size, out);
    }
    return np("asarray")(out.object());
}

Ref corner_fast(const Call& call) {
    const auto image = call.array<double, 2>("image", {.or_none = true});
    const auto n = static_cast<std::uint8_t>(call.integer<std::int8_t>("n"));
    const double threshold = call.real("threshold");

    const auto response = zeros<double>(image.shape());
    {
        Unlocked unlocked;
        fast_response(image, n, threshold, response);
    }
    return np("asarray")(response.object());
}

constexpr const char* corner_orientations_doc = R"(Compute the orientation of corners.

The orientation is the angle of the vector from a corner to the intensity centroid of its
neighbourhood, which the first-order moments about the corner give.

Parameters
----------
image : 2-D array
    The grey image, taken as 0 beyond its border.
corners : (N, 2) intp array
    The corners as (row, col).
mask : 2-D array with odd extents
    Non-zero where a pixel belongs to the neighbourhood.

Returns
-------
orientations : (N,) float64 array
    The angles in the range [-pi, pi]: 0 is to the right, pi / 2 downwards.

Examples
--------
>>> square = np.zeros((12, 12))
>>> square[3:9, 3:9] = 1
>>> corners = np.array([[3, 3], [3, 8], [8, 3], [8, 8]])
>>> np.rad2deg(_corner_orientations(square, corners, np.ones((7, 7))))
array([  45.,  135.,  -45., -135.])
)";

Ref corner_orientations(const Call& call) {
    const auto corners = call.strided<Index, 2>("corners", {.or_none = true});
    const Ref image = global("_prepare_grayscale_input_2D")(call["image"]);
    const Ref mask = call["mask"];
    require(extent_of(mask, 0) % 2 == 1 && extent_of(mask, 1) % 2 == 1, PyExc_ValueError,
            "Size of mask must be uneven.");

    const Ref non_zero = mask.comparison(Py_NE, 0);
    const Array<std::uint8_t, 2> cmask(
        np("ascontiguousarray").call({non_zero}, {{"dtype", np("uint8")}}));
    const Index mrows2 = cmask.extent(0) / 2, mcols2 = cmask.extent(1) / 2;
    const Ref widths = make_tuple({Shape<2>{mrows2, mrows2}, Shape<2>{mcols2, mcols2}});
    const StridedArray<double, 2> padded(
        np("pad").call({image, widths}, {{"mode", "constant"}, {"constant_values", 0}}));

    const auto orientations = zeros<double>(Shape<1>{corners.extent(0)});
    {
        Unlocked unlocked;
        centroid_orientations(padded, corners, cmask, orientations);
    }
    return np("asarray")(orientations.object());
}

}  // namespace

VEXILON_MODULE("vexilon.feature", interest_pts, module) {
    module.check_numpy_types();
    module.import_numpy();
    module.import_from("..util", "img_as_float");
    module.import_from("..color", "rgb2grey");
    module.import_from(".util", "_prepare_grayscale_input_2D");
    module.def<corner_moravec>("_corner_moravec(image, window_size=1)", corner_moravec_doc);
    module.def<corner_fast>("_corner_fast(image, n, threshold)");
    module.def<corner_orientations>("_corner_orientations(image, corners, mask)",
                                    corner_orientations_doc);
}

}  // namespace vexilon::feature
