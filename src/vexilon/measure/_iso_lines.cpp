// Iso-lines of images.
#include "_host/host.hpp"
#include "measure/marching_squares.hpp"

namespace vexilon::measure {
namespace {

using namespace host;

constexpr const char* iterate_and_store_doc =
    R"(Iterate across the given array in a marching-squares fashion,
    looking for segments that cross 'level'. If such a segment is
    found, its coordinates are added to a growing list of segments,
    which is returned by the function.  if vertex_connect_high is
    nonzero, high-values pixels are considered to be face+vertex
    connected into objects; otherwise low-valued pixels are.

    )";

Ref iterate_and_store(const Call& call) {
    const auto array = call.strided<double, 2>("array", {.or_none = true});
    const double level = call.real("level");
    const bool connect_high = call.index("vertex_connect_high") != 0;
    require(array.extent(0) >= 2 && array.extent(1) >= 2, PyExc_ValueError,
            "Input array must be at least 2x2.");

    Ref arc_list = make_list();
    march_squares(array, level, connect_high,
                  [&](auto row, auto column) { append(arc_list, make_number_tuple(row, column)); });
    return arc_list;
}

}  // namespace

VEXILON_MODULE("vexilon.measure", _iso_lines, module) {
    module.import_numpy();
    module.def<iterate_and_store>("iterate_and_store(array, level, vertex_connect_high)",
                                  iterate_and_store_doc);
}

}  // namespace vexilon::measure
