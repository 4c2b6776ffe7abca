// Removal of the faces of a mesh that have two corners at one point.
#pragma once

#include <cstdint>
#include <vector>

#include "_shared/view.hpp"

namespace vexilon::measure {

struct MeshCleaning {
    std::vector<std::uint8_t> vertices_ok;  // 1 for each vertex that stays
    std::vector<Index> new_indices;         // of each vertex, or of the one it was merged into
    std::vector<Index> kept_faces;
};

/// Merges the coincident vertices that a face links. Both arrays need three columns.
MeshCleaning find_degenerate_faces(StridedView<const float, 2> vertices,
                                   StridedView<const std::int32_t, 2> faces);

/// Fills `out` with the kept rows of `faces`, renumbered. An index that names no vertex, which only
/// the columns after the third can hold, throws std::out_of_range with the text of NumPy's
/// indexing.
void renumber_faces(const MeshCleaning& cleaning, StridedView<const std::int32_t, 2> faces,
                    View<Index, 2> out);

}  // namespace vexilon::measure
