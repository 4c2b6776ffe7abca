// Phase unwrapping by sorting edges by reliability, in images (Herráez et al., 2002) and in volumes
// (Abdul-Rahman et al., 2005).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "_shared/view.hpp"

namespace vexilon::restoration {

template <std::size_t N>
struct WrappedPhase {
    View<const double, N> values;

    /// Only pixels with 0 take part. Those with 1 get the least of their results, and all others
    /// keep their values.
    View<const std::uint8_t, N> mask;

    /// Whether the two ends of an axis are neighbours.
    std::array<bool, N> wraps;
};

/// Adds whole periods to the pixels of a non-empty image or volume. `unwrapped` may share memory
/// with the input. Draws one number for each pixel from libc's generator, seeded first if asked.
template <std::size_t N>
void unwrap(const WrappedPhase<N>& phase, std::optional<std::uint32_t> seed,
            View<double, N> unwrapped);

}  // namespace vexilon::restoration
