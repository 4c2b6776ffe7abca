#include "segmentation/region_merging.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace vexilon::segmentation {
namespace {

struct Edge {
    Index first, second;
};

/// Finds the ends of an edge from its number, so that no list of them need be stored.
class PixelGraph {
public:
    explicit PixelGraph(const Shape<2>& shape) : cols_(shape[1]) {
        for (std::size_t set = 0; set < edge_sets.size(); ++set) {
            const Pixel reach = edge_sets[set].reach();
            widths_[set] = shape[1] - reach.col;
            starts_[set + 1] = starts_[set] + (shape[0] - reach.row) * widths_[set];
        }
    }

    Index edge_count() const { return starts_.back(); }

    Edge edge(Index number) const {
        const int set = (number >= starts_[1]) + (number >= starts_[2]) + (number >= starts_[3]);
        const Index position = number - starts_[set];
        const Index row = position / widths_[set], col = position % widths_[set];
        const auto node = [&](Pixel end) { return (row + end.row) * cols_ + col + end.col; };
        return {node(edge_sets[set].first), node(edge_sets[set].second)};
    }

private:
    Index cols_;
    std::array<Index, 4> widths_{};
    std::array<Index, 5> starts_{};
};

class Regions {
public:
    Regions(View<Index, 1> forest, const ForestRoutines& routines)
        : forest_(forest), routines_(routines), regions_(forest.size()) {
        std::iota(forest.begin(), forest.end(), Index{0});
    }

    void prefetch(Edge edge) const {
        __builtin_prefetch(&forest_[edge.first]);
        __builtin_prefetch(&forest_[edge.second]);
    }

    Edge roots(Edge edge) { return {root(edge.first), root(edge.second)}; }
    Index size(Index root) const { return regions_[root].size; }

    /// In single precision, which decides edges whose cost lies on the threshold.
    float threshold(Index root, double scale) const {
        return static_cast<float>(scale / static_cast<double>(size(root)) +
                                  regions_[root].heaviest_edge);
    }

    void merge(Edge roots, double cost) {
        const Index total = size(roots.first) + size(roots.second);
        routines_.join_trees(forest_.data(), roots.first, roots.second);
        regions_[routines_.find_root(forest_.data(), roots.first)] = {total, cost};
    }

    /// Turns the forest into labels. A parent comes before its children, so it has its own by then.
    void number() {
        Index count = 0;
        for (Index node = 0; node < forest_.size(); ++node) {
            forest_[node] = forest_[node] == node ? count++ : forest_[forest_[node]];
        }
    }

private:
    struct Region {
        Index size = 1;
        double heaviest_edge = 0;
    };

    /// Halves the path on the way. Joining roots alone would let paths grow as long as a row.
    Index root(Index node) {
        while (forest_[node] != node) node = forest_[node] = forest_[forest_[node]];
        return node;
    }

    View<Index, 1> forest_;
    ForestRoutines routines_;
    std::vector<Region> regions_;  // valid at roots
};

/// Merges across every edge that is light for both its regions, and returns the ones that were not.
std::vector<Edge> merge_similar(Regions& regions, const PixelGraph& graph,
                                View<const double, 1> costs, View<const Index, 1> order,
                                double scale) {
    // Sorted edges lie all over the image. Fetching a batch at a time overlaps the cache misses.
    constexpr Index batch = 64;
    std::array<Edge, batch> edges;
    std::array<double, batch> weights;
    std::vector<Edge> rejected;
    for (Index begin = 0; begin < order.size(); begin += batch) {
        const Index count = std::min(batch, order.size() - begin);
        for (Index k = 0; k < count; ++k) {
            const Index number = order[begin + k];
            if (!costs.contains(number)) throw std::out_of_range("edge number out of range");
            weights[k] = costs[number];
            edges[k] = graph.edge(number);
            regions.prefetch(edges[k]);
        }
        for (Index k = 0; k < count; ++k) {
            const Edge roots = regions.roots(edges[k]);
            if (roots.first == roots.second) continue;
            if (weights[k] < std::min(regions.threshold(roots.first, scale),
                                      regions.threshold(roots.second, scale))) {
                regions.merge(roots, weights[k]);
            } else {
                rejected.push_back(roots);
            }
        }
    }
    return rejected;
}

}  // namespace

Index edge_count(const Shape<2>& image) {
    return std::ranges::min(image) > 0 ? PixelGraph(image).edge_count() : 0;
}

void measure_edges(StridedView<const double, 3> image, View<double, 1> costs) {
    if (costs.empty()) return;
    const auto [rows, cols, channels] = image.shape();
    double* cost = costs.data();
    for (const EdgeSet& set : edge_sets) {
        for (Index row = 0; row < rows - set.reach().row; ++row) {
            const auto first = image[row + set.first.row], second = image[row + set.second.row];
            for (Index col = 0; col < cols - set.reach().col; ++col) {
                double sum = 0;
                for (Index c = 0; c < channels; ++c) {
                    const double difference =
                        first(col + set.first.col, c) - second(col + set.second.col, c);
                    sum += difference * difference;
                }
                *cost++ = std::sqrt(sum);
            }
        }
    }
}

void merge_regions(View<const double, 1> costs, View<const Index, 1> order,
                   const MergeCriteria& criteria, const ForestRoutines& routines,
                   View<Index, 2> labels) {
    if (labels.empty()) return;
    const PixelGraph graph(labels.shape());
    if (costs.size() != graph.edge_count())
        throw std::invalid_argument("there must be one cost for each edge");

    Regions regions(labels.flat(), routines);
    for (const Edge edge : merge_similar(regions, graph, costs, order, criteria.scale)) {
        const Edge roots = regions.roots(edge);
        if (roots.first != roots.second &&
            std::min(regions.size(roots.first), regions.size(roots.second)) < criteria.min_size) {
            regions.merge(roots, 0);
        }
    }
    regions.number();
}

}  // namespace vexilon::segmentation
