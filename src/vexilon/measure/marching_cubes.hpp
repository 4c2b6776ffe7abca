// Marching cubes that resolves ambiguous faces and interiors by testing the trilinear interpolant.
//
// T. Lewiner, H. Lopes, A. W. Vieira and G. Tavares, "Efficient implementation of Marching Cubes'
// cases with topological guarantees", Journal of Graphics Tools 8, 2003.
#pragma once

#include <string>

#include "_shared/view.hpp"
#include "measure/cell.hpp"

namespace vexilon::measure {

/// Tells the user of a flaw in the tables that `routine` can live with. False if that failed.
using Report = bool (*)(const char* routine, const std::string& message);

struct MarchOptions {
    double isovalue;
    int step;      // the edge length of a cube, at least 1
    bool classic;  // triangulate by the signs of the corners alone
    Report report;
};

/// Adds the surface of a volume indexed (z, y, x) to a cell with tables and layers to match.
void march_cubes(StridedView<const float, 3> volume, const MarchOptions& options, Cell& cell);

}  // namespace vexilon::measure
