// The constant-time median filter.
#include <cstdint>

#include "_host/host.hpp"
#include "_shared/grid.hpp"
#include "filters/octagon_median.hpp"

namespace vexilon::filters {
namespace {

using namespace host;

constexpr const char* module_doc = R"(Median filtering in constant time per pixel.

After S. Perreault and P. Hebert, "Median filtering in constant time", IEEE Transactions on Image
Processing 16(9), 2007.
)";

constexpr const char* median_filter_doc = R"(Median filter with octagon shape and masking.

Parameters
----------
data : (M, N) uint8 array
    The input image.
mask : (M, N) uint8 array
    Non-zero for the pixels that take part in the windows, 0 for masked ones.
output : (M, N) uint8 array
    Receives the result, which is 0 where a window holds no unmasked pixel.
radius : int
    The radius of the circle inscribed in the octagon; 0 and 1 act as 2.
percent : int
    Which of a window's sorted values is chosen, from 0 to 100; 50 gives the median.
)";

void require_shape(const Shape<2>& data, const Shape<2>& other, const char* name) {
    require(data == other, PyExc_ValueError, "Data shape (%zd, %zd) is not %s shape (%zd, %zd)",
            data[0], data[1], name, other[0], other[1]);
}

void median_filter(const Call& call) {
    const ArrayOptions options{.or_none = true};
    const auto data = call.array<std::uint8_t, 2>("data", options);
    const auto mask = call.array<std::uint8_t, 2>("mask", options);
    const auto output = call.array<std::uint8_t, 2>("output", options);
    const int radius = call.integer<int>("radius");
    const auto percent = call.integer<std::int32_t>("percent", "npy_int32");

    require(percent >= 0, PyExc_ValueError, "Median filter percent = %d is less than zero",
            percent);
    require(percent <= 100, PyExc_ValueError, "Median filter percent = %d is greater than 100",
            percent);
    require_shape(data.shape(), mask.shape(), "mask");
    require_shape(data.shape(), output.shape(), "output");
    for (const int axis : {0, 1}) require_element_along(axis, data.extent(axis));
    require(radius >= 0, PyExc_ValueError, "radius must not be negative");

    const Unaliased stable_data(data.as_const(), output);
    const Unaliased stable_mask(mask.as_const(), output);
    const auto [rows, columns] = data.shape();
    const auto [row_stride, column_stride] = data.strides();
    const int status = c_median_filter(rows, columns, row_stride, column_stride, radius, percent,
                                       stable_data.data(), stable_mask.data(), output.data());
    require(status == 0, PyExc_MemoryError, "Failed to allocate scratchpad memory");
}

}  // namespace

VEXILON_MODULE("vexilon.filters", _median_const, module) {
    module.set("__doc__", module_doc);
    module.check_numpy_types();
    module.import_numpy();
    module.set("DTYPE_UINT32", np("uint32"));
    module.set("DTYPE_BOOL", np("bool_"));
    module.def<median_filter>("median_filter(data, mask, output, radius, percent)",
                              median_filter_doc);
}

}  // namespace vexilon::filters
