// Masks of the points that lie inside a polygon.
#include <cstdint>

#include "_host/host.hpp"
#include "_shared/geometry.hpp"
#include "measure/polygon_mask.hpp"

namespace vexilon::measure {
namespace {

using namespace host;

decltype(points_in_polygon)* bound_points_in_polygon = nullptr;

/// The first two columns of an array of points.
struct Coordinates {
    explicit Coordinates(const Ref& points) : x(column(points, 0)), y(column(points, 1)) {
        require(x.size() == y.size(), PyExc_ValueError, "columns differ in length");
    }

    static Ref column(const Ref& points, Index which) {
        return points[make_tuple({slice(), which})].attr("astype")(np("double"));
    }

    Array<double, 1> x, y;
};

constexpr const char* grid_points_in_poly_doc =
    R"(Test whether points on a specified grid are inside a polygon.

Parameters
----------
shape : (rows, cols)
    The grid: all integer points from (0, 0) up to this.
verts : (V, 2) array
    The (row, column) vertices, in order around the polygon.

Returns
-------
mask : (rows, cols) bool array
)";

Ref grid_points_in_poly(const Call& call) {
    const Coordinates vertices(np("asarray")(call["verts"]));
    const Ref shape = call["shape"];
    const auto out = zeros<std::uint8_t>(Shape<2>{to_index(shape[0]), to_index(shape[1])});
    fill_polygon(vertices.x, vertices.y, out);
    return out.object().attr("view")(builtin_type(PyBool_Type));
}

constexpr const char* points_in_poly_doc = R"(Test whether points lie inside a polygon.

Parameters
----------
points : (N, 2) array
    The points to test.
verts : (V, 2) array
    The vertices, in order around the polygon.

Returns
-------
mask : (N,) bool array
)";

Ref points_in_poly(const Call& call) {
    const Ref given_points = np("asarray")(call["points"]);
    const Ref given_vertices = np("asarray")(call["verts"]);
    const Coordinates points(given_points);
    const Coordinates vertices(given_vertices);

    const auto out = zeros<std::uint8_t>(points.x.shape());
    bound_points_in_polygon(vertices.x.size(), vertices.x.data(), vertices.y.data(), out.size(),
                            points.x.data(), points.y.data(), out.data());
    return out.object().attr("astype")(builtin_type(PyBool_Type));
}

}  // namespace

VEXILON_MODULE("vexilon.measure", _inside_test, module) {
    module.check_numpy_types();
    module.bind(geometry::point_in_polygon);  // checked only: the grid is filled edge by edge
    bound_points_in_polygon = module.bind(geometry::points_in_polygon);
    module.import_numpy();
    module.def<grid_points_in_poly>("_grid_points_in_poly(shape, verts)", grid_points_in_poly_doc);
    module.def<points_in_poly>("_points_in_poly(points, verts)", points_in_poly_doc);
}

}  // namespace vexilon::measure
