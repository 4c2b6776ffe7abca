// What the faces of the rank filters share: the way from a call to the engine.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "_host/host.hpp"
#include "filters/rank/rank_engine.hpp"

namespace vexilon::filters::rank {

/// How a filter departs from the usual arguments.
struct FilterOptions {
    bool grey_band = false;         // takes `s0` and `s1`, and booleans for `selem` and `mask`
    bool reads_centre_bin = false;  // so masked pixels need a bin too
    bool fills_depth = false;       // writes one element for each level
};

template <class Out, class Pixel>
inline engine::Core<Out, Pixel>* bound_core = nullptr;

inline void bind_engine(const host::Module& module) {
    engine::for_each_out_type([&]<class Out>(Out) {
        engine::for_each_pixel_type([&]<class Pixel>(Pixel) {
            bound_core<Out, Pixel> = module.bind(engine::core<Out, Pixel>());
        });
    });
}

template <class Out, class Pixel>
host::Ref run_filter(const host::Call& call, Kernel<Out, Pixel>* kernel, FilterOptions options) {
    using namespace host;

    // Declared backwards, so that they are released in the order in which they are taken.
    Array<Out, 3> out;
    Array<char, 2> mask, selem;
    Array<Pixel, 2> image;

    const ArrayOptions flags{.any_byte = options.grey_band};
    image = call.array<Pixel, 2>("image");
    selem = call.array<char, 2>("selem", flags);
    mask = call.array<char, 2>("mask", flags);
    out = call.array<Out, 3>("out", {.type_name = engine::type_word<Out>});
    const auto shift_x = call.integer<std::int8_t>("shift_x");
    const auto shift_y = call.integer<std::int8_t>("shift_y");
    const Index s0 = options.grey_band ? call.index("s0") : 0;
    const Index s1 = options.grey_band ? call.index("s1") : 0;
    const Index max_bin = call.index("max_bin");

    // The engine checks the rest, but cannot know what a kernel reads and writes. Its complaints
    // about the centre and about a negative max_bin come first.
    if (!engine::refuses_centre(selem, shift_x, shift_y) && max_bin >= 0) {
        if (options.fills_depth) {
            require(out.extent(2) - 1 <= max_bin, PyExc_ValueError,
                    "out must have a depth of at most max_bin + 1");
        } else {
            require(out.extent(2) > 0, PyExc_ValueError, "out must have a depth of at least 1");
        }
        if (options.reads_centre_bin) {
            require(image.empty() || std::ranges::max(image) <= max_bin, PyExc_ValueError,
                    "image has a value above max_bin");
        }
    }

    bound_core<Out, Pixel>(kernel, image, selem, mask, out, shift_x, shift_y, 0.0, 0.0, s0, s1,
                           max_bin);
    throw_if_pending();
    return none();
}

template <auto Statistic, FilterOptions Options, class Out, class Pixel>
host::Ref front_function(const host::Call& call) {
    return run_filter<Out, Pixel>(call, typed_kernel<Statistic, Out, Pixel>, Options);
}

/// Defines the filter of a statistic, with a variant for each type of `image` and of `out`.
template <auto Statistic, FilterOptions Options = FilterOptions{}>
void def_filter(const host::Module& module, const std::string& name) {
    std::vector<host::Variant> variants;
    engine::for_each_pixel_type([&]<class Pixel>(Pixel) {
        engine::for_each_out_type([&]<class Out>(Out) {
            variants.push_back(host::Variant::of<Pixel, Out>(
                std::string(engine::type_word<Pixel>) + "|" + engine::type_word<Out>,
                front_function<Statistic, Options, Out, Pixel>));
        });
    });
    const std::string signature = name + "(image, selem, mask, out, shift_x, shift_y, " +
                                  (Options.grey_band ? "s0, s1, max_bin)" : "max_bin)");
    host::def_variants(module, signature, {{"image", 2}, {"out", 3}}, std::move(variants), nullptr,
                       host::MissingSelector::expected_at_least);
}

}  // namespace vexilon::filters::rank
