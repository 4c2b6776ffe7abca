// Central, normalised and Hu moments of images.
#include <algorithm>
#include <cstdint>

#include "_host/host.hpp"
#include "_shared/numeric.hpp"
#include "measure/moments.hpp"

namespace vexilon::measure {
namespace {

using namespace host;

Array<double, 2> new_moments(Index order) {
    const Index count = saturating_add<Index>(order, 1);
    return zeros<double>(Shape<2>{count, count});
}

void require_order(const Shape<2>& shape, Index order, const char* name) {
    require(std::ranges::min(shape) > order, PyExc_ValueError,
            "%s is too small to hold the moments of order %zd", name, order);
}

constexpr const char* moments_central_doc = R"(Moments of an image about a centre.

Parameters
----------
image : 2-D uint8 or float64 array
cr, cc : float
    The row and column of the centre.
order : int
    The highest power.

Returns
-------
mu : (order + 1, order + 1) float64 array
    `mu[p, q]` is the sum of `image[r, c] * (c - cc)**p * (r - cr)**q`.
)";

template <class T>
Ref moments_central(const Call& call) {
    constexpr const char* type_name = sizeof(T) == 1 ? "unsigned char" : "double";
    const auto image = call.strided<T, 2>("image", {.or_none = true, .type_name = type_name});
    const double cr = call.real("cr");
    const double cc = call.real("cc");
    const auto mu = new_moments(call.index("order"));
    central_moments(image.as_const(), cr, cc, mu);
    return np("asarray")(mu.object());
}

constexpr const char* moments_normalized_doc = R"(Make central moments independent of scale.

Parameters
----------
mu : 2-D float64 array
    Central moments up to `order` at least.
order : int, optional
    The highest power.

Returns
-------
nu : (order + 1, order + 1) float64 array
    `mu[p, q] / mu[0, 0]**((p + q) / 2 + 1)`, and NaN where `p + q < 2`.
)";

Ref moments_normalized(const Call& call) {
    const auto mu = call.strided<double, 2>("mu");
    const Index order = call.index("order");
    if (order > 0) require_order(mu.shape(), order, "mu");

    const auto nu = new_moments(order);
    for (const auto [p, q] : {Shape<2>{0, 0}, {0, 1}, {1, 0}}) {
        if (nu.contains(p, q)) nu(p, q) = to_real(np("nan"));
    }
    normalize_moments(mu, nu);
    return np("asarray")(nu.object());
}

constexpr const char* moments_hu_doc =
    R"(Hu's invariants, which translation, scaling and rotation leave unchanged.

Parameters
----------
nu : 2-D float64 array
    Normalised moments up to order 3 at least.

Returns
-------
hu : (7,) float64 array
)";

Ref moments_hu(const Call& call) {
    const auto nu = call.strided<double, 2>("nu");
    require_order(nu.shape(), 3, "nu");

    const auto hu = zeros<double>(Shape<1>{7});
    std::ranges::copy(hu_invariants(nu), hu.begin());
    return np("asarray")(hu.object());
}

}  // namespace

VEXILON_MODULE("vexilon.measure", _shape_stats, module) {
    module.import_numpy();
    def_variants(module, "moments_central(image, cr, cc, order)",
                 {{.parameter = "image", .rank = 2, .contiguous = false}},
                 {Variant::of<std::uint8_t>("unsigned char[:, :]", moments_central<std::uint8_t>),
                  Variant::of<double>("double[:, :]", moments_central<double>)},
                 moments_central_doc, MissingSelector::expected_at_least);
    module.def<moments_normalized>("moments_normalized(mu, order=3)", moments_normalized_doc);
    module.def<moments_hu>("moments_hu(nu, /)", moments_hu_doc);
}

}  // namespace vexilon::measure
