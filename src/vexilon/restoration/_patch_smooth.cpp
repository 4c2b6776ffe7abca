// Non-local-means denoising of images and volumes.
#include <algorithm>
#include <string>

#include "_host/host.hpp"
#include "_shared/grid.hpp"
#include "restoration/box.hpp"
#include "restoration/non_local_means.hpp"

namespace vexilon::restoration {
namespace {

using namespace host;

/// An image as (row, column, channel), or a volume as (plane, row, column).
using Pixels = Array<IMGDTYPE, 3>;

struct Parameters {
    Index s, d;
    IMGDTYPE h;

    explicit Parameters(const Call& call)
        : s(call.integer<int>("s")), d(call.integer<int>("d")), h(call.real<IMGDTYPE>("h")) {}
};

/// An even patch size acts as the odd one above it.
Index odd_patch_size(Index s) {
    require(s >= 0, PyExc_ValueError, "the patch size s must not be negative");
    return s | 1;
}

/// The extents themselves come from the buffers, which cannot lie.
void check_shape(const Ref& image) {
    for (const Ref& extent : image.attr("shape").unpack<3>()) to_integer<int>(extent);
}

Ref as_float32(const Ref& array) { return array.attr("astype")(np("float32")); }

Ref mirror(const Ref& image, bool is_volume, Index border) {
    const Ref both = Shape<2>{border, border};
    const Ref widths = is_volume ? Ref(border) : make_tuple({both, both, Shape<2>{0, 0}});
    return np("pad").call({image, widths}, {{"mode", "reflect"}});
}

Padded describe(const Pixels& padded, bool is_volume, Index border) {
    const auto [n0, n1, n2] = padded.shape();
    require(is_volume || n2 == 1 || n2 >= 3, PyExc_ValueError,
            "the image must have one channel, or at least three");
    require(std::min({n0, n1, is_volume ? n2 : n1}) >= 2 * border, PyExc_ValueError,
            "np.pad returned another shape");
    const Shape<4> shape = is_volume ? Shape<4>{n0, n1, n2, 1} : Shape<4>{1, n0, n1, n2};
    return {{padded.data(), shape}, is_volume, border};
}

View<IMGDTYPE, 4> laid_out_like(const Padded& image, const Pixels& result) {
    require(result.size() == image.pixels.size(), PyExc_ValueError, "the result has another size");
    return {result.data(), image.pixels.shape()};
}

Ref interior_of(const Pixels& result, const Padded& image) {
    const auto crop = [&](int axis) { return slice(image.begin()[axis], image.end()[axis]); };
    return memory_view(result.object(), image.is_volume ? make_tuple({crop(0), crop(1), crop(2)})
                                                        : make_tuple({crop(1), crop(2)}));
}

/// A Gaussian, scaled to give the mean squared difference over h². The last bits of the
/// exponential and of the sum are NumPy's.
Array<IMGDTYPE, 1> patch_kernel(const Padded& image, Index s, IMGDTYPE h) {
    const Shape<3> reach = image.begin(), shape{2 * reach[0] + 1, s, s};
    const auto exponents = empty<double>(Shape<1>{element_count(shape)});
    const IMGDTYPE A = static_cast<IMGDTYPE>(s - 1) / 4;
    double* exponent = exponents.data();
    for_each_position<3>({}, shape, [&](const Shape<3>& at) {
        const Index p = at[0] - reach[0], r = at[1] - reach[1], c = at[2] - reach[2];
        *exponent++ = s == 1 ? 0 : -static_cast<double>(p * p + r * r + c * c) / (2 * (A * A));
    });

    auto w =
        of_shape<IMGDTYPE>("exp", as_float32(np("exp")(exponents.object())), exponents.shape());
    const double total = static_cast<double>(image.channels()) * to_real(np("sum")(w.object()));
    const auto scale = static_cast<IMGDTYPE>(1 / (total * (h * h)));
    for (IMGDTYPE& weight : w) weight *= scale;
    return w;
}

template <bool IsVolume>
Ref patch_smooth(const Call& call) {
    const auto [given_s, d, h] = Parameters(call);
    const Ref given = call["image"];
    check_shape(given);  // a shape of the wrong length is reported before a bad patch size
    const Index s = odd_patch_size(given_s);

    const Index offset = s / 2;
    const Pixels padded(np("ascontiguousarray")(IsVolume
                                                    ? mirror(as_float32(given), true, offset)
                                                    : as_float32(mirror(given, false, offset))));
    const Padded image = describe(padded, IsVolume, offset);
    const Pixels result(padded.object().attr("copy")());
    smooth_by_search(image, patch_kernel(image, s, h), d, laid_out_like(image, result));
    return interior_of(result, image);
}

template <bool IsVolume>
Ref fast_patch_smooth(const Call& call) {
    const auto [given_s, d, h] = Parameters(call);
    const Index s = odd_patch_size(given_s);
    require(d >= 0, PyExc_ValueError, "the distance d must not be negative");
    const Ref given = call["image"];

    const Index pad_size = s / 2 + d + 1;
    const Pixels padded(np("ascontiguousarray")(as_float32(mirror(given, IsVolume, pad_size))));
    const Pixels result(np("zeros_like")(padded.object()));
    check_shape(given);
    const Padded image = describe(padded, IsVolume, pad_size);
    smooth_by_shifts(image, s, d, h, laid_out_like(image, result));
    return interior_of(result, image);
}

constexpr const char* image_doc = R"(image : (rows, cols, channels) array
    The input, with one channel (grey) or three (colour).
)";

constexpr const char* volume_doc = R"(image : (planes, rows, cols) array
    The input.
)";

constexpr const char* common_doc = R"(s : int, optional
    Size of patches used for denoising. An even size is raised by one.
d : int, optional
    Maximal distance in pixels where to search patches used for denoising.
h : float, optional
    Cut-off distance (in gray levels). The higher it is, the more readily dissimilar patches are
    accepted.

Returns
-------
result : float32 memoryview
    The denoised values, in the shape of `image`.
)";

std::string doc(const std::string& summary, const char* input) {
    return summary + "\n\nParameters\n----------\n" + input + common_doc;
}

}  // namespace

VEXILON_MODULE("vexilon.restoration", _patch_smooth, module) {
    module.check_numpy_types();
    module.import_numpy();
    module.def<patch_smooth<false>>(
        "_patch_smooth_2d(image, s=7, d=13, h=0.1)",
        doc("Perform non-local means denoising on 2-D RGB image", image_doc).c_str());
    module.def<patch_smooth<true>>(
        "_patch_smooth_3d(image, s=7, d=13, h=0.1)",
        doc("Perform non-local means denoising on 3-D array", volume_doc).c_str());
    module.def<fast_patch_smooth<false>>(
        "_fast_patch_smooth_2d(image, s=7, d=13, h=0.1)",
        doc("Perform fast non-local means denoising on 2-D array, looping over patch shifts",
            image_doc)
            .c_str());
    module.def<fast_patch_smooth<true>>(
        "_fast_patch_smooth_3d(image, s=5, d=7, h=0.1)",
        doc("Perform fast non-local means denoising on 3-D array, looping over patch shifts",
            volume_doc)
            .c_str());
}

}  // namespace vexilon::restoration
