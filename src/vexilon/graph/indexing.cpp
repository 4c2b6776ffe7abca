#include "graph/indexing.hpp"

#include <algorithm>
#include <vector>

#include "graph/front.hpp"

namespace vexilon::graph {

using namespace host;

namespace {

/// No array of any NumPy release has more.
constexpr Index max_dimensions = 64;

Ref to_tuple(const Ref& iterable) { return builtin_type(PyTuple_Type)(iterable); }

std::vector<Index> to_indices(const Ref& iterable) {
    std::vector<Index> indices;
    for (const Ref& item : iterable) indices.push_back(to_index(item));
    return indices;
}

Ref edge_zeros(const Ref& shape) {
    return np("zeros").call({shape}, {{"dtype", global("EDGE_D")}, {"order", "F"}});
}

/// Sets the hyperplane of `grid` that lies at `position` along `axis`.
void fill_plane(const Ref& grid, Index axis, Index position, Index value) {
    const Ref key = make_list();
    for (Index before = 0; before < axis; ++before) append(key, slice());
    append(key, position);
    grid.set_item(to_tuple(key), value);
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
    const Ref shape = call.instance_or_none("shape", PyTuple_Type);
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

    const Ref table = to_offset_table(call["offsets"], np("int8"));
    require(table.size() > 0, PyExc_ValueError, "there must be at least one offset");
    require(to_index(table.attr("ndim")) == 2, PyExc_TypeError, "offsets must form a 2-D table");
    const StridedArray<const OFFSET_T, 2> offsets(table);
    require_offset_columns(offsets.extent(1), ndim);

    for (Index axis = 0; axis < ndim; ++axis) {
        Index up = 0, down = 0;
        for (Index row = 0; row < offsets.extent(0); ++row) {
            up = std::max<Index>(up, offsets(row, axis));
            down = std::max<Index>(down, -offsets(row, axis));
        }
        const Index extent = to_index(shape[axis]);
        for (Index step = 1; step <= std::min(up, extent); ++step) {
            fill_plane(pos_edge_map[axis], axis, extent - step, step);
        }
        for (Index step = 1; step <= std::min(down, extent); ++step) {
            fill_plane(neg_edge_map[axis], axis, step - 1, -step);
        }
    }
    return make_tuple({pos_edge_map, neg_edge_map});
}

Ref make_offsets(const Call& call) {
    const Index d = std::max<Index>(call.index("d"), 0);
    require(d <= max_dimensions, PyExc_ValueError, "d must not exceed %zd", max_dimensions);
    const Ref table = call.flag("fully_connected") ? block_offsets(d) : face_offsets(d);
    return builtin_type(PyList_Type)(table);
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
