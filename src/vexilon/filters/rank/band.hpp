// Statistics of the levels strictly between centre_value - s1 and centre_value + s0.
#pragma once

#include "filters/rank/kernel.hpp"

namespace vexilon::filters::rank::band {

/// Rounded down, whatever the output's type; 0 if the band holds no pixel.
Index kernel_mean(const Window& window) noexcept;
Index kernel_pop(const Window& window) noexcept;
Index kernel_sum(const Window& window) noexcept;

}  // namespace vexilon::filters::rank::band
