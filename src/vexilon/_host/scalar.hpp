// Python objects to C++ numbers, with the same rules and texts on every interpreter.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>

#include "_host/ref.hpp"

namespace vexilon::host {

/// Through `__index__`: floats are refused.
Index to_index(const Ref& object);

/// Through `__float__`.
double to_real(const Ref& object);

/// Python's `int(object)`, which also reads texts.
Ref python_int(const Ref& object);

/// The low byte of `ord(text[0].upper())`: how names of modes become letters.
char to_initial(const Ref& text);

/// Through `__int__`: floats are truncated, texts refused. `type_name` is for the range errors.
long to_integer_within(const Ref& object, long min, long max, const char* type_name);

/// The same by way of an unsigned word, so that `type_name` is in the errors of that whole range
/// and of every negative number.
unsigned long to_unsigned_within(const Ref& object, unsigned long max, const char* type_name);

template <std::integral Int>
consteval const char* integer_name() {
    constexpr bool is_signed = std::is_signed_v<Int>;
    switch (sizeof(Int)) {
    case 1:
        return is_signed ? "signed char" : "char";
    case 2:
        return is_signed ? "short" : "unsigned short";
    case 4:
        return is_signed ? "int" : "unsigned int";
    default:
        return "long";
    }
}

/// Through `__int__`, into the range of Int.
template <std::integral Int>
Int to_integer(const Ref& object, const char* type_name = integer_name<Int>()) {
    using Limits = std::numeric_limits<Int>;
    static_assert(std::in_range<long>(Limits::max()));
    return static_cast<Int>(to_integer_within(object, Limits::min(), Limits::max(), type_name));
}

}  // namespace vexilon::host
