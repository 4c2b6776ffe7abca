#include "measure/components.hpp"

#include <algorithm>
#include <numeric>
#include <vector>

#include "_shared/grid.hpp"
#include "_shared/numeric.hpp"
#include "measure/forest.hpp"

namespace vexilon::measure {
namespace {

/// In 32 bits, so that the scratch is no larger than the data even if every run is one element.
using Node = std::int32_t;

/// The maximal stretches of one value within a row, in raster order.
struct Runs {
    Index begin(Node run) const { return run > 0 ? ends[run - 1] : 0; }

    DTYPE_t* values;  // packed into the start of the data
    Node* ends;       // as flat indices
    Node count;
};

/// An earlier row that touches the current one.
struct RowStep {
    int dy, dz;
};

constexpr RowStep earlier_rows[] = {{-1, 0}, {0, -1}, {-1, -1}, {1, -1}};

VEXILON_HOT Runs find_runs(DTYPE_t* data, Index size, Index width, Node* ends) noexcept {
    constexpr Index block = 8;
    Node count = 0;
    for (Index row_end = width; row_end <= size; row_end += width) {
        for (Index i = row_end - width; i < row_end - 1;) {
            const Index stop = std::min(i + block, row_end - 1);
            if (stop - i == block) {
                DTYPE_t changes = 0;
                for (Index k = 0; k < block; ++k) changes |= data[i + k] ^ data[i + k + 1];
                if (changes == 0) i = stop;
            }
            for (; i < stop; ++i) {
                const bool last = data[i] != data[i + 1];
                data[count] = data[i];
                ends[count] = static_cast<Node>(i + 1);
                count += last;
            }
        }
        data[count] = data[row_end - 1];
        ends[count++] = static_cast<Node>(row_end);
    }
    return {data, ends, count};
}

void join_trees_wrapper(const DTYPE_t* data, Node* forest, Node rindex, Node idxdiff) {
    if (data[rindex] == data[rindex + idxdiff]) join_trees(forest, rindex, rindex + idxdiff);
}

/// Joins every run with those of its value that lie within `reach` columns in one earlier row.
void join_rows(const Runs& runs, Node* forest, const shape_info& shape, RowStep step, Index reach,
               DTYPE_t bg_value) {
    const Index shift = shape.ravel_index(0, step.dy, step.dz);
    Node run = 0, first = 0;  // the window of candidates only ever moves forward
    for (Index z = 0; z < shape.z; ++z) {
        for (Index y = 0; y < shape.y; ++y) {
            const bool inside = z + step.dz >= 0 && y + step.dy >= 0 && y + step.dy < shape.y;
            const Index row_begin = shape.ravel_index(0, y, z), row_end = row_begin + shape.x;
            for (Index begin = row_begin; begin < row_end; begin = runs.ends[run++]) {
                if (!inside || runs.values[run] == bg_value) continue;
                const Index low = std::max(begin - reach, row_begin) + shift;
                const Index high = std::min(runs.ends[run] + reach, row_end) + shift;
                while (runs.ends[first] <= low) ++first;
                for (Node other = first;; ++other) {
                    join_trees_wrapper(runs.values, forest, run, other - run);
                    if (runs.ends[other] >= high) break;
                }
            }
        }
    }
}

/// Replaces the runs' values by labels. A parent precedes its children, so one pass will do.
DTYPE_t resolve_labels(const Runs& runs, const Node* forest, DTYPE_t bg_value) {
    DTYPE_t ctr = 1;
    for (Node run = 0; run < runs.count; ++run) {
        DTYPE_t& value = runs.values[run];
        if (forest[run] != run) {
            value = runs.values[forest[run]];
        } else {
            value = value == bg_value ? 0 : ctr++;
        }
    }
    return ctr - 1;
}

/// Backwards, so that no run is written over the packed values of earlier ones.
VEXILON_HOT void expand_runs(const Runs& runs, DTYPE_t* data) noexcept {
    for (Node run = runs.count; run-- > 0;) {
        const DTYPE_t label = runs.values[run];
        std::fill(data + runs.begin(run), data + runs.ends[run], label);
    }
}

}  // namespace

DTYPE_t label_components(DTYPE_t* data, const shape_info& shape, DTYPE_t bg_value,
                         DTYPE_t connectivity) {
    if (shape.element_count == 0) return 0;
    const auto ends = Grid<Node, 1>::uninitialised({shape.element_count});
    const Runs runs = find_runs(data, shape.element_count, shape.x, ends.data());

    const auto forest = Grid<Node, 1>::uninitialised({runs.count});
    std::iota(forest.begin(), forest.end(), 0);
    for (const RowStep step : earlier_rows) {
        const int axes = (step.dy != 0) + (step.dz != 0);
        if (axes > connectivity || (step.dz != 0 && shape.z == 1)) continue;
        join_rows(runs, forest.data(), shape, step, axes < connectivity ? 1 : 0, bg_value);
    }

    const DTYPE_t count = resolve_labels(runs, forest.data(), bg_value);
    expand_runs(runs, data);
    return count;
}

DTYPE_t label_background_apart(View<DTYPE_t, 1> labels, Index bg_node, DTYPE_t count) {
    // There are fewer than 2^31 elements, and so of names.
    std::vector<Node> renamed(static_cast<std::size_t>(count) + 1, -1);
    Node next = 1;
    for (Index i = 0; i < labels.size(); ++i) {
        DTYPE_t& label = labels[i];
        const bool first = label == 0 || renamed[label] < 0;
        const Node name = !first ? renamed[label] : i == bg_node ? 0 : next++;
        if (label != 0) renamed[label] = name;
        label = name;
    }
    return next - 1;
}

}  // namespace vexilon::measure
