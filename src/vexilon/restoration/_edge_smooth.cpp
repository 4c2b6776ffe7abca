// Smoothing that keeps edges: the bilateral filter and total-variation denoising.
#include <cstdint>

#include "_host/host.hpp"
#include "restoration/bilateral.hpp"
#include "restoration/total_variation.hpp"

namespace vexilon::restoration {
namespace {

using namespace host;

Ref with_channels(const Ref& image) { return np("atleast_3d")(global("img_as_float")(image)); }

Ref squeezed(const Ref& array) { return np("squeeze")(np("asarray")(array)); }

constexpr const char* unknown_mode =
    "Invalid mode specified.  Please use `constant`, `edge`, `wrap`, `symmetric` or `reflect`.";

void check_table_extent(const char* name, Index extent) {
    require(extent >= 1 && extent <= max_table_extent, PyExc_ValueError, "%s must be from 1 to %zd",
            name, max_table_extent);
}

Array<double, 1> compute_color_lut(Index bins, double sigma, double max_value) {
    return traced("_compute_color_lut", [&] {
        if (bins >= 0) check_table_extent("bins", bins);  // np.empty refuses a negative count
        auto color_lut = empty<double>(Shape<1>{bins});
        fill_color_lut(sigma, max_value, color_lut);
        return color_lut;
    });
}

Array<double, 2> compute_range_lut(Index win_size, double sigma) {
    return traced("_compute_range_lut", [&] {
        check_table_extent("win_size", win_size);
        auto range_lut = empty<double>(Shape<2>{win_size, win_size});
        fill_range_lut(sigma, range_lut);
        return range_lut;
    });
}

Ref denoise_bilateral(const Call& call) {
    const Index win_size = call.index("win_size");
    const double sigma_spatial = call.real("sigma_spatial");
    const Index bins = call.index("bins");
    const double cval = call.real("cval");

    Ref given = call["image"];
    const double min_value = to_real(given.attr("min")());
    const double max_value = to_real(given.attr("max")());
    if (min_value == max_value) return given;
    require(!(min_value < 0), PyExc_ValueError, "Image must contain only positive values");

    const Ref image = with_channels(given);
    const Ref sigma_range = call["sigma_range"];
    const double csigma_range = to_real(sigma_range.is_none() ? image.attr("std")() : sigma_range);
    const Mode mode = to_mode(call["mode"], unknown_mode);
    const Array<double, 3> cimage(np("ascontiguousarray")(image));
    const auto out = zeros<double>(cimage.shape());
    const auto color_lut = compute_color_lut(bins, csigma_range, max_value);
    const auto range_lut = compute_range_lut(win_size, sigma_spatial);

    bilateral_filter(cimage, {color_lut, range_lut, max_value}, mode, cval, out);
    return squeezed(out.object());
}

Ref denoise_tv_bregman(const Call& call) {
    const BregmanOptions options{call.real("weight"), call.integer<int>("max_iter"),
                                 call.real("eps"), call.integer<std::uint8_t>("isotropic") != 0};
    const Ref image = with_channels(call["image"]);
    const Array<double, 3> cimage(np("ascontiguousarray")(image));
    const auto [rows, cols, dims] = cimage.shape();
    const auto cu = zeros<double>(Shape<3>{rows + 2, cols + 2, dims});

    // The border mirrors the image about its outermost rows and columns.
    const Ref u = cu.object(), inner = slice(1, -1), interior = make_tuple({inner, inner});
    u.set_item(interior, image);
    for (const auto& [border, source] : {Shape<2>{0, 1}, Shape<2>{-1, -2}}) {
        u.set_item(make_tuple({border, inner}), image[make_tuple({source, slice()})]);
        u.set_item(make_tuple({inner, border}), image[make_tuple({slice(), source})]);
    }

    minimise_total_variation(cimage, options, cu);
    return squeezed(u[interior]);
}

}  // namespace

VEXILON_MODULE("vexilon.restoration", _edge_smooth, module) {
    module.check_numpy_types();
    module.import_numpy();
    module.import_from("..util", "img_as_float");
    module.def<denoise_bilateral>(
        "_denoise_bilateral(image, win_size, sigma_range, sigma_spatial, bins, mode, cval)");
    module.def<denoise_tv_bregman>("_denoise_tv_bregman(image, weight, max_iter, eps, isotropic)");
}

}  // namespace vexilon::restoration
