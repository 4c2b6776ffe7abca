// Arithmetic that stays defined for every input, and the marker for hot loops.
#pragma once

#include <concepts>
#include <cstddef>
#include <limits>

// Compiles a function, with everything it calls inlined, once for baseline x86-64 and once for
// AVX2 and FMA; the loader picks one. Contraction is off, so both give the same bits.
// No exception may leave such a function (GCC takes the dispatcher for non-throwing): declare it
// noexcept and allocate outside it.
#if defined(__x86_64__) && defined(__gnu_linux__) && !defined(__clang__) && __GNUC__ >= 12
#define VEXILON_HOT __attribute__((target_clones("arch=x86-64-v3", "default"), flatten))
// The same with a third version for AVX-512, for loops that mix single and double precision: they
// run twice as wide there, and select by mask.
#define VEXILON_HOT_WIDE \
    __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"), flatten))
#else
#define VEXILON_HOT
#define VEXILON_HOT_WIDE
#endif

namespace vexilon {

/// Truncates toward zero. Values beyond the range of Int give its nearest bound; NaN gives 0.
template <std::integral Int, std::floating_point Real>
constexpr Int saturate(Real value) {
    using Limits = std::numeric_limits<Int>;
    if (value >= static_cast<Real>(Limits::max())) return Limits::max();
    if (value > static_cast<Real>(Limits::min())) return static_cast<Int>(value);
    return value < 0 ? Limits::min() : Int{0};
}

/// Rounds halves away from zero. Unlike lround, it takes 0.49999999999999994 to 1.
constexpr std::ptrdiff_t half_away_int(double v) {
    return saturate<std::ptrdiff_t>(v > 0 ? v + 0.5 : v - 0.5);
}

/// The sum, or the nearest bound of Int if it does not fit.
template <std::signed_integral Int>
constexpr Int saturating_add(Int a, Int b) {
    Int sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b < 0 ? std::numeric_limits<Int>::min() : std::numeric_limits<Int>::max();
}

}  // namespace vexilon
