#include "filters/rank/statistics.hpp"

#include <cmath>
#include <numbers>
#include <optional>

#include "_shared/numeric.hpp"

namespace vexilon::filters::rank {
namespace {

double mean(const Window& window) {
    return static_cast<double>(window.level_sum()) / window.population;
}

double share(const Window& window, Index level) {
    return static_cast<double>(window.histogram[level]) / window.population;
}

}  // namespace

Index kernel_sum(const Window& window) noexcept { return window.level_sum(); }

double kernel_pop(const Window& window) noexcept { return window.population; }

double kernel_mean(const Window& window) noexcept { return window.empty() ? 0 : mean(window); }

double kernel_subtract_mean(const Window& window) noexcept {
    if (window.empty()) return 0;
    return (static_cast<double>(window.centre_value) - mean(window)) * 0.5 + 127;
}

Index kernel_threshold(const Window& window) noexcept {
    return !window.empty() && static_cast<double>(window.centre_value) > mean(window) ? 1 : 0;
}

VEXILON_HOT Index kernel_geometric_mean(const Window& window) noexcept {
    if (window.empty()) return 0;
    double log_sum = 0;
    for (const Index level : window.occupied().from(0)) {
        log_sum = std::fma(static_cast<double>(window.histogram[level]),
                           std::log(static_cast<double>(level + 1)), log_sum);
    }
    return half_away_int(std::exp(log_sum / window.population) - 1);
}

double kernel_equalize(const Window& window) noexcept {
    if (window.empty()) return 0;
    Index count = 0;
    for (const Index level : window.occupied().from(0)) {
        if (level > window.centre_value) break;
        count += window.histogram[level];
    }
    return static_cast<double>(count) * static_cast<double>(window.bin_count - 1) /
           window.population;
}

double kernel_entropy(const Window& window) noexcept {
    double entropy = 0;
    for (const Index level : window.occupied().from(0)) {
        const double p = share(window, level);
        entropy -= p * std::log(p) / std::numbers::ln2;
    }
    return entropy;
}

// Otsu, "A threshold selection method from gray-level histograms" (1979). An empty level repeats
// the variance of the level before it to the bit, so it never wins and is skipped. Level 1 is the
// exception: it is the first to be tried.
VEXILON_HOT Index kernel_otsu(const Window& window) noexcept {
    if (window.empty() || window.bin_count < 2) return 0;
    const double window_mean = mean(window);
    double weight = share(window, 0), lower_mean = 0, best_variance = 0;
    Index threshold = 0;

    const auto split_after = [&](Index level) {
        const double p = share(window, level), q = weight + p;
        if (q == 0) return;
        lower_mean = std::fma(weight, lower_mean, static_cast<double>(level) * p) / q;
        weight = q;
        const double gap = lower_mean - std::fma(-q, lower_mean, window_mean) / (1 - q);
        const double variance = (q * (1 - q)) * (gap * gap);  // NaN if the upper class is empty
        if (variance > best_variance) {
            best_variance = variance;
            threshold = level;
        }
    };
    split_after(1);
    for (const Index level : window.occupied().from(2)) split_after(level);
    return threshold;
}

Index kernel_minimum(const Window& window) noexcept { return window.empty() ? 0 : window.lowest(); }

Index kernel_maximum(const Window& window) noexcept {
    return window.empty() ? 0 : window.highest();
}

Index kernel_gradient(const Window& window) noexcept {
    return window.empty() ? 0 : window.highest() - window.lowest();
}

Index kernel_bottomhat(const Window& window) noexcept {
    return window.empty() ? 0 : window.centre_value - window.lowest();
}

Index kernel_tophat(const Window& window) noexcept {
    return window.empty() ? 0 : window.highest() - window.centre_value;
}

Index kernel_autolevel(const Window& window) noexcept {
    const Index range = kernel_gradient(window);
    return range == 0 ? 0 : kernel_bottomhat(window) * (window.bin_count - 1) / range;
}

Index kernel_enhance_contrast(const Window& window) noexcept {
    if (window.empty()) return 0;
    const Index low = window.lowest(), high = window.highest();
    return high - window.centre_value < window.centre_value - low ? high : low;
}

// The search starts where the last ended, and steps to the level that passes `rank` pixels.
VEXILON_HOT Index kernel_median(const Window& window) noexcept {
    if (window.empty()) return 0;
    const Index rank = static_cast<Index>(window.population) / 2;
    RankCursor& cursor = window.cursor();
    Index level = cursor.level, below = cursor.below;
    if (below <= rank) {
        for (const Index next : window.occupied().from(level)) {
            level = next;
            if (below + window.histogram[level] > rank) break;
            below += window.histogram[level];
        }
    } else {
        // Counts that disagree with the population, as when the image or the mask changes during
        // the sweep, may leave nothing below to step to.
        while (below > rank && level > 0) {
            const std::optional<Index> lower = window.occupied().at_or_below(level - 1);
            if (!lower) break;
            level = *lower;
            below -= window.histogram[level];
        }
    }
    cursor = {.level = level, .below = below, .followed = true};
    return level;
}

Index kernel_modal(const Window& window) noexcept {
    Index mode = 0, most = 0;
    for (const Index level : window.occupied().from(0)) {
        if (window.histogram[level] > most) {
            most = window.histogram[level];
            mode = level;
        }
    }
    return mode;
}

Index kernel_noise_filter(const Window& window) noexcept {
    const Index centre = window.centre_value;
    const Index below = window.occupied().at_or_below(centre).value_or(0);
    const Index above = window.occupied().at_or_above(centre).value_or(window.bin_count - 1);
    return std::min(centre - below, above - centre);
}

}  // namespace vexilon::filters::rank
