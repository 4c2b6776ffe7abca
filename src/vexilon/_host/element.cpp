#include "_host/element.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "_host/error.hpp"

namespace vexilon::host {
namespace {

struct FormatCode {
    std::string_view code;
    const char* description;
    std::optional<Kind> kind = {};
    Index native_size = 0;
    Index standard_size = 0;
};

constexpr FormatCode format_codes[] = {
    {"c", "'char'", Kind::character, 1, 1},
    {"b", "'signed char'", Kind::signed_integer, 1, 1},
    {"B", "'unsigned char'", Kind::unsigned_integer, 1, 1},
    {"h", "'short'", Kind::signed_integer, sizeof(short), 2},
    {"H", "'unsigned short'", Kind::unsigned_integer, sizeof(short), 2},
    {"i", "'int'", Kind::signed_integer, sizeof(int), 4},
    {"I", "'unsigned int'", Kind::unsigned_integer, sizeof(int), 4},
    {"l", "'long'", Kind::signed_integer, sizeof(long), 4},
    {"L", "'unsigned long'", Kind::unsigned_integer, sizeof(long), 4},
    {"q", "'long long'", Kind::signed_integer, sizeof(long long), 8},
    {"Q", "'unsigned long long'", Kind::unsigned_integer, sizeof(long long), 8},
    {"f", "'float'", Kind::real, sizeof(float), 4},
    {"d", "'double'", Kind::real, sizeof(double), 8},
    {"g", "'long double'"},
    {"Zf", "'complex float'"},
    {"Zd", "'complex double'"},
    {"Zg", "'complex long double'"},
    {"T", "a struct"},
    {"O", "Python object"},
    {"P", "a pointer"},
    {"s", "a string"},
    {"p", "a string"},
};

/// Consumes a byte-order mark, and tells whether it asks for the standard sizes.
bool consume_byte_order(std::string_view& format) {
    if (format.find_first_of("@^=<>!") != 0) return false;
    const char mark = format.front();
    format.remove_prefix(1);
    if constexpr (std::endian::native == std::endian::little) {
        require(mark != '>' && mark != '!', PyExc_ValueError,
                "Big-endian buffer not supported on little-endian compiler");
    } else {
        require(mark != '<', PyExc_ValueError,
                "Little-endian buffer not supported on big-endian compiler");
    }
    return mark != '@' && mark != '^';
}

}  // namespace

void check_format(const char* format, const ElementType& expected) {
    std::string_view rest = format != nullptr ? format : "B";
    const bool standard_sizes = consume_byte_order(rest);
    // A repeat count, or a second field, shows in the item size.
    rest.remove_prefix(std::min(rest.find_first_not_of("0123456789"), rest.size()));

    const auto* found = std::ranges::find_if(
        format_codes, [&](const FormatCode& entry) { return rest.starts_with(entry.code); });
    require(found != std::end(format_codes), PyExc_ValueError,
            "Does not understand character buffer dtype format string ('%c')",
            rest.empty() ? ' ' : static_cast<unsigned char>(rest.front()));

    const bool same_size =
        (standard_sizes ? found->standard_size : found->native_size) == expected.size;
    const bool same_kind = found->kind == expected.kind || found->kind == Kind::character ||
                           expected.kind == Kind::character;
    require(same_size && same_kind, PyExc_ValueError,
            "Buffer dtype mismatch, expected %s%s%s but got %s", "'", expected.name, "'",
            found->description);
}

}  // namespace vexilon::host
