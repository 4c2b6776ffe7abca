// Segmentation by merging regions along the edges of the pixel graph, lightest first (Felzenszwalb
// and Huttenlocher, "Efficient graph-based image segmentation", 2004).
#pragma once

#include <algorithm>
#include <array>

#include "_shared/view.hpp"
#include "measure/forest.hpp"

namespace vexilon::segmentation {

/// The edges that join each pixel to one of its neighbours. Such a set has one edge for each
/// position of a window that just holds both ends, given here relative to the window.
struct EdgeSet {
    Pixel first, second;

    constexpr Pixel reach() const {
        return {std::max(first.row, second.row), std::max(first.col, second.col)};
    }
};

/// Edges are numbered set by set (right, down, down-right, up-right), and row by row within each.
inline constexpr std::array<EdgeSet, 4> edge_sets{{
    {{0, 1}, {0, 0}},
    {{1, 0}, {0, 0}},
    {{1, 1}, {0, 0}},
    {{0, 1}, {1, 0}},
}};

Index edge_count(const Shape<2>& image);

/// The Euclidean distance between the colours at the ends of each edge, summed in channel order.
void measure_edges(StridedView<const double, 3> image, View<double, 1> costs);

struct ForestRoutines {
    decltype(measure::find_root<Index>)* find_root;
    decltype(measure::join_trees<Index>)* join_trees;
};

struct MergeCriteria {
    double scale;    // how much heavier than its own edges a region of one pixel lets an edge be
    Index min_size;  // smaller regions merge whatever the cost
};

/// Numbers the regions in the order of their first pixels. `order` sorts `costs`.
void merge_regions(View<const double, 1> costs, View<const Index, 1> order,
                   const MergeCriteria& criteria, const ForestRoutines& routines,
                   View<Index, 2> labels);

}  // namespace vexilon::segmentation
