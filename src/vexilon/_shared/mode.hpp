// What lies beyond an image.
#pragma once

#include <array>
#include <utility>

namespace vexilon {

/// The values are the initials of the modes' Python names.
enum class Mode : char {
    constant = 'C',   // k k | a b c | k k
    edge = 'E',       // a a | a b c | c c
    wrap = 'W',       // b c | a b c | a b
    symmetric = 'S',  // b a | a b c | c b
    reflect = 'R',    // c b | a b c | b a
};

inline constexpr std::array<std::pair<const char*, Mode>, 5> mode_names{{
    {"constant", Mode::constant},
    {"wrap", Mode::wrap},
    {"symmetric", Mode::symmetric},
    {"reflect", Mode::reflect},
    {"edge", Mode::edge},
}};

}  // namespace vexilon
