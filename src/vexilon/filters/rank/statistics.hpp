// Statistics of all the pixels of a window. Unless it says otherwise, each is 0 for an empty one.
//
// The result's type matters: a double keeps its fraction in a float64 output.
#pragma once

#include <algorithm>
#include <span>

#include "filters/rank/kernel.hpp"

namespace vexilon::filters::rank {

Index kernel_sum(const Window& window) noexcept;
double kernel_pop(const Window& window) noexcept;
double kernel_mean(const Window& window) noexcept;

/// Half the centre's excess over the mean, plus 127 whatever the number of bins.
double kernel_subtract_mean(const Window& window) noexcept;

/// 1 where the centre exceeds the mean.
Index kernel_threshold(const Window& window) noexcept;

/// The geometric mean of level + 1, less 1 and rounded.
Index kernel_geometric_mean(const Window& window) noexcept;

/// The share of the pixels that do not exceed the centre, scaled to the range of the bins.
double kernel_equalize(const Window& window) noexcept;

/// In bits.
double kernel_entropy(const Window& window) noexcept;

/// The top level of the lower class in the split with the most variance between the classes.
Index kernel_otsu(const Window& window) noexcept;

Index kernel_minimum(const Window& window) noexcept;
Index kernel_maximum(const Window& window) noexcept;
Index kernel_gradient(const Window& window) noexcept;

/// The distances from the lowest level up to the centre, and from there up to the highest.
Index kernel_bottomhat(const Window& window) noexcept;
Index kernel_tophat(const Window& window) noexcept;

/// The centre, once the window's range is stretched to that of the bins.
Index kernel_autolevel(const Window& window) noexcept;

/// The extreme that is nearer to the centre; the lower on a tie.
Index kernel_enhance_contrast(const Window& window) noexcept;

/// The upper middle value, if there are two.
Index kernel_median(const Window& window) noexcept;

/// The most frequent level; the lowest on a tie.
Index kernel_modal(const Window& window) noexcept;

/// The distance from the centre, which must have a bin, to the nearest occupied level. The first
/// or last bin stands in on a side that has none, so an empty window need not give 0.
Index kernel_noise_filter(const Window& window) noexcept;

/// Each level's share of the window, for as many levels as `shares` holds, at most bin_count.
inline constexpr auto kernel_win_hist = []<class Out>(const Window& window, std::span<Out> shares) {
    const double scale = window.empty() ? 0 : 1 / window.population;
    std::ranges::fill(shares, Out{});
    for (const Index level : window.occupied().from(0)) {
        if (level >= std::ssize(shares)) break;
        store(static_cast<double>(window.histogram[level]) * scale, shares[level]);
    }
};

}  // namespace vexilon::filters::rank
