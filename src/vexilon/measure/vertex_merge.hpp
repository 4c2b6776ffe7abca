// From triangles that carry their points to a list of points and faces that index it.
#pragma once

#include "_host/ref.hpp"

namespace vexilon::measure {

struct IndexedMesh {
    host::Ref vert_list = host::make_list();
    host::Ref face_list = host::make_list();
};

/// Merges the points that Python finds equal, and drops the triangles that have two such.
/// `trilist` is a list, or None, which raises.
IndexedMesh merge_vertices(const host::Ref& trilist);

}  // namespace vexilon::measure
