// Rank filters on all the pixels of a window.
#include "_host/host.hpp"
#include "filters/rank/front.hpp"
#include "filters/rank/statistics.hpp"

namespace vexilon::filters::rank {

VEXILON_MODULE("vexilon.filters.rank", rank_plain, module) {
    module.check_builtins({"range", "ImportError", "AttributeError", "TypeError", "zip",
                           "ValueError", "RuntimeError", "MemoryError", "enumerate", "Ellipsis",
                           "id", "IndexError"});
    module.check_numpy_types();
    bind_engine(module);

    def_filter<kernel_autolevel>(module, "_autolevel");
    def_filter<kernel_bottomhat>(module, "_bottomhat");
    def_filter<kernel_equalize>(module, "_equalize");
    def_filter<kernel_gradient>(module, "_gradient");
    def_filter<kernel_maximum>(module, "_maximum");
    def_filter<kernel_mean>(module, "_mean");
    def_filter<kernel_geometric_mean>(module, "_geometric_mean");
    def_filter<kernel_subtract_mean>(module, "_subtract_mean");
    def_filter<kernel_median>(module, "_median");
    def_filter<kernel_minimum>(module, "_minimum");
    def_filter<kernel_enhance_contrast>(module, "_enhance_contrast");
    def_filter<kernel_modal>(module, "_modal");
    def_filter<kernel_pop>(module, "_pop");
    def_filter<kernel_sum>(module, "_sum");
    def_filter<kernel_threshold>(module, "_threshold");
    def_filter<kernel_tophat>(module, "_tophat");
    def_filter<kernel_noise_filter, FilterOptions{.reads_centre_bin = true}>(module,
                                                                             "_noise_filter");
    def_filter<kernel_entropy>(module, "_entropy");
    def_filter<kernel_otsu>(module, "_otsu");
    def_filter<kernel_win_hist, FilterOptions{.fills_depth = true}>(module, "_windowed_hist");
}

}  // namespace vexilon::filters::rank
