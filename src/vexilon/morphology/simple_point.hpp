// Whether deleting a voxel keeps the topology of its object, judged from its 26 neighbours (Lee,
// Kashyap and Chu, "Building skeleton models via 3-D medial surface/axis thinning algorithms",
// 1994).
#pragma once

#include <array>
#include <cstdint>

namespace vexilon::morphology {

/// Bit 9 * plane + 3 * row + column for each foreground voxel of a 3 x 3 x 3 block. The bit of the
/// centre is clear.
using Neighbourhood = std::uint32_t;

inline constexpr Neighbourhood centre_voxel = 1 << 13;

/// An octant's share of the change in the Euler characteristic. Entry i is for the octant index
/// 2i + 1: bit 0 of an index is the centre, which is always set.
inline constexpr std::array<std::int8_t, 128> euler_table{
    1,  -1, -1, 1, -3, -1, -1, 1, -1, 1, 1, -1, 3, 1, 1, -1,  //
    -3, -1, 3,  1, 1,  -1, 3,  1, -1, 1, 1, -1, 3, 1, 1, -1,  //
    -3, 3,  -1, 1, 1,  3,  -1, 1, -1, 1, 1, -1, 3, 1, 1, -1,  //
    1,  3,  3,  1, 5,  3,  3,  1, -1, 1, 1, -1, 3, 1, 1, -1,  //
    -7, -1, -1, 1, -3, -1, -1, 1, -1, 1, 1, -1, 3, 1, 1, -1,  //
    -3, -1, 3,  1, 1,  -1, 3,  1, -1, 1, 1, -1, 3, 1, 1, -1,  //
    -3, 3,  -1, 1, 1,  3,  -1, 1, -1, 1, 1, -1, 3, 1, 1, -1,  //
    1,  3,  3,  1, 5,  3,  3,  1, -1, 1, 1, -1, 3, 1, 1, -1,
};

/// For each plane of the block and each pattern in it, its part of the eight octants' entries in
/// euler_table, one byte for each.
inline constexpr auto octant_entries = [] {
    // The neighbours in each octant, highest bit first, numbered 9 * plane + 3 * column + row.
    constexpr int octants[8][7] = {
        {0, 9, 3, 12, 1, 10, 4},      {2, 1, 11, 10, 5, 4, 14},     {6, 15, 7, 16, 3, 12, 4},
        {8, 7, 17, 16, 5, 4, 14},     {18, 21, 9, 12, 19, 22, 10},  {20, 23, 19, 22, 11, 14, 10},
        {24, 25, 15, 16, 21, 22, 12}, {26, 23, 17, 14, 25, 22, 16},
    };
    std::array<std::array<std::uint64_t, 512>, 3> entries{};
    for (int octant = 0; octant < 8; ++octant) {
        for (int k = 0; k < 7; ++k) {
            const int voxel = octants[octant][k];
            const int bit = voxel % 3 * 3 + voxel / 3 % 3;
            for (std::uint64_t pattern = 0; pattern < 512; ++pattern) {
                entries[voxel / 9][pattern] |= (pattern >> bit & 1) << (8 * octant + 6 - k);
            }
        }
    }
    return entries;
}();

/// Whether deleting the centre leaves the Euler characteristic as it is.
constexpr bool is_euler_neutral(Neighbourhood voxels) {
    const std::uint64_t entries = octant_entries[0][voxels & 511] |
                                  octant_entries[1][voxels >> 9 & 511] |
                                  octant_entries[2][voxels >> 18];
    int change = 0;
    for (int octant = 0; octant < 8; ++octant) change += euler_table[entries >> 8 * octant & 127];
    return change == 0;
}

/// Adds every voxel that touches one of `voxels` by a face, an edge or a corner.
constexpr Neighbourhood dilate(Neighbourhood voxels) {
    constexpr Neighbourhood but_last_column = 0333'333'333, but_last_row = 0077'077'077;
    voxels |= (voxels & but_last_column) << 1 | (voxels >> 1 & but_last_column);
    voxels |= (voxels & but_last_row) << 3 | (voxels >> 3 & but_last_row);
    return voxels | voxels << 9 | voxels >> 9;
}

/// Whether the neighbours hang together without the centre.
constexpr bool is_simple_point(Neighbourhood voxels) {
    Neighbourhood reached = voxels & -voxels;
    while (reached != voxels) {
        const Neighbourhood grown = dilate(reached) & voxels;
        if (grown == reached) return false;
        reached = grown;
    }
    return true;
}

}  // namespace vexilon::morphology
