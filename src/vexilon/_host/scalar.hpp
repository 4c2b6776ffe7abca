// Python objects to C++ numbers, with the same rules and texts on every interpreter.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>

#include "_host/ref.hpp"
#include "_shared/mode.hpp"

namespace vexilon::host {

/// Through `__index__`: floats are refused.
Index to_index(const Ref& object);

/// Through `__float__`.
double to_real(const Ref& object);

/// Python's `int(object)`, which also reads texts.
Ref python_int(const Ref& object);

/// The low byte of `ord(text[0].upper())`: how names of modes become letters.
char to_initial(const Ref& text);

/// The boundary mode whose full name equals `name`; for any other, ValueError `unknown`.
Mode to_mode(const Ref& name, const char* unknown);

long to_signed_within(const Ref& object, long min, long max, const char* type_name);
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

/// Through `__int__`: floats are truncated, texts refused. `type_name` is for the range errors.
template <std::integral Int>
Int to_integer(const Ref& object, const char* type_name = integer_name<Int>()) {
    using Limits = std::numeric_limits<Int>;
    if constexpr (Limits::is_signed) {
        return static_cast<Int>(to_signed_within(object, Limits::min(), Limits::max(), type_name));
    } else {
        return static_cast<Int>(to_unsigned_within(object, Limits::max(), type_name));
    }
}

/// `operator.index(object)`, but with TypeError "an integer is required" for an object without it.
Ref whole_number(const Ref& object);

/// Through `__index__`, with the texts of `to_integer`: floats are refused.
template <std::integral Int>
Int to_whole(const Ref& object, const char* type_name = integer_name<Int>()) {
    return to_integer<Int>(whole_number(object), type_name);
}

}  // namespace vexilon::host
