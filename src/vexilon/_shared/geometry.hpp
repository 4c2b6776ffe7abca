// What the module `geometry` publishes to other modules.
#pragma once

#include "_host/entry_point.hpp"
#include "_shared/polygon.hpp"

namespace vexilon::geometry {

inline constexpr const char* module_name = "vexilon._shared.geometry";

inline constexpr host::EntryPoint<decltype(vexilon::point_in_polygon)> point_in_polygon{
    module_name, "point_in_polygon", "uint8_t (Py_ssize_t, double *, double *, double, double)"};

inline constexpr host::EntryPoint<decltype(vexilon::points_in_polygon)> points_in_polygon{
    module_name, "points_in_polygon",
    "void (Py_ssize_t, double *, double *, Py_ssize_t, double *, double *, uint8_t *)"};

}  // namespace vexilon::geometry
