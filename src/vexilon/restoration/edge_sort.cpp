#include "restoration/edge_sort.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace vexilon::restoration {
namespace {

/// A key of the range that is not its least, or nothing if all keys are equal.
std::optional<double> find_pivot(std::span<const Edge> edges) {
    if (edges.size() < 2) return std::nullopt;
    const double a = edges.front().reliability, b = edges[(edges.size() - 1) / 2].reliability;
    const double c = edges.back().reliability;
    const double low = std::min({a, b, c}), high = std::max({a, b, c});
    const double median = std::max(std::min(a, b), std::min(std::max(a, b), c));
    if (low < high) return low < median ? median : high;

    for (const Edge& edge : edges) {
        if (edge.reliability != a) return std::max(edge.reliability, a);
    }
    return std::nullopt;
}

/// Moves the keys below the pivot to the front (Hoare, 1962), and returns their number.
std::size_t partition(std::span<Edge> edges, double pivot) {
    Edge *lower = &edges.front(), *upper = &edges.back();
    while (true) {
        while (lower->reliability < pivot) ++lower;
        while (upper->reliability >= pivot) --upper;
        if (lower > upper) return lower - edges.data();
        std::swap(*lower++, *upper--);
    }
}

void quicker_sort(std::span<Edge> edges) {
    while (const std::optional<double> pivot = find_pivot(edges)) {
        const std::size_t split = partition(edges, *pivot);
        std::span<Edge> smaller = edges.first(split), larger = edges.subspan(split);
        // Only the smaller part recurses, which keeps the depth logarithmic.
        if (smaller.size() > larger.size()) std::swap(smaller, larger);
        quicker_sort(smaller);
        edges = larger;
    }
}

}  // namespace

void sort_edges(std::span<Edge> edges) {
    const auto is_number = [](const Edge& edge) { return !std::isnan(edge.reliability); };
    quicker_sort({edges.begin(), std::stable_partition(edges.begin(), edges.end(), is_number)});
}

}  // namespace vexilon::restoration
