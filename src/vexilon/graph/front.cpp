#include "graph/front.hpp"

#include <algorithm>
#include <stdexcept>

namespace vexilon::graph {

void throw_outside_grid() { throw std::out_of_range("flat index outside the costs array"); }

std::vector<bool> find_edge_nodes(StridedView<const EDGE_T, 2> pos_edge_map,
                                  StridedView<const EDGE_T, 2> neg_edge_map) {
    std::vector<bool> on_edge(pos_edge_map.extent(1));
    for (Index axis = 0; axis < pos_edge_map.extent(0); ++axis) {
        const auto up = pos_edge_map[axis], down = neg_edge_map[axis];
        for (Index node = 0; node < up.size(); ++node) {
            if ((up[node] | down[node]) != 0) on_edge[node] = true;
        }
    }
    return on_edge;
}

Ends::Ends(View<const Index, 1> nodes, Index total, bool find_all)
    : sorted_nodes_(nodes.begin(), nodes.end()), total_(total), find_all_(find_all) {
    std::ranges::sort(sorted_nodes_);
}

bool Ends::satisfied_by(Index node) {
    found_ += std::ranges::binary_search(sorted_nodes_, node);
    return found_ == total_ || (found_ > 0 && !find_all_);
}

Search::TentativeCosts::TentativeCosts(const Search& search) : search_(search) {
    const BinaryHeap& heap = search_.heap_;
    for (Index slot = 0; slot < heap.count; ++slot) {
        search_.lattice_.cumulative_costs[heap.slot_refs[slot]] = heap.value_in(slot);
    }
}

Search::TentativeCosts::~TentativeCosts() {
    const BinaryHeap& heap = search_.heap_;
    for (Index slot = 0; slot < heap.count; ++slot) {
        search_.lattice_.cumulative_costs[heap.slot_refs[slot]] = search_.unreached_;
    }
}

std::vector<OFFSETS_INDEX_T> trace_steps(const Lattice& lattice, Index node) {
    std::vector<OFFSETS_INDEX_T> steps;
    for (OFFSETS_INDEX_T row; (row = lattice.traceback[node]) != start_point;) {
        // The caller can write to the codes. A path longer than the grid has run into a cycle.
        const bool sound = lattice.flat_offsets.contains(row) &&
                           !__builtin_sub_overflow(node, lattice.flat_offsets[row], &node) &&
                           lattice.costs.contains(node) && !lattice.leaves_grid(node, row) &&
                           std::ssize(steps) < lattice.costs.size();
        if (!sound) throw std::invalid_argument("the traceback array does not lead to a start");
        steps.push_back(row);
    }
    return steps;
}

}  // namespace vexilon::graph
