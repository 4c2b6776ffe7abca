// Texture measures: co-occurrence counts and local binary patterns.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <new>

#include "_host/host.hpp"
#include "_shared/transform.hpp"
#include "feature/binary_patterns.hpp"
#include "feature/co_occurrence.hpp"

namespace vexilon::feature {
namespace {

using namespace host;

decltype(integrate)* bound_integrate = nullptr;

template <class Level>
constexpr const char* level_name =
    std::same_as<Level, std::int64_t> ? "int64_t" : element_type<Level>().name;

constexpr const char* glcm_loop_doc = R"(Perform co-occurrence matrix accumulation.

Parameters
----------
image : 2-D integer array
    The grey levels.
distances : 1-D float64 array
    The distances from a pixel to its neighbour.
angles : 1-D float64 array
    The directions of the neighbour in radians: 0 is to the right, pi / 2 downwards.
levels : int
    Only the levels from 0 to `levels` - 1 are counted.
out : (levels, levels, distances, angles) uint32 array
    Zeros on input. On output, the counts: `out[i, j, d, a]` pixels of level i have a neighbour
    of level j at `distances[d]` and `angles[a]`.
)";

template <class Level>
Ref glcm_loop(const Call& call) {
    const auto image =
        call.array<Level, 2>("image", {.or_none = true, .type_name = level_name<Level>});
    const auto distances = call.strided<double, 1>("distances", {.or_none = true});
    const auto angles = call.strided<double, 1>("angles", {.or_none = true});
    const Index levels = call.index("levels");
    const bool idle = image.empty() || distances.empty() || angles.empty() || levels <= 0;
    const auto out = call.array<std::uint32_t, 4>("out", {.or_none = idle});

    if (!idle) {
        Unlocked unlocked;
        count_co_occurrences<Level>(image, distances, angles, levels, out);
    }
    return none();
}

template <class... Levels>
std::vector<Variant> glcm_variants() {
    return {Variant::of<Levels>(level_name<Levels>, glcm_loop<Levels>)...};
}

/// The arrays of a double for each point that exist at once: the angles, the offsets along one
/// axis, and the sine, its product with the radius and its rounding while the others are made.
constexpr int circle_arrays = 5;

/// Whether the machine's memory can hold `bytes`. A larger request may well be granted, but it
/// fails only once it is written, and then not with MemoryError.
bool fits_in_memory(double bytes) {
    const long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGE_SIZE);
    return pages <= 0 || page_size <= 0 ||
           bytes <= static_cast<double>(pages) * static_cast<double>(page_size);
}

/// The offsets of the sampling points along one axis: `scale * np.<wave>(angles)`, rounded.
Array<const double, 1> circle_offsets(const Ref& angles, double scale, const char* wave) {
    return Array<const double, 1>(np("round")(Ref(scale) * np(wave)(angles), 5));
}

constexpr const char* local_binary_pattern_doc =
    R"(Gray scale and rotation invariant LBP (Local Binary Patterns).

Parameters
----------
image : 2-D float64 array
    The grey image, taken as 0 beyond its border.
P : int
    The number of points on the circle around a pixel; at most 31 for methods 'D' and 'R'.
R : float
    The radius of the circle, in pixels.
method : int, optional
    The character code of one of these letters:

    * 'D', 'default': a bit for each point that is not darker than the pixel.
    * 'R', 'ror': the smallest rotation of those bits.
    * 'U', 'uniform': the number of ones if they form a single arc, else P + 1.
    * 'N', 'nri_uniform': a code for each length and position of such an arc.
    * 'V', 'var': the variance of the points, or NaN where it is 0.

Returns
-------
output : 2-D float64 array
    The code of every pixel.
)";

Ref local_binary_pattern_image(const Call& call) {
    const auto image = call.array<double, 2>("image", {.or_none = true});
    const int points = call.integer<int>("P");
    const float radius = call.real<float>("R");
    const auto method = static_cast<Method>(call.integer<std::uint8_t>("method"));
    require(points >= 0, PyExc_ValueError, "negative dimensions are not allowed");
    require(points <= max_bits || !has_a_bit_for_each_point(method), PyExc_ValueError,
            "P must be at most %d for this method", max_bits);
    require(std::isfinite(radius), PyExc_ValueError, "R must be finite");
    if (!fits_in_memory(circle_arrays * sizeof(double) * static_cast<double>(points))) {
        throw std::bad_alloc();
    }

    const Ref angles =
        Ref(2) * np("pi") * np("arange").call({points}, {{"dtype", np("double")}}) / points;
    const auto rp = circle_offsets(angles, -radius, "sin");
    const auto cp = circle_offsets(angles, radius, "cos");
    require(rp.size() == points && cp.size() == points, PyExc_ValueError,
            "np.round returned another shape");

    const auto output = zeros<double>(image.shape());
    {
        Unlocked unlocked;
        local_binary_pattern(image, {rp, cp}, method, output);
    }
    return np("asarray")(output.object());
}

constexpr const char* multiblock_lbp_doc = R"(Multi-block local binary pattern (MB-LBP) [1]_.

Parameters
----------
int_image : 2-D float32 array
    The integral image.
r, c : int
    The row and column of the top-left corner of the rectangle that contains the feature.
width, height : int
    The size of one of the nine equal rectangles of the feature.

Returns
-------
output : int
    The 8-bit feature descriptor: clockwise from the top left and from the highest bit down,
    whether a rectangle sums to at least as much as the central one.

References
----------
.. [1] L. Zhang, R. Chu, S. Xiang, S. Liao and S. Z. Li, "Face detection based on multi-block LBP
       representation", 2007.
)";

Ref multiblock_lbp_code(const Call& call) {
    const auto integral = call.array<float, 2>("int_image", {.or_none = true});
    const Pixel corner{call.index("r"), call.index("c")};
    const Index width = call.index("width");
    const Index height = call.index("height");
    call.not_none("int_image");
    return multiblock_lbp(*bound_integrate, integral, corner, height, width);
}

}  // namespace

VEXILON_MODULE("vexilon.feature", _texture, module) {
    module.check_numpy_types();
    bound_integrate = module.bind(shared_transform::integrate);
    module.import_numpy();
    def_variants(module, "_glcm_loop(image, distances, angles, levels, out)",
                 {{.parameter = "image", .rank = 2}},
                 glcm_variants<std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t,
                               std::int8_t, std::int16_t, std::int32_t, std::int64_t>(),
                 glcm_loop_doc);
    module.def<local_binary_pattern_image>("_local_binary_pattern(image, P, R, method=68)",
                                           local_binary_pattern_doc);
    module.def<multiblock_lbp_code>("_multiblock_lbp(int_image, r, c, width, height)",
                                    multiblock_lbp_doc);
}

}  // namespace vexilon::feature
