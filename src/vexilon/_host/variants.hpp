// Functions that exist once for each combination of element types.
//
// Calling one picks the variant that fits its array arguments. The variants are also reachable
// through `__signatures__` and by indexing with their keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "_host/call.hpp"
#include "_host/element.hpp"
#include "_host/module.hpp"

namespace vexilon::host {

/// An array parameter whose element type takes part in the choice.
struct Selector {
    const char* parameter;
    int rank;
    bool contiguous = true;
};

struct Variant {
    using Body = Ref (*)(const Call&);

    /// `Elements` holds one type for each selector.
    template <class... Elements>
    static Variant of(std::string key, Body body) {
        return {std::move(key), {element_type<Elements>()...}, body};
    }

    std::string key;
    std::vector<ElementType> elements;
    Body body;
};

/// What a call without an argument that the choice needs raises: what any call with too few
/// arguments does, or the chooser's own "Expected at least %d arguments".
enum class MissingSelector : std::uint8_t { wrong_count, expected_at_least };

void def_variants(const Module& module, std::string_view signature, std::vector<Selector> selectors,
                  std::vector<Variant> variants, const char* doc = nullptr,
                  MissingSelector missing = MissingSelector::wrong_count);

}  // namespace vexilon::host
