// Iso-surfaces by classic marching cubes, as lists of triangles whose points are tuples.
#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>
#include <utility>

#include "_host/host.hpp"
#include "measure/cube_cases.hpp"
#include "measure/cube_walk.hpp"
#include "measure/vertex_merge.hpp"

namespace vexilon::measure {
namespace {

using namespace host;

using EdgePoints = std::array<Ref, std::size(cube_edges)>;

constexpr const char* case_routine = "_append_tris";

/// What that name was bound to at start-up. While it still is, calls bypass the interpreter.
Kept own_case_routine;

/// The points of the far face before the first cube: the same objects in every walk.
std::array<Kept, 4> placeholders;

/// Appends the triangles of cubes to a list.
class Triangulator {
public:
    explicit Triangulator(Ref face_list) : face_list_(std::move(face_list)) {}

    void run_case(std::uint8_t cube_case, const EdgePoints& points) {
        for (const auto [a, b, c] : cube_cases[cube_case].triangles) {
            require(!face_list_.is_none(), PyExc_AttributeError,
                    "'NoneType' object has no attribute '%s'", "append");
            append(face_list_, nursery_.make_list({points[a - 1], points[b - 1], points[c - 1]}));
        }
        for (const std::uint8_t piece : cube_cases[cube_case].pieces) {
            call(global(case_routine), piece, points);
        }
    }

    void call(const Ref& routine, std::uint8_t cube_case, const EdgePoints& points) {
        if (own_case_routine.is(routine)) {
            traced(case_routine, [&] { run_case(cube_case, points); });
        } else {
            std::apply([&](const auto&... each) { routine(face_list_, cube_case, each...); },
                       points);
        }
    }

private:
    Ref face_list_;
    Nursery nursery_;
};

void append_tris(const Call& call) {
    constexpr std::array names{"e1", "e2", "e3", "e4",  "e5",  "e6",
                               "e7", "e8", "e9", "e10", "e11", "e12"};
    const auto cube_case = call.integer<std::uint8_t>("case", "unsigned char");
    const Ref face_list = call.exactly_or_none("face_list", PyList_Type);
    EdgePoints points;
    std::ranges::transform(names, points.begin(), [&](const char* name) {
        return call.exactly_or_none(name, PyTuple_Type);
    });
    Triangulator(face_list).run_case(cube_case, points);
}

Ref edge_point(const CrossedCube& cube, const CubeEdge& edge, double level) {
    const auto [x, y, z] = cube.position(edge.from);
    const double t = crossing_fraction(cube.values[edge.from], cube.values[edge.to], level);
    if (edge.axis == 0) return make_number_tuple(static_cast<double>(x) + t, y, z);
    if (edge.axis == 1) return make_number_tuple(x, static_cast<double>(y) + t, z);
    return make_number_tuple(x, y, static_cast<double>(z) + t);
}

/// Turns the points of the last cube visited into those of `cube`.
void update_points(EdgePoints& points, const CrossedCube& cube, double level, bool crossed_only) {
    // Within a row, the near face is the far face of the cube before. If that cube was skipped,
    // these points are stale, but then none of their edges is crossed.
    const std::size_t inherited = cube.origin[2] > 0 ? 4 : 0;
    std::copy_n(points.begin() + 4, inherited, points.begin());
    for (std::size_t i = inherited; i < points.size(); ++i) {
        const CubeEdge& edge = cube_edges[i];
        if (!crossed_only || cube.crosses(edge)) points[i] = edge_point(cube, edge, level);
    }
}

constexpr const char* iterate_and_store_3d_doc =
    R"(Iterate across the given array in a marching-cubes fashion,
    looking for volumes with edges that cross 'level'. If such a volume is
    found, appropriate triangulations are added to a growing list of
    faces to be returned by this function.

    )";

Ref iterate_and_store_3d(const Call& call) {
    const auto arr = call.array<double, 3>("arr", {.or_none = true});
    const double level = call.real("level");
    require(std::ranges::min(arr.shape()) >= 2, PyExc_ValueError,
            "Input array must be at least 2x2x2.");

    Ref face_list = make_list();
    Triangulator triangulator(face_list);
    EdgePoints points;
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i] = placeholders[i % placeholders.size()].get();
    }
    walk_cubes(arr, level, [&](const CrossedCube& cube) {
        const Ref routine = global(case_routine);
        update_points(points, cube, level, /*crossed_only=*/own_case_routine.is(routine));
        triangulator.call(routine, tabulated_case(cube.cube_case), points);
    });
    return face_list;
}

constexpr const char* unpack_unique_verts_doc = R"(
    Convert a list of lists of tuples corresponding to triangle vertices
    into a unique vertex list, and a list of triangle faces w/indices
    corresponding to entries of the vertex list.

    )";

Ref unpack_unique_verts(const Call& call) {
    const auto [vert_list, face_list] =
        merge_vertices(call.exactly_or_none("trilist", PyList_Type));
    return make_tuple({vert_list, face_list});
}

}  // namespace

VEXILON_MODULE("vexilon.measure", _isosurf_table, module) {
    module.import_numpy();
    for (Kept& point : placeholders) point.keep(make_number_tuple(0, 0, 0));
    module.def<unpack_unique_verts>("unpack_unique_verts(trilist, /)", unpack_unique_verts_doc);
    module.def<iterate_and_store_3d>("iterate_and_store_3d(arr, level)", iterate_and_store_3d_doc);
    module.def<append_tris>(
        "_append_tris(face_list, case, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12)");
    own_case_routine.keep(global(case_routine));
}

}  // namespace vexilon::measure
