#include "restoration/unwrap.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <vector>

#include "restoration/box.hpp"
#include "restoration/edge_sort.hpp"
#include "restoration/phase.hpp"

namespace vexilon::restoration {
namespace {

/// One of each two opposite neighbours, in the order in which their terms are added.
template <std::size_t N>
constexpr auto directions() {
    if constexpr (N == 2) {
        return std::to_array<Shape<2>>({{0, -1}, {-1, 0}, {-1, -1}, {-1, 1}});
    } else {
        // clang-format off
        return std::to_array<Shape<3>>({
            {0, 0, -1},   {0, -1, 0},  {-1, 0, 0},  {0, -1, -1}, {0, -1, 1},
            {-1, -1, -1}, {-1, -1, 0}, {-1, -1, 1}, {-1, 0, -1}, {-1, 0, 1},
            {-1, 1, -1},  {-1, 1, 0},  {-1, 1, 1}});
        // clang-format on
    }
}

/// The sum of the squared second differences around the pixel `at`, whose flat index is `pixel`.
/// It takes a whole, unmasked neighbourhood that crosses one seam at the most.
template <std::size_t N>
std::optional<double> roughness(const WrappedPhase<N>& phase, const Shape<N>& at, Index pixel) {
    std::array<Shape<3>, N> steps;  // to the coordinates before, at and after this one
    int seams = 0;
    Index stride = 1;
    for (std::size_t axis = N; axis-- > 0; stride *= phase.values.extent(axis)) {
        const Index last = phase.values.extent(axis) - 1;
        const bool is_first = at[axis] == 0, is_last = at[axis] == last;
        if ((is_first || is_last) && (!phase.wraps[axis] || ++seams > 1)) return std::nullopt;
        steps[axis] = {(is_first ? last : -1) * stride, 0, (is_last ? -last : 1) * stride};
    }

    const double* value = phase.values.data() + pixel;
    const std::uint8_t* mask = phase.mask.data() + pixel;
    int masked = *mask;
    double sum = 0;
    static constexpr auto table = directions<N>();
    for (const Shape<N>& direction : table) {
        Index a = 0, b = 0;
        for (std::size_t axis = 0; axis < N; ++axis) {
            a += steps[axis][1 + direction[axis]];
            b += steps[axis][1 - direction[axis]];
        }
        const double term = wrap(value[a] - *value) - wrap(*value - value[b]);
        sum += term * term;
        masked |= mask[a] | mask[b];
    }
    return masked == 0 ? std::optional(sum) : std::nullopt;
}

/// Pixels without a roughness get a random number, which is nearly always far larger.
template <std::size_t N>
std::vector<double> calculate_reliability(const WrappedPhase<N>& phase) {
    std::vector<double> reliability;
    reliability.reserve(phase.values.size());
    for_each_position<N>({}, phase.values.shape(), [&](const Shape<N>& at) {
        const double random = std::rand();
        reliability.push_back(roughness(phase, at, std::ssize(reliability)).value_or(random));
    });
    return reliability;
}

/// The edges between unmasked neighbours: from the last axis to the first, and for each the seam
/// after the rest.
template <std::size_t N>
std::vector<Edge> make_edges(const WrappedPhase<N>& phase, const std::vector<double>& reliability) {
    const Index size = phase.values.size();
    const View<const std::uint8_t, 1> mask = phase.mask.flat();
    std::vector<Edge> edges;
    edges.reserve(N * size);
    const auto join = [&](Index begin, Index end, Index step) {
        for (Index first = begin; first < end; ++first) {
            const Index second = first + step;
            if (mask[first] != 0 || mask[second] != 0) continue;
            edges.push_back({reliability[first] + reliability[second],
                             static_cast<std::int32_t>(first), static_cast<std::int32_t>(second)});
        }
    };

    Index stride = 1;
    for (std::size_t axis = N; axis-- > 0; stride *= phase.values.extent(axis)) {
        const Index block = stride * phase.values.extent(axis), last = block - stride;
        for (Index start = 0; start < size; start += block) join(start, start + last, stride);
        if (!phase.wraps[axis]) continue;
        for (Index start = 0; start < size; start += block) {
            join(start + last, start + block, -last);
        }
    }
    return edges;
}

/// Groups of pixels that are unwrapped among themselves: a union-find forest in which every pixel
/// knows its periods relative to its parent. The head of a group keeps its wrapped value.
class Groups {
public:
    struct Member {
        std::int32_t head, periods;
    };

