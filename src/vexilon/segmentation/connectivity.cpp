#include "segmentation/connectivity.hpp"

#include <algorithm>
#include <vector>

namespace vexilon::segmentation {
namespace {

constexpr Index unvisited = -1;

struct Voxel {
    Index z, y, x;
};

/// The order decides where regions are cut, and which neighbour a small one joins.
constexpr Voxel steps[] = {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};

/// Grows region `number` breadth first from the voxel in `queue`, which receives all its voxels.
/// Returns the last other region that it met, or 0.
Index grow(View<const Index, 3> labels, View<Index, 3> regions, Index number, Index max_size,
           std::vector<Voxel>& queue) {
    const Voxel seed = queue.front();
    const Index label = labels(seed.z, seed.y, seed.x);
    regions(seed.z, seed.y, seed.x) = number;

    Index adjacent = 0;
    for (std::size_t visited = 0; visited < queue.size(); ++visited) {
        const Voxel from = queue[visited];
        for (const Voxel& step : steps) {
            if (std::ssize(queue) == max_size) return adjacent;
            const Index z = from.z + step.z, y = from.y + step.y, x = from.x + step.x;
            if (!labels.contains(z, y, x)) continue;

            Index& region = regions(z, y, x);
            if (region != unvisited) {
                if (region != number) adjacent = region;
            } else if (labels(z, y, x) == label) {
                region = number;
                queue.push_back({z, y, x});
            }
        }
    }
    return adjacent;
}

}  // namespace

void enforce_connectivity(View<const Index, 3> labels, Index min_size, Index max_size,
                          View<Index, 3> regions) {
    const auto [depth, height, width] = regions.shape();
    std::ranges::fill(regions, unvisited);
    std::vector<Voxel> queue;
    Index number = 0;
    for (Index voxel = 0; voxel < regions.size(); ++voxel) {
        if (regions.data()[voxel] != unvisited) continue;
        queue.assign(1, {voxel / width / height, voxel / width % height, voxel % width});
        const Index adjacent = grow(labels, regions, number, max_size, queue);
        if (std::ssize(queue) >= min_size) {
            ++number;
        } else {
            for (const auto& [z, y, x] : queue) regions(z, y, x) = adjacent;
        }
    }
}

}  // namespace vexilon::segmentation
