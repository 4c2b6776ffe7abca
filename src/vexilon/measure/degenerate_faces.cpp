#include "measure/degenerate_faces.hpp"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <string>

namespace vexilon::measure {
namespace {

Index checked_vertex(Index vertex, Index count) {
    if (vertex < 0 || vertex >= count) [[unlikely]]
        throw std::out_of_range("a face names a vertex that does not exist");
    return vertex;
}

/// The vertex that NumPy's indexing finds for `vertex`, which counts from the end if negative.
Index indexed_vertex(Index vertex, Index count) {
    const Index index = vertex < 0 ? vertex + count : vertex;
    if (index < 0 || index >= count) [[unlikely]]
        throw std::out_of_range("index " + std::to_string(vertex) +
                                " is out of bounds for axis 0 with size " + std::to_string(count));
    return index;
}

}  // namespace

MeshCleaning find_degenerate_faces(StridedView<const float, 2> vertices,
                                   StridedView<const std::int32_t, 2> faces) {
    const Index count = vertices.extent(0);
    std::vector<Index> map(count);
    std::iota(map.begin(), map.end(), Index{0});
    const auto merge = [&](Index p, Index q) {
        for (int axis = 0; axis < 3; ++axis) {
            if (vertices(p, axis) != vertices(q, axis)) return false;
        }
        map[p] = map[q] = std::min(map[p], map[q]);
        return true;
    };

    std::vector<Index> kept_faces;
    kept_faces.reserve(faces.extent(0));
    for (Index face = 0; face < faces.extent(0); ++face) {
        const auto corner = [&](int which) { return checked_vertex(faces(face, which), count); };
        const Index a = corner(0), b = corner(1), c = corner(2);
        bool degenerate = merge(a, b);
        degenerate |= merge(a, c);
        degenerate |= merge(b, c);
        if (!degenerate) kept_faces.push_back(face);
    }

    // A merged vertex names a lower one, which is renumbered already: that resolves any chain.
    std::vector<std::uint8_t> vertices_ok(count);
    for (Index vertex = 0, next = 0; vertex < count; ++vertex) {
        vertices_ok[vertex] = map[vertex] == vertex;
        map[vertex] = vertices_ok[vertex] ? next++ : map[map[vertex]];
    }
    return {std::move(vertices_ok), std::move(map), std::move(kept_faces)};
}

void renumber_faces(const MeshCleaning& cleaning, StridedView<const std::int32_t, 2> faces,
                    View<Index, 2> out) {
    const Index count = std::ssize(cleaning.new_indices);
    Index* next = out.data();
    for (const Index face : cleaning.kept_faces) {
        for (Index column = 0; column < faces.extent(1); ++column) {
            *next++ = cleaning.new_indices[indexed_vertex(faces(face, column), count)];
        }
    }
}

}  // namespace vexilon::measure