    explicit Groups(Index size) : nodes_(size) {}

    Member find(std::int32_t pixel) {
        std::int32_t periods = 0;
        while (nodes_[pixel].link >= 0) {
            Node& node = nodes_[pixel];
            const Node parent = nodes_[node.link];
            if (parent.link >= 0) node = {parent.link, node.periods + parent.periods};
            periods += node.periods;
            pixel = node.link;
        }
        return {pixel, periods};
    }

    /// Shifts the smaller group so that the first pixel has `jump` periods more than the second.
    /// Of two equal groups the first moves, unless they are single pixels.
    void merge(Member first, Member second, int jump) {
        const std::int32_t shift = first.periods - jump - second.periods;
        if (size(second.head) == 1 || size(first.head) > size(second.head)) {
            attach(second.head, first.head, shift);
        } else {
            attach(first.head, second.head, -shift);
        }
    }

private:
    struct Node {
        std::int32_t link = -1;  // the parent; in a head, minus the size of the group
        std::int32_t periods = 0;
    };

    std::int32_t size(std::int32_t head) const { return -nodes_[head].link; }

    void attach(std::int32_t head, std::int32_t survivor, std::int32_t periods) {
        nodes_[survivor].link -= size(head);
        nodes_[head] = {survivor, periods};
    }

    std::vector<Node> nodes_;
};

std::vector<double> unwrap_along(const std::vector<Edge>& edges, View<const double, 1> wrapped) {
    Groups groups(wrapped.size());
    for (const Edge& edge : edges) {
        const Groups::Member first = groups.find(edge.first), second = groups.find(edge.second);
        if (first.head == second.head) continue;
        groups.merge(first, second, find_wrap(wrapped[edge.first], wrapped[edge.second]));
    }

    std::vector<double> values(wrapped.begin(), wrapped.end());
    for (std::int32_t pixel = 0; pixel < wrapped.size(); ++pixel) {
        values[pixel] += period * groups.find(pixel).periods;
    }
    return values;
}

void fill_masked(View<const std::uint8_t, 1> mask, std::vector<double>& values) {
    double least = std::numeric_limits<double>::max();
    for (Index pixel = 0; pixel < mask.size(); ++pixel) {
        if (mask[pixel] == 0) least = std::min(least, values[pixel]);
    }
    for (Index pixel = 0; pixel < mask.size(); ++pixel) {
        if (mask[pixel] == 1) values[pixel] = least;
    }
}

}  // namespace

template <std::size_t N>
void unwrap(const WrappedPhase<N>& phase, std::optional<std::uint32_t> seed,
            View<double, N> unwrapped) {
    if (phase.values.size() > std::numeric_limits<std::int32_t>::max()) {
        throw std::overflow_error("too many pixels to unwrap");
    }
    if (seed) std::srand(*seed);
    std::vector<Edge> edges = make_edges(phase, calculate_reliability(phase));
    sort_edges(edges);
    std::vector<double> values = unwrap_along(edges, phase.values.flat());
    fill_masked(phase.mask.flat(), values);
    std::ranges::copy(values, unwrapped.begin());
}

template void unwrap(const WrappedPhase<2>&, std::optional<std::uint32_t>, View<double, 2>);
template void unwrap(const WrappedPhase<3>&, std::optional<std::uint32_t>, View<double, 3>);

}  // namespace vexilon::restoration
