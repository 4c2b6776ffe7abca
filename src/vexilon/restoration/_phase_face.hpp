// The face that the unwrapping of images and of volumes share.
#pragma once

#include <cstdint>
#include <optional>

#include "_host/host.hpp"
#include "restoration/unwrap.hpp"

namespace vexilon::restoration {

template <std::size_t N>
void require_first_element(const Shape<N>& shape) {
    for (int axis = N; axis-- > 0;) host::require_element_along(axis, shape[axis]);
}

template <std::size_t N>
void unwrap_nd(const host::Call& call) {
    using namespace host;
    const auto image = call.array<double, N>("image", {.or_none = true});
    const auto mask = call.array<std::uint8_t, N>("mask", {.or_none = true});
    const auto unwrapped = call.array<double, N>("unwrapped_image", {.or_none = true});
    require_first_element(image.shape());
    require_first_element(unwrapped.shape());
    require_first_element(mask.shape());

    WrappedPhase<N> phase{image, mask, {}};
    for (int axis = N; axis-- > 0;) {
        phase.wraps[axis] = to_integer<int>(call["wrap_around"][axis]) == 1;
    }
    std::optional<std::uint32_t> seed;
    if (!call["seed"].is_none()) seed = call.integer<std::uint32_t>("seed");
    require(mask.shape() == image.shape() && unwrapped.shape() == image.shape(), PyExc_ValueError,
            "mask and unwrapped_image must have the shape of image");

    unwrap<N>(phase, seed, unwrapped);
}

}  // namespace vexilon::restoration
