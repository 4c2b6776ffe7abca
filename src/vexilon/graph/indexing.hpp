// The functions of `_costpath`: neighbour offsets, distances to the faces, and flat indices.
#pragma once

#include "_host/host.hpp"

namespace vexilon::graph {

/// A new array of `dtype`. Raises OverflowError where a component would wrap in 8 bits.
host::Ref to_offset_table(const host::Ref& offsets, const host::Ref& dtype);

/// Raises ValueError unless offsets of that many components fit a grid of `ndim` dimensions.
void require_offset_columns(Index columns, Index ndim);

host::Ref get_edge_map(const host::Call& call);
host::Ref offset_edge_map(const host::Call& call);
host::Ref make_offsets(const host::Call& call);
host::Ref unravel_index_fortran(const host::Call& call);
host::Ref ravel_index_fortran(const host::Call& call);
host::Ref normalize_indices(const host::Call& call);
host::Ref reverse(const host::Call& call);

}  // namespace vexilon::graph
