// Rank filters on those pixels of a window whose level is near the centre's.
#include "_host/host.hpp"
#include "filters/rank/band.hpp"
#include "filters/rank/front.hpp"

namespace vexilon::filters::rank {

VEXILON_MODULE("vexilon.filters.rank", rank_greyband, module) {
    module.check_numpy_types();
    bind_engine(module);

    constexpr FilterOptions options{.grey_band = true};
    def_filter<band::kernel_mean, options>(module, "_mean");
    def_filter<band::kernel_pop, options>(module, "_pop");
    def_filter<band::kernel_sum, options>(module, "_sum");
}

}  // namespace vexilon::filters::rank
