#include "graph/indexing.hpp"

#include <algorithm>
#include <vector>

#include "graph/front.hpp"

namespace vexilon::graph {

using namespace host;

namespace {

Ref to_tuple(const Ref& iterable) { return builtin_type(PyTuple_Type)(iterable); }
Ref to_list(const Ref& iterable) { return builtin_type(PyList_Type)(iterable); }

std::vector<Index> to_indices(const Ref& iterable) {
    std::vector<Index> indices;
    for (const Ref& item : iterable) indices.push_back(to_index(item));
    return indices;
}

Ref edge_zeros(const Ref& shape) {
    return np("zeros").call({shape}, {{"dtype", global("EDGE_D")}, {"order", "F"}});
}

/// Sets the hyperplane of `grid` that lies at `position` along `axis`.
void fill_plane(const Ref& grid, Index axis, Index position, const Ref& value) {
    const Ref key = make_list();
    for (Index before = 0; before < axis; ++before) append(key, slice());
    append(key, position);
    grid.set_item(to_tuple(key), value);
}

/// Sets the hyperplanes of the zeros `map[axis]` across `axis` to `distances` by position, narrowed
/// as NumPy narrows. Most are 0 and stay untouched.
void fill_planes(const Ref& map, Index axis, const Ref& distances) {
    const Ref narrowed = distances.attr("astype")(global("EDGE_D")), channel = map[axis];
    for (const Ref& position : np("flatnonzero")(narrowed)) {
        fill_plane(channel, axis, to_index(position), narrowed[position]);
    }
}

/// The steps to all 3^d - 1 neighbours, in lexicographic order.
Ref block_offsets(Index d) {
    Index cells = 1;
    for (Index axis = 0; axis < d; ++axis) {
        require(!__builtin_mul_overflow(cells, 3, &cells), PyExc_MemoryError);
    }
    const auto table = zeros<Index>(Shape<2>{cells - 1, d});
    for (Index row = 0; row < cells - 1; ++row) {
        Index digits = row < cells / 2 ? row : row + 1;  // passes over the centre
        for (Index axis = d; axis-- > 0; digits /= 3) table(row, axis) = digits % 3 - 1;
    }
    return table.object();
}

/// The steps to the 2d face neighbours, in lexicographic order.
Ref face_offsets(Index d) {
    const auto table = zeros<Index>(Shape<2>{2 * d, d});
    for (Index axis = 0; axis < d; ++axis) {
        table(axis, axis) = -1;
        table(2 * d - 1 - axis, axis) = 1;
    }
    return table.object();
}

/// A list of the coordinates, with negative ones counted from the end, or None if one is outside.
Ref normalize_point(const Ref& point, const Ref& shape) {
    if (const Index length = point.size(); length != shape.size()) return none();
    Ref coordinates = make_list();
    Iterator extent = shape.begin();
    for (const Ref& component : point) {
        if (extent == shape.end()) break;
        Ref coordinate = python_int(component);
        if (coordinate.compare(Py_LT, 0)) coordinate = *extent + coordinate;
        if (coordinate.compare(Py_LT, 0) || !coordinate.compare(Py_LT, *extent)) return none();
        append(coordinates, python_int(coordinate));
        ++extent;
    }
    return coordinates;
}

}  // namespace

Ref to_offset_table(const Ref& offsets, const Ref& dtype) {
    const Ref wide = np("array").call({offsets}, {{"dtype", np("double")}});
    for (const double component : Array<const double, 1>(wide.attr("ravel")())) {
        require(!(component <= -129 || component >= 128), PyExc_OverflowError,
                "offset components must lie between -128 and 127");
    }
    return np("array").call({offsets}, {{"dtype", dtype}});
}

void require_offset_columns(Index columns, Index ndim) {
    require(columns == ndim, PyExc_ValueError,
            "offsets must have one component per dimension (expected %zd, got %zd)", ndim, columns);
}

Ref get_edge_map(const Call& call) {
    const Ref shape = call["shape"];  // a list fails where it would be extended by a tuple
    const Index ndim = shape.size();
    Ref edges = edge_zeros(shape + make_tuple({ndim}));
    for (Index axis = 0; axis < ndim; ++axis) {
        const Ref channel = edges[make_tuple({Ref::borrow(Py_Ellipsis), axis})];
        fill_plane(channel, axis, 0, -1);
        fill_plane(channel, axis, -1, 1);
    }
    return edges;
}

Ref offset_edge_map(const Call& call) {
    const Ref shape = to_tuple(call["shape"]);
    const Index ndim = shape.size();
    const Ref map_shape = make_tuple({ndim}) + shape;
    const Ref pos_edge_map = edge_zeros(map_shape), neg_edge_map = edge_zeros(map_shape);

    // NumPy reduces and compares, so that offsets of any kind pass or fail as they do there.
    const Ref table = np("asarray")(call["offsets"]);
    const Ref maxes = to_list(table.attr("max").call({}, {{"axis", 0}}));
    const Ref mins = to_list(table.attr("min").call({}, {{"axis", 0}}));
    const Index paired = std::min(ndim, maxes.size());  // the axes after those keep every distance
    for (Index axis = 0; axis < ndim; ++axis) {
        const Ref extent = shape[axis];
        const Ref position = np("arange").call({extent}, {{"dtype", np("int64")}});
        const Ref up = extent - position, down = Ref(-1) - position;
        if (axis < paired) {
            up.set_item(up.comparison(Py_GT, maxes[axis]), 0);
            down.set_item(down.comparison(Py_LT, mins[axis]), 0);
        }
        fill_planes(pos_edge_map, axis, up);
        fill_planes(neg_edge_map, axis, down);
    }
    return make_tuple({pos_edge_map, neg_edge_map});
}

Ref make_offsets(const Call& call) {
    // The block of 3^d cells is made first, so that a `d` too large fails as it does in NumPy.
    const Ref block = make_tuple({3}) * call["d"];
    np("empty").call({block}, {{"dtype", np("uint8")}});
    const Index d = block.size();
    const Ref table = call.flag("fully_connected") ? block_offsets(d) : face_offsets(d);
    return to_list(table);
}

Ref unravel_index_fortran(const Call& call) {
    const std::vector<Index> shape = to_indices(call["shape"][slice()]);
    const Ref scalar = np("int64");
    Ref points = make_list();
    for (const Ref& flat : call["flat_indices"]) {
        Index rest = to_index(flat);
        const Ref point = make_list();
        for (const Index extent : shape) {
            require(extent > 0, PyExc_ValueError, "the shape has no elements");
            const Index remainder = rest % extent;
            append(point, scalar(remainder < 0 ? remainder + extent : remainder));
            rest = rest / extent - (remainder < 0);
        }
        append(points, to_tuple(point));
    }
    return points;
}

Ref ravel_index_fortran(const Call& call) {
    const std::vector<Index> shape = to_indices(call["shape"][slice()]);
    const Ref scalar = np("int64");
    Ref flat_indices = make_list();
    for (const Ref& index : call["indices"]) {
        const std::vector<Index> point = to_indices(index);
        require(point.size() == shape.size(), PyExc_ValueError,
                "indices must have one component per dimension");
        Index flat = 0;
        for (Index axis = std::ssize(shape); axis-- > 0;) {
            const bool overflow = __builtin_mul_overflow(flat, shape[axis], &flat) ||
                                  __builtin_add_overflow(flat, point[axis], &flat);
            require(!overflow, PyExc_OverflowError, "flat index too large");
        }
        append(flat_indices, scalar(flat));
    }
    return flat_indices;
}

Ref normalize_indices(const Call& call) {
    const Ref shape = call["shape"];
    Ref new_indices = make_list();
    for (const Ref& index : call["indices"]) {
        const Ref new_index = normalize_point(index, shape);
        if (new_index.is_none()) return none();
        append(new_indices, new_index);
    }
    return new_indices;
}

Ref reverse(const Call& call) { return call["arr"][slice(none(), none(), -1)]; }

}  // namespace vexilon::graph
