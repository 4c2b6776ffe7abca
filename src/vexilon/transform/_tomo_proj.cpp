// Ray sums and updates for iterative tomographic reconstruction.
#include <vector>

#include "_host/host.hpp"
#include "transform/rays.hpp"

namespace vexilon::transform {
namespace {

using namespace host;

constexpr const char* bilinear_ray_sum_doc = R"(Sum an image along a ray.

Parameters
----------
image : 2-D float64 array
theta : float
    The angle of the projection, in degrees.
ray_position : float
    The position of the ray within the projection, in pixels.

Returns
-------
projected_value, norm_of_weights : float
    The weighted sum, and the sum of the squared weights.
)";

Ref bilinear_ray_sum(const Call& call) {
    const auto image = call.strided<const double, 2>("image", {.or_none = true});
    const double theta = call.real("theta");
    const double position = call.real("ray_position");

    RaySum sum;
    {
        Unlocked unlocked;
        sum = ray_sum(image, theta, position);
    }
    return make_tuple({sum.projected_value, sum.norm_of_weights});
}

/// Walks a ray twice, each time without the lock, which the step between needs no more than they
/// do.
double update_along(const Ray& ray, StridedView<const double, 2> image,
                    StridedView<double, 2> update, double projected_value,
                    std::vector<double>& taper) {
    RaySum sum;
    {
        Unlocked unlocked;
        sum = ray.sum(image);
    }
    const double change = deviation(sum, projected_value);
    {
        Unlocked unlocked;
        ray.spread(change, update, taper);
    }
    return change;
}

constexpr const char* bilinear_ray_update_doc =
    R"(Add to `image_update` the back-projection of one ray's deviation, and return that deviation.

`projected_value` is what the ray should sum to; the other arguments are as for `bilinear_ray_sum`.
)";

Ref bilinear_ray_update(const Call& call) {
    const auto image = call.strided<const double, 2>("image", {.or_none = true});
    const auto update = call.strided<double, 2>("image_update", {.or_none = image.empty()});
    const double theta = call.real("theta");
    const double position = call.real("ray_position");
    const double projected_value = call.real("projected_value");

    check_rays(image.shape(), theta, position);
    check_update(image.shape(), update.shape());
    std::vector<double> taper;
    return update_along(Ray(image.shape(), theta, position), image, update, projected_value, taper);
}

constexpr const char* sart_projection_update_doc =
    R"(Return what one projection adds to the estimate in an iteration of SART.

Parameters
----------
image : 2-D float64 array
    The current estimate.
theta : float
    The angle of the projection, in degrees.
projection : 1-D float64 array
    The measured values.
projection_shift : float, optional
    The position of the first of them, in pixels.
)";

Ref sart_projection_update(const Call& call) {
    const auto image = call.strided<const double, 2>("image", {.or_none = true});
    const double theta = call.real("theta");
    const auto projection = call.strided<const double, 1>("projection", {.or_none = true});
    const double shift = call.real("projection_shift");
    for (const char* name : {"image", "projection"}) call.not_none(name);

    const StridedArray<double, 2> update(expect_ndarray(np("zeros_like")(image.object())));
    check_rays(image.shape(), theta, shift);
    check_update(image.shape(), update.shape());
    std::vector<double> taper;
    for (Index i = 0; i < projection.size(); ++i) {
        const double position = static_cast<double>(i) + shift;
        update_along(Ray(image.shape(), theta, position), image, update, projection[i], taper);
    }
    return update.object();
}

}  // namespace

VEXILON_MODULE("vexilon.transform", _tomo_proj, module) {
    module.check_numpy_types();
    module.import_numpy();
    module.def<bilinear_ray_sum>("bilinear_ray_sum(image, theta, ray_position)",
                                 bilinear_ray_sum_doc);
    module.def<bilinear_ray_update>(
        "bilinear_ray_update(image, image_update, theta, ray_position, projected_value)",
        bilinear_ray_update_doc);
    module.def<sart_projection_update>(
        "sart_projection_update(image, theta, projection, projection_shift=0.0)",
        sart_projection_update_doc);
}

}  // namespace vexilon::transform
