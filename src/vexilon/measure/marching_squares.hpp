// The segments of an image's iso-lines, square by square.
#pragma once

#include <array>
#include <string_view>

#include "_shared/view.hpp"
#include "measure/level_crossing.hpp"

namespace vexilon::measure {

/// The sides (top, bottom, left, right) at which a square's segments start and end, with the high
/// values on their right. Corners count 1 and 2 in the upper row, 4 and 8 in the lower.
constexpr std::array<std::string_view, 16> segment_table(bool connect_high) {
    const std::string_view rising = connect_high ? "ltrb" : "rtlb";
    const std::string_view falling = connect_high ? "trbl" : "tlbr";
    return {"",   "tl",    "rt", "rl", "lb", "tb", rising, "rb",
            "br", falling, "bt", "bl", "lr", "tr", "lt",   ""};
}

/// Calls `emit(row, column)` for the start and then the end of each segment. The coordinate along
/// the crossed side is a double, the other an Index. The image must not be empty.
template <class Emit>
void march_squares(StridedView<const double, 2> image, double level, bool connect_high, Emit emit) {
    const auto segments = segment_table(connect_high);
    const auto crossing = [level](Index start, double from, double to) {
        return static_cast<double>(start) + crossing_fraction(from, to, level);
    };

    for (Index r = 0; r + 1 < image.extent(0); ++r) {
        const CellRow<double, 2> row{image[r], image[r + 1]};
        for (Index c = 0; (c = row.next_crossed(c, level)) < row.size(); ++c) {
            const double ul = image(r, c), ur = image(r, c + 1);
            const double ll = image(r + 1, c), lr = image(r + 1, c + 1);
            for (const char side : segments[corner_pattern<4>({ul, ur, ll, lr}, level)]) {
                if (side == 't') emit(r, crossing(c, ul, ur));
                if (side == 'b') emit(r + 1, crossing(c, ll, lr));
                if (side == 'l') emit(crossing(r, ul, ll), c);
                if (side == 'r') emit(crossing(r, ur, lr), c + 1);
            }
        }
    }
}

}  // namespace vexilon::measure
