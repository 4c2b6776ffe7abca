// The cubes of a volume that an iso-surface crosses.
#pragma once

#include <array>
#include <cstdint>

#include "_shared/view.hpp"
#include "measure/level_crossing.hpp"

namespace vexilon::measure {

struct CubeEdge {
    int from, to;  // corners; `from` is the lower, so that neighbouring cubes agree to the bit
    int axis;
};

inline constexpr std::array<Shape<3>, 8> cube_corners{
    {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}};

inline constexpr CubeEdge cube_edges[] = {
    {0, 1, 0}, {1, 2, 1}, {3, 2, 0}, {0, 3, 1},  // the near face
    {4, 5, 0}, {5, 6, 1}, {7, 6, 0}, {4, 7, 1},  // the far face
    {0, 4, 2}, {1, 5, 2}, {3, 7, 2}, {2, 6, 2},  // between them
};

struct CrossedCube {
    Shape<3> origin;
    std::array<double, 8> values;
    std::uint8_t cube_case;

    bool crosses(const CubeEdge& edge) const {
        return ((cube_case >> edge.from ^ cube_case >> edge.to) & 1) != 0;
    }

    Shape<3> position(int corner) const {
        const auto [dx, dy, dz] = cube_corners[corner];
        return {origin[0] + dx, origin[1] + dy, origin[2] + dz};
    }
};

/// Calls `visit` with each crossed cube, in C order. The volume must not be empty.
template <class Visit>
void walk_cubes(View<const double, 3> volume, double level, Visit visit) {
    for (Index x = 0; x + 1 < volume.extent(0); ++x) {
        for (Index y = 0; y + 1 < volume.extent(1); ++y) {
            const CellRow<double, 4> row{volume[x][y], volume[x + 1][y], volume[x + 1][y + 1],
                                         volume[x][y + 1]};
            for (Index z = 0; (z = row.next_crossed(z, level)) < row.size(); ++z) {
                const auto values = row.corners(z);
                const auto cube_case = static_cast<std::uint8_t>(corner_pattern(values, level));
                visit(CrossedCube{{x, y, z}, values, cube_case});
            }
        }
    }
}

}  // namespace vexilon::measure
