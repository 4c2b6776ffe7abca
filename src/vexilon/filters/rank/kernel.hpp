// Kernels: the routines that turn the histogram of a window into an output pixel.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <span>

#include "_shared/numeric.hpp"
#include "filters/rank/histogram.hpp"

namespace vexilon::filters::rank {

/// Called once for each pixel, without the interpreter lock. A kernel cannot fail, and writes
/// nothing but the `out_depth` elements at `out_pixel` and the cursor of the histogram's summary.
template <class Out, class Pixel>
using Kernel = void(Out* out_pixel, Index out_depth, const Index* window_histogram,
                    double window_population, Pixel centre_value, Index bin_count, Index middle_bin,
                    double p0, double p1, Index s0, Index s1);

/// What a kernel is told, free of the element types.
struct Window {
    const Index* histogram;
    double population;
    Index centre_value;  // need not be in the window, nor below bin_count
    Index bin_count;
    Index s0, s1;

    bool empty() const { return population == 0; }
    Index level_sum() const { return summary_of(histogram).level_sum; }
    const LevelSet& occupied() const { return summary_of(histogram).occupied; }
    RankCursor& cursor() const { return summary_of(histogram).cursor; }

    /// The extremes of a window that is not empty. Its counts may disagree with its population
    /// when the arrays change during a sweep; a window with no level then gives 0.
    Index lowest() const { return occupied().at_or_above(0).value_or(0); }
    Index highest() const {
        return occupied().at_or_below(std::min(bin_count, LevelSet::capacity) - 1).value_or(0);
    }
};

/// Integer outputs keep the low bits of a result: nothing is clamped to their range.
template <class Out>
void store(Index result, Out& out) {
    out = static_cast<Out>(result);
}

template <class Out>
void store(double result, Out& out) {
    if constexpr (std::integral<Out>) {
        out = static_cast<Out>(saturate<std::int32_t>(result));
    } else {
        out = result;
    }
}

/// Makes a Kernel of a statistic, which either returns the value of a Window or is handed the
/// whole depth of the pixel to fill.
template <auto Statistic, class Out, class Pixel>
void typed_kernel(Out* out_pixel, Index out_depth, const Index* window_histogram,
                  double window_population, Pixel centre_value, Index bin_count,
                  Index /*middle_bin*/, double /*p0*/, double /*p1*/, Index s0, Index s1) {
    const Window window{window_histogram, window_population, centre_value, bin_count, s0, s1};
    if constexpr (std::invocable<decltype(Statistic), Window>) {
        store(Statistic(window), *out_pixel);
    } else {
        Statistic(window, std::span(out_pixel, out_depth));
    }
}

}  // namespace vexilon::filters::rank
