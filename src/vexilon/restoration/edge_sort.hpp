// The order in which phase unwrapping takes the edges between pixels.
#pragma once

#include <cstdint>
#include <span>

namespace vexilon::restoration {

struct Edge {
    double reliability;  // lower is smoother
    std::int32_t first, second;
};

/// Sorts by reliability, with NaN last. Where edges tie, their order decides which pixels merge
/// first, so no other sort can stand in for this one.
void sort_edges(std::span<Edge> edges);

}  // namespace vexilon::restoration
