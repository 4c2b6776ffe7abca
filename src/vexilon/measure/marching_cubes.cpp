#include "measure/marching_cubes.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>

#include "measure/level_crossing.hpp"

namespace vexilon::measure {
namespace {

using Corners = std::array<double, 8>;

/// The values around a square: the first and third are opposite, and so are the other two.
using Square = std::array<double, 4>;

constexpr std::array<int, 4> face_corners[] = {
    {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}, {0, 3, 2, 1}, {4, 7, 6, 5},
};

/// Each edge, from corner to corner, and then the three parallel to it in order around the cube.
constexpr struct {
    int from, to;
} parallel_edges[12][4] = {
    {{0, 1}, {3, 2}, {7, 6}, {4, 5}}, {{1, 2}, {0, 3}, {4, 7}, {5, 6}},
    {{2, 3}, {1, 0}, {5, 4}, {6, 7}}, {{3, 0}, {2, 1}, {6, 5}, {7, 4}},
    {{4, 5}, {7, 6}, {3, 2}, {0, 1}}, {{5, 6}, {4, 7}, {0, 3}, {1, 2}},
    {{6, 7}, {5, 4}, {1, 0}, {2, 3}}, {{7, 4}, {6, 5}, {2, 1}, {3, 0}},
    {{0, 4}, {3, 7}, {2, 6}, {1, 5}}, {{1, 5}, {0, 4}, {3, 7}, {2, 6}},
    {{2, 6}, {1, 5}, {0, 4}, {3, 7}}, {{3, 7}, {2, 6}, {1, 5}, {0, 4}},
};

/// Whether the corners above the iso value (below, for a negative `face`) join across that face.
bool test_face(const Corners& corners, int face) {
    if (face == 0 || std::abs(face) > 6) {
        throw std::invalid_argument("face numbers must lie between 1 and 6, with either sign");
    }
    const auto [a, b, c, d] = face_corners[std::abs(face) - 1];
    const double saddle = corners[a] * corners[c] - corners[b] * corners[d];
    return std::abs(saddle) < EPSILON ? face > 0 : face * corners[a] * saddle >= 0;
}

/// The cut through the cube at the fraction `t` of an edge.
Square cross_section(const Corners& c, int edge, double t) {
    Square square;
    for (int i = 0; i < 4; ++i) {
        const auto [from, to] = parallel_edges[edge][i];
        square[i] = c[from] + (c[to] - c[from]) * t;
    }
    return square;
}

/// The outcome of an interior test with the sign `s`, given the cut that decides it.
bool classify(const Square& square, int s) {
    const auto [a, b, c, d] = square;
    switch ((a >= 0) + 2 * (b >= 0) + 4 * (c >= 0) + 8 * (d >= 0)) {
    case 5:
        return s > 0 && a * c - b * d < EPSILON;
    case 10:
        return s > 0 && a * c - b * d >= EPSILON;
    case 7:
    case 11:
    case 13:
    case 14:
    case 15:
        return s < 0;
    default:
        return s > 0;
    }
}

/// The interior test at the height where the saddle of a horizontal cut is extreme.
bool test_extreme_cut(const Corners& c, int s) {
    const double d0 = c[4] - c[0], d1 = c[5] - c[1], d2 = c[6] - c[2], d3 = c[7] - c[3];
    const double a = d0 * d2 - d3 * d1;
    const double b = c[2] * d0 + c[0] * d2 - c[1] * d3 - c[3] * d1;
    const double t = -b / (2 * a + EPSILON);
    return t < 0 || t > 1 ? s > 0 : classify(cross_section(c, 8, t), s);
}

/// The interior test at the point where the surface crosses an edge.
bool test_cut_at_crossing(const Corners& c, int edge, int s) {
    const auto [from, to] = parallel_edges[edge][0];
    Square square = cross_section(c, edge, c[from] / (c[from] - c[to] + EPSILON));
    square[0] = 0;
    return classify(square, s);
}

/// The tables of a case with two ambiguous faces.
struct TwoFaceCase {
    int number;
    LutName tests, apart, tunnel, first_joined, second_joined, both_joined;
};

constexpr TwoFaceCase case_10{10,           "TEST10",      "TILING10_1_1", "TILING10_1_2",
                              "TILING10_2", "TILING10_2_", "TILING10_1_1_"};
constexpr TwoFaceCase case_12{12,           "TEST12",      "TILING12_1_1", "TILING12_1_2",
                              "TILING12_2", "TILING12_2_", "TILING12_1_1_"};

/// Chooses the tiling of a cell's cube, which is in the configuration `config` of its case.
class Dispatch {
public:
    Dispatch(Cell& cell, int config, Report report)
        : cell_(cell), luts_(cell.luts()), config_(config), report_(report) {}

