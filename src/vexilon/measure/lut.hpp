// The case tables of topology-preserving marching cubes, whose contents the caller supplies.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "_shared/view.hpp"

namespace vexilon::measure {

/// A table in row-major order. A lookup that falls outside it throws std::out_of_range.
struct Lut {
    std::vector<std::int8_t> values;
    int L0 = 0, L1 = 0, L2 = 0;

    int get1(int i) const { return at(i); }
    int get2(int i, int j) const { return at(Index{i} * L1 + j); }
    int get3(int i, int j, int k) const { return at((Index{i} * L1 + j) * L2 + k); }

private:
    int at(Index position) const {
        if (position < 0 || position >= std::ssize(values)) [[unlikely]]
            throw std::out_of_range("index outside a look-up table");
        return values[position];
    }
};

inline constexpr auto lut_names = std::to_array<std::string_view>({
    "EDGESRELX",    "EDGESRELY",   "EDGESRELZ",   "CASESCLASSIC", "CASES",        "TILING1",
    "TILING2",      "TILING3_1",   "TILING3_2",   "TILING4_1",    "TILING4_2",    "TILING5",
    "TILING6_1_1",  "TILING6_1_2", "TILING6_2",   "TILING7_1",    "TILING7_2",    "TILING7_3",
    "TILING7_4_1",  "TILING7_4_2", "TILING8",     "TILING9",      "TILING10_1_1", "TILING10_1_1_",
    "TILING10_1_2", "TILING10_2",  "TILING10_2_", "TILING11",     "TILING12_1_1", "TILING12_1_1_",
    "TILING12_1_2", "TILING12_2",  "TILING12_2_", "TILING13_1",   "TILING13_1_",  "TILING13_2",
    "TILING13_2_",  "TILING13_3",  "TILING13_3_", "TILING13_4",   "TILING13_5_1", "TILING13_5_2",
    "TILING14",     "TEST3",       "TEST4",       "TEST6",        "TEST7",        "TEST10",
    "TEST12",       "TEST13",      "SUBCONFIG13",
});

/// One of lut_names, resolved by the compiler.
struct LutName {
    consteval LutName(const char* name)
        : position(std::ranges::find(lut_names, name) - lut_names.begin()) {
        if (position == lut_names.size()) throw std::logic_error("no such table");
    }

    std::size_t position;
};

struct Luts {
    const Lut& operator[](LutName name) const { return tables[name.position]; }

    std::array<Lut, lut_names.size()> tables;
};

}  // namespace vexilon::measure
