// Publishes the histogram sweep behind all rank filters. Nothing here is callable from Python.
#include "filters/rank/rank_engine.hpp"

#include <algorithm>

#include "_host/host.hpp"
#include "_shared/grid.hpp"
#include "filters/rank/sweep.hpp"

namespace vexilon::filters::rank {
namespace {

using namespace host;

template <class Pixel>
Pixel max(Pixel a, Pixel b) {
    return std::max(a, b);
}

template <class Pixel>
Pixel min(Pixel a, Pixel b) {
    return std::min(a, b);
}

template <class Out, class Pixel>
void core(Kernel<Out, Pixel>* kernel, View<const Pixel, 2> image, View<const char, 2> selem,
          View<const char, 2> mask, View<Out, 3> out, std::int8_t shift_x, std::int8_t shift_y,
          double p0, double p1, Index s0, Index s1, Index max_bin) {
    guarded("_core", [&] {
        require(!engine::refuses_centre(selem, shift_x, shift_y), PyExc_AssertionError);
        require(mask.shape() == image.shape(), PyExc_ValueError,
                "mask must have the shape of image");
        require(out.extent(0) >= image.extent(0) && out.extent(1) >= image.extent(1),
                PyExc_ValueError, "out must have at least the rows and columns of image");
        require(max_bin >= 0, PyExc_ValueError, "max_bin must not be negative");
        require(fits_bins(image, mask, max_bin), PyExc_ValueError,
                "image has a value above max_bin");
        if (image.empty()) return;

        const auto [centre_row, centre_col] = engine::window_centre(selem, shift_x, shift_y);
        const Unaliased stable_image(image, out);
        const Unaliased stable_mask(mask, out);
        Sweep<Out, Pixel> sweep{
            kernel,      stable_image,
            stable_mask, out,
            p0,          p1,
            s0,          s1,
            max_bin,     Footprint(selem, centre_row, centre_col, image.shape())};
        Unlocked unlocked;
        sweep.run();
    });
}

}  // namespace

VEXILON_MODULE("vexilon.filters.rank", rank_engine, module) {
    module.publish(engine::max_uint8, max);
    module.publish(engine::max_uint16, max);
    module.publish(engine::min_uint8, min);
    module.publish(engine::min_uint16, min);
    engine::for_each_out_type([&]<class Out>(Out) {
        engine::for_each_pixel_type(
            [&]<class Pixel>(Pixel) { module.publish(engine::core<Out, Pixel>(), core); });
    });
    module.check_numpy_types();
    module.import_numpy();
}

}  // namespace vexilon::filters::rank