    void the_big_switch(int case_number) {
        switch (case_number) {
        case 1:
            return emit("TILING1", 1);
        case 2:
            return emit("TILING2", 2);
        case 3:
            return test_face(cell_.corners(), luts_["TEST3"].get1(config_)) ? emit("TILING3_2", 4)
                                                                            : emit("TILING3_1", 2);
        case 4:
            return test_internal(4, 0, luts_["TEST4"].get1(config_)) ? emit("TILING4_1", 2)
                                                                     : emit("TILING4_2", 6);
        case 5:
            return emit("TILING5", 3);
        case 6:
            return resolve_case_6();
        case 7:
            return resolve_case_7();
        case 8:
            return emit("TILING8", 2);
        case 9:
            return emit("TILING9", 4);
        case 10:
            return resolve(case_10);
        case 11:
            return emit("TILING11", 4);
        case 12:
            return resolve(case_12);
        case 13:
            return resolve_case_13();
        case 14:
            return emit("TILING14", 4);
        default:
            return;
        }
    }

private:
    void resolve_case_6() {
        if (test_faces("TEST6", 1) != 0) return emit("TILING6_2", 5);
        return test_internal(6, 0, entry("TEST6", 1)) ? emit("TILING6_1_1", 3)
                                                      : emit("TILING6_1_2", 9);
    }

    void resolve_case_7() {
        switch (const int subconfig = test_faces("TEST7", 3)) {
        case 0:
            return emit("TILING7_1", 3);
        case 1:
        case 2:
        case 4:
            return emit("TILING7_2", subconfig / 2, 5);
        case 3:
        case 5:
        case 6:
            return emit("TILING7_3", subconfig / 2 - 1, 9);
        default:
            return test_internal(7, subconfig, entry("TEST7", 3)) ? emit("TILING7_4_2", 9)
                                                                  : emit("TILING7_4_1", 5);
        }
    }

    void resolve(const TwoFaceCase& tables) {
        switch (test_faces(tables.tests, 2)) {
        case 1:
            return emit(tables.first_joined, 8);
        case 2:
            return emit(tables.second_joined, 8);
        case 3:
            return emit(tables.both_joined, 4);
        default:
            return test_internal(tables.number, 0, entry(tables.tests, 2)) ? emit(tables.apart, 4)
                                                                           : emit(tables.tunnel, 8);
        }
    }

    void resolve_case_13() {
        const int subconfig = luts_["SUBCONFIG13"].get1(test_faces("TEST13", 6));
        if (subconfig < 0 || subconfig > 45) {
            report_("the_big_switch", "Marching Cubes: Impossible case 13?");
            return;
        }
        if (subconfig == 0) return emit("TILING13_1", 4);
        if (subconfig < 7) return emit("TILING13_2", subconfig - 1, 6);
        if (subconfig < 19) return emit("TILING13_3", subconfig - 7, 10);
        if (subconfig < 23) return emit("TILING13_4", subconfig - 19, 12);
        if (subconfig < 27) {
            const int row = subconfig - 23;
            return test_internal(13, row, entry("TEST13", 6)) ? emit("TILING13_5_1", row, 6)
                                                              : emit("TILING13_5_2", row, 10);
        }
        if (subconfig < 39) return emit("TILING13_3_", subconfig - 27, 10);
        if (subconfig < 45) return emit("TILING13_2_", subconfig - 39, 6);
        return emit("TILING13_1_", 4);
    }

