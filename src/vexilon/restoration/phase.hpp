// Arithmetic on phases that are wrapped into [-pi, pi].
#pragma once

#include <numbers>

namespace vexilon::restoration {

inline constexpr double pi = std::numbers::pi;
inline constexpr double period = 2 * pi;

/// Moves `x` towards [-pi, pi], by one period at the most.
constexpr double wrap(double x) { return x > pi ? x - period : x < -pi ? x + period : x; }

/// The periods, -1, 0 or 1, to add to `a` to bring it within pi of `b`.
constexpr int find_wrap(double a, double b) { return int{a - b < -pi} - int{a - b > pi}; }

}  // namespace vexilon::restoration
