// Histograms for image viewers.
#include <cstdint>

#include "_host/host.hpp"
#include "io/_plugins/level_counts.hpp"

namespace vexilon::io {
namespace {

using namespace host;

constexpr const char* histograms_doc = R"(Count the levels of an 8-bit RGB image.

Parameters
----------
img : (rows, cols, 3) uint8 array
nbins : int
    The number of bins, of equal width, from 0 to 255.

Returns
-------
r, g, b, v : int32 arrays
    The counts of red, green and blue, and of the greatest of the three.
)";

Ref histograms(const Call& call) {
    const Shape<1> shape{call.integer<int>("nbins")};
    call.ndarray_or_none("img");
    const auto image = call.strided<const std::uint8_t, 3>("img");
    const auto new_bins = [&] { return zeros<std::int32_t>(shape); };
    const std::array bins{new_bins(), new_bins(), new_bins(), new_bins()};
    require(image.extent(2) >= 3, PyExc_ValueError, "img must have at least 3 channels");

    if (!image.empty()) {
        require(shape[0] > 0, PyExc_ValueError, "nbins must be at least 1");
        const auto counts = count_levels(image);
        for (std::size_t k = 0; k < bins.size(); ++k) fold_into_bins(counts[k], bins[k]);
    }
    const auto& [r, g, b, v] = bins;
    return make_tuple({r.object(), g.object(), b.object(), v.object()});
}

}  // namespace

VEXILON_MODULE("vexilon.io._plugins", _histograms, module) {
    module.check_numpy_types();
    module.import_numpy();
    module.def<histograms>("histograms(img, nbins)", histograms_doc);
}

}  // namespace vexilon::io
