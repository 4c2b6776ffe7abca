// The weights of patch distances: an exponential that vectorises and yet has the bits of libm's.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "restoration/non_local_means.hpp"

namespace vexilon::restoration {

/// exp(-x) for x from 0 to MAX_PATCH_DISTANCE, with a relative error below 2^-38: the (8, 8) Padé
/// approximant about the middle of that range.
inline double approximate_decay(double x) {
    constexpr double middle = 2.5, value_there = 0.0820849986238988;
    static_assert(MAX_PATCH_DISTANCE == 2 * middle);
    const double t = x - middle, t2 = t * t;
    const double even = (((t2 + 2520) * t2 + 831600) * t2 + 60540480) * t2 + 518918400;
    const double odd = (((72 * t2 + 55440) * t2 + 8648640) * t2 + 259459200) * t;
    return value_there * (even - odd) / (even + odd);
}

/// Whether that error could carry `value` across the midpoint between two floats.
inline bool rounding_in_doubt(double value) {
    constexpr std::uint64_t dropped = 1 << 29, error = 1 << 15;  // in units of the last place
    return (std::bit_cast<std::uint64_t>(value) + dropped / 2 + error) % dropped / (2 * error) == 0;
}

/// Sets each weight to exp(-distance), taken in double precision and rounded, or to 0 beyond
/// MAX_PATCH_DISTANCE. No distance is negative.
///
/// The rare value that the approximation cannot decide is left to libm (Ziv, 1991).
inline void decay(const float* __restrict distances, Index count, float* __restrict weights) {
    std::uint64_t doubts = 0;
    for (Index i = 0; i < count; ++i) {
        const double weight = approximate_decay(distances[i]);
        doubts += rounding_in_doubt(weight);
        weights[i] = distances[i] > MAX_PATCH_DISTANCE ? 0 : static_cast<float>(weight);
    }
    for (Index i = 0; doubts > 0 && i < count; ++i) {
        if (!rounding_in_doubt(approximate_decay(distances[i]))) continue;
        if (weights[i] != 0) weights[i] = static_cast<float>(std::exp(-double{distances[i]}));
        --doubts;
    }
}

}  // namespace vexilon::restoration
