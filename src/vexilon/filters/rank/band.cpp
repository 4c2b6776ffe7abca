#include "filters/rank/band.hpp"

#include <algorithm>

namespace vexilon::filters::rank::band {
namespace {

struct Totals {
    Index count = 0;
    Index sum = 0;
};

Totals totals(const Window& window) {
    const auto reach = [](Index s) {
        return std::clamp(s, -LevelSet::capacity, LevelSet::capacity);
    };
    const Index first = std::max<Index>(window.centre_value - reach(window.s1) + 1, 0);
    const Index end = std::min(window.centre_value + reach(window.s0), LevelSet::capacity);

    Totals totals;
    if (first >= end) return totals;
    for (const Index level : window.occupied().from(first)) {
        if (level >= end) break;
        totals.count += window.histogram[level];
        totals.sum += level * window.histogram[level];
    }
    return totals;
}

}  // namespace

Index kernel_mean(const Window& window) noexcept {
    const auto [count, sum] = totals(window);
    return count > 0 ? sum / count : 0;
}

Index kernel_pop(const Window& window) noexcept { return totals(window).count; }

Index kernel_sum(const Window& window) noexcept { return totals(window).sum; }

}  // namespace vexilon::filters::rank::band
