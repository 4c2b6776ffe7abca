// What the module `rank_engine` publishes to other modules.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>

#include "_host/entry_point.hpp"
#include "_host/module.hpp"
#include "_shared/view.hpp"
#include "filters/rank/kernel.hpp"

namespace vexilon::filters::rank::engine {

inline constexpr const char* module_name = "vexilon.filters.rank.rank_engine";

/// These call `visit` with a value of each element type that an image or an output may have.
void for_each_pixel_type(auto visit) {
    visit(std::uint8_t{});
    visit(std::uint16_t{});
}

void for_each_out_type(auto visit) {
    for_each_pixel_type(visit);
    visit(double{});
}

template <class T>
inline constexpr const char* type_word = std::same_as<T, double> ? "double_t"
                                         : sizeof(T) == 1        ? "uint8_t"
                                                                 : "uint16_t";

/// The element of `selem` that lies on the output pixel.
inline Shape<2> window_centre(View<const char, 2> selem, std::int8_t shift_x, std::int8_t shift_y) {
    return {selem.extent(0) / 2 + shift_y, selem.extent(1) / 2 + shift_x};
}

/// Whether `_core` refuses the centre, with an AssertionError before any other check: it does so
/// for one outside `selem`, unless assertions are disabled.
inline bool refuses_centre(View<const char, 2> selem, std::int8_t shift_x, std::int8_t shift_y) {
    const auto [row, col] = window_centre(selem, shift_x, shift_y);
    return !selem.contains(row, col) && host::assertions_enabled();
}

/// Calls `kernel` for every pixel, with the histogram of the pixels under `selem` that `mask`
/// admits. It is called with the interpreter lock and releases it for the sweep. It fails only
/// before the sweep, and leaves the exception pending. The depth of `out` is the caller's concern.
template <class Out, class Pixel>
using Core = void(Kernel<Out, Pixel>* kernel, View<const Pixel, 2> image, View<const char, 2> selem,
                  View<const char, 2> mask, View<Out, 3> out, std::int8_t shift_x,
                  std::int8_t shift_y, double p0, double p1, Index s0, Index s1, Index max_bin);

template <class Out, class Pixel>
host::EntryPoint<Core<Out, Pixel>> core() {
    const std::string out = type_word<Out>, pixel = type_word<Pixel>;
    static const std::string key = "_core[" + out + ", " + pixel + "]";
    static const std::string signature =
        "void (void (" + out + " *, Py_ssize_t, Py_ssize_t *, double, " + pixel +
        ", Py_ssize_t, Py_ssize_t, double, double, Py_ssize_t, Py_ssize_t), View<" + pixel +
        ", 2>, View<char, 2>, View<char, 2>, View<" + out +
        ", 3>, int8_t, int8_t, double, double, Py_ssize_t, Py_ssize_t, Py_ssize_t)";
    return {module_name, key.c_str(), signature.c_str()};
}

template <class Pixel>
using Comparison = host::EntryPoint<Pixel(Pixel, Pixel)>;

inline constexpr Comparison<std::uint8_t> max_uint8{module_name, "_max[uint8_t]",
                                                    "uint8_t (uint8_t, uint8_t)"};
inline constexpr Comparison<std::uint16_t> max_uint16{module_name, "_max[uint16_t]",
                                                      "uint16_t (uint16_t, uint16_t)"};
inline constexpr Comparison<std::uint8_t> min_uint8{module_name, "_min[uint8_t]",
                                                    max_uint8.signature};
inline constexpr Comparison<std::uint16_t> min_uint16{module_name, "_min[uint16_t]",
                                                      max_uint16.signature};

}  // namespace vexilon::filters::rank::engine
