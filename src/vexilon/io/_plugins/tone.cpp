#include "io/_plugins/tone.hpp"

#include <algorithm>
#include <cmath>

#include "_shared/numeric.hpp"

namespace vexilon::io {
namespace {

template <class Function>
ToneCurve tabulate(Function function) {
    ToneCurve curve;
    for (int level = 0; level < 256; ++level)
        curve[level] = saturate<std::uint8_t>(function(level));
    return curve;
}

double logistic_complement(double x) { return 1 / (1 + std::exp(x)); }

void look_up(const ToneCurve& curve, const std::uint8_t* source, std::uint8_t* target,
             Index count) {
#pragma GCC unroll 8
    for (Index i = 0; i < count; ++i) target[i] = curve[source[i]];
}

/// Pixels are converted in runs of at most this many, one array for each channel.
constexpr Index run_length = 256;
using Run = std::array<std::array<std::int32_t, run_length>, 3>;

/// Whether the first three channels of each pixel lie side by side, and the pixels too, so that the
/// compiler can move whole vectors of them.
bool is_packed(const Shape<2>& strides) { return strides == Shape<2>{3, 1}; }

template <class Angle>
VEXILON_HOT_WIDE void edit_run(const HsvEdit edit, StridedView<const std::uint8_t, 2> source,
                               StridedView<std::uint8_t, 2> target, Run& run) noexcept {
    auto& [red, green, blue] = run;
    const Index count = target.extent(0);
    if (const std::uint8_t* const from = source.data(); is_packed(source.strides())) {
        for (Index i = 0; i < count; ++i) {
            red[i] = from[3 * i];
            green[i] = from[3 * i + 1];
            blue[i] = from[3 * i + 2];
        }
    } else {
        for (Index i = 0; i < count; ++i) {
            for (Index c = 0; c < 3; ++c) run[c][i] = source(i, c);
        }
    }
    for (Index i = 0; i < count; ++i) {
        const auto [h, s, v] = levels_2_hsv(red[i], green[i], blue[i]);
        const auto [r, g, b] =
            hsv_2_rgb<Angle>({h + edit.offset.h, s * edit.s_factor + edit.offset.s,
                              v * edit.v_factor + edit.offset.v});
        red[i] = static_cast<std::int32_t>(r * 255);
        green[i] = static_cast<std::int32_t>(g * 255);
        blue[i] = static_cast<std::int32_t>(b * 255);
    }
    if (std::uint8_t* const to = target.data(); is_packed(target.strides())) {
        for (Index i = 0; i < count; ++i) {
            to[3 * i] = static_cast<std::uint8_t>(red[i]);
            to[3 * i + 1] = static_cast<std::uint8_t>(green[i]);
            to[3 * i + 2] = static_cast<std::uint8_t>(blue[i]);
        }
    } else {
        for (Index i = 0; i < count; ++i) {
            for (Index c = 0; c < 3; ++c) target(i, c) = static_cast<std::uint8_t>(run[c][i]);
        }
    }
}

}  // namespace

ToneCurve linear_curve(float factor, float offset) {
    return tabulate([=](int level) { return std::fma(static_cast<float>(level), factor, offset); });
}

ToneCurve sigmoid_curve(float alpha, float beta) {
    const auto c1 = static_cast<float>(logistic_complement(beta));
    const auto c2 = static_cast<float>(logistic_complement(beta - alpha) - c1);
    return tabulate([=](int level) {
        return (logistic_complement(std::fma(-double{alpha}, level / 255.0, double{beta})) - c1) *
               255 / c2;
    });
}

ToneCurve gamma_curve(float gamma) {
    const double exponent = gamma == 0 ? 1e20f : 1 / gamma;
    return tabulate([=](int level) { return std::pow(level / 255.0, exponent) * 255; });
}

void apply_curve(const ToneCurve& curve, const Repaint& images, Index first, Index count) {
    if (images.target.empty()) return;
    const auto [rows, cols, channels] = images.target.shape();
    for (Index row = 0; row < rows; ++row) {
        const auto source = images.source[row];
        const auto target = images.target[row];
        if (const Shape<2> packed{count, 1};
            source.strides() == packed && target.strides() == packed) {
            look_up(curve, &source(0, first), &target(0, first), cols * count);
            continue;
        }
        for (Index col = 0; col < cols; ++col) {
            for (Index c = first; c < first + count; ++c) target(col, c) = curve[source(col, c)];
        }
    }
}

void apply_edit(const HsvEdit& edit, const Repaint& images) {
    const auto [source, target] = images;
    if (target.empty()) return;
    // Where the images overlap out of step, each pixel must see what was written before it.
    const bool in_step = source.data() == target.data() && source.strides() == target.strides();
    const Index length = in_step || !may_overlap(source, target) ? run_length : 1;
    const bool is_moderate = std::abs(edit.offset.h) < ModerateAngle::limit;

    Run run;
    for (Index row = 0; row < target.extent(0); ++row) {
        const auto from = source[row];
        const auto to = target[row];
        for (Index first = 0; first < to.extent(0); first += length) {
            const Index count = std::min(length, to.extent(0) - first);
            const StridedView<const std::uint8_t, 2> pixels(&from(first, 0), {count, 3},
                                                            from.strides());
            const StridedView<std::uint8_t, 2> painted(&to(first, 0), {count, 3}, to.strides());
            if (is_moderate) {
                edit_run<ModerateAngle>(edit, pixels, painted, run);
            } else {
                edit_run<AnyAngle>(edit, pixels, painted, run);
            }
        }
    }
}

}  // namespace vexilon::io
