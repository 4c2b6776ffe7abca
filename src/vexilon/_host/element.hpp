// Element types of arrays, and the buffer formats that describe them.
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <type_traits>

#include "_host/python.hpp"

namespace vexilon::host {

/// The values are NumPy's `dtype.kind`.
enum class Kind : char {
    signed_integer = 'i',
    unsigned_integer = 'u',
    real = 'f',
    character = 'S',  // plain `char`: any one-byte integer
};

struct ElementType {
    Kind kind;
    Index size;
    const char* name;   // in error messages
    const char* dtype;  // NumPy's attribute for it

    bool operator==(const ElementType& other) const {
        return kind == other.kind && size == other.size;
    }
};

template <class Element>
consteval ElementType element_type() {
    using T = std::remove_const_t<Element>;
    constexpr auto width = std::countr_zero(sizeof(T));
    if constexpr (std::same_as<T, char>) {
        return {Kind::character, 1, "char", "uint8"};
    } else if constexpr (std::same_as<T, float>) {
        return {Kind::real, sizeof(T), "float", "float32"};
    } else if constexpr (std::same_as<T, double>) {
        return {Kind::real, sizeof(T), "double", "double"};
    } else if constexpr (std::signed_integral<T>) {
        constexpr std::array names{"int8_t", "int16_t", "int32_t", "Py_ssize_t"};
        constexpr std::array dtypes{"int8", "int16", "int32", "intp"};
        return {Kind::signed_integer, sizeof(T), names[width], dtypes[width]};
    } else {
        static_assert(std::unsigned_integral<T> && !std::same_as<T, bool>);
        constexpr std::array names{"uint8_t", "uint16_t", "uint32_t", "uint64_t"};
        constexpr std::array dtypes{"uint8", "uint16", "uint32", "uint64"};
        return {Kind::unsigned_integer, sizeof(T), names[width], dtypes[width]};
    }
}

/// Raises ValueError unless the buffer format describes one `expected` in native byte order.
void check_format(const char* format, const ElementType& expected);

}  // namespace vexilon::host