    /// Has bit k set where the face test in column k holds.
    int test_faces(LutName tests, int count) const {
        int pattern = 0;
        for (int k = 0; k < count; ++k) pattern |= test_face(cell_.corners(), entry(tests, k)) << k;
        return pattern;
    }

    bool test_internal(int case_number, int subconfig, int s) const {
        const auto give_up = [&](const std::string& what, int value) {
            return report_("test_internal", what + std::to_string(value) + ".") && classify({}, s);
        };
        const auto test_at = [&](int edge) {
            return edge >= 0 && edge < 12 ? test_cut_at_crossing(cell_.corners(), edge, s)
                                          : give_up("Invalid edge ", edge);
        };
        switch (case_number) {
        case 4:
        case 10:
            return test_extreme_cut(cell_.corners(), s);
        case 6:
            return test_at(entry("TEST6", 2));
        case 7:
            return test_at(entry("TEST7", 4));
        case 12:
            return test_at(entry("TEST12", 3));
        case 13:
            return test_at(luts_["TILING13_5_1"].get3(config_, subconfig, 0));
        default:
            return give_up("Invalid ambiguous case ", case_number);
        }
    }

    int entry(LutName table, int column) const { return luts_[table].get2(config_, column); }

    void emit(LutName tiling, int nt) { cell_.add_triangles(luts_[tiling], config_, nt); }

    void emit(LutName tiling, int row, int nt) {
        cell_.add_triangles2(luts_[tiling], config_, row, nt);
    }

    Cell& cell_;
    const Luts& luts_;
    int config_;
    Report report_;
};

/// The number of triangles before a row's end marker.
int count_classic_triangles(const Lut& cases, int index) {
    for (int nt = 0; Index{3} * nt < cases.L1; ++nt) {
        if (cases.get2(index, 3 * nt) == -1) return nt;
    }
    throw std::invalid_argument("a row of CASESCLASSIC does not end in -1");
}

/// Triangulates the cell's cube. False if the tables have nothing for any cube of its index.
bool triangulate(Cell& cell, const MarchOptions& options) {
    if (options.classic) {
        const Lut& cases = cell.luts()["CASESCLASSIC"];
        const int nt = count_classic_triangles(cases, cell.index());
        if (nt > 0) cell.add_triangles(cases, cell.index(), nt);
        return nt > 0;
    }
    const Lut& cases = cell.luts()["CASES"];
    const int case_number = cases.get2(cell.index(), 0);
    if (case_number <= 0) return false;
    Dispatch(cell, cases.get2(cell.index(), 1), options.report).the_big_switch(case_number);
    return true;
}

void march_row(const CellRow<float, 4>& row, int y, int z, const MarchOptions& options,
               Cell& cell) {
    for (Index i = 0; i < row.size();) {
        const auto v = row.corners(i);
        cell.set_cube(options.isovalue, static_cast<int>(i) * options.step, y, z, options.step,
                      {v[0], v[4], v[5], v[1], v[2], v[6], v[7], v[3]});
        // Even an uncrossed cube is the tables' to decide, but one answer serves a whole run.
        const bool idle = !triangulate(cell, options) && (cell.index() == 0 || cell.index() == 255);
        i = idle ? row.next_crossed(i + 1, options.isovalue) : i + 1;
    }
}

}  // namespace

void march_cubes(StridedView<const float, 3> volume, const MarchOptions& options, Cell& cell) {
    const int step = options.step;
    if (std::ranges::min(volume.shape()) <= step) return;
    const auto line = [&](int z, int y) {
        return StridedView<const float, 1>(&volume(z, y, 0), {(volume.extent(2) - 1) / step + 1},
                                           {volume.strides()[2] * step});
    };

    for (int z = 0; z < volume.extent(0) - step; z += step) {
        cell.new_z_value();
        for (int y = 0; y < volume.extent(1) - step; y += step) {
            march_row({line(z, y), line(z, y + step), line(z + step, y), line(z + step, y + step)},
                      y, z, options, cell);
        }
    }
}

}  // namespace vexilon::measure
