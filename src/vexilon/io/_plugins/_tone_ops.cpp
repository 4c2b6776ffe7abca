// Tone and colour operators for 8-bit RGB images. Each recomputes `img` from `stateimg`.
#include <cstdint>

#include "_host/host.hpp"
#include "_shared/numeric.hpp"
#include "io/_plugins/tone.hpp"

namespace vexilon::io {
namespace {

using namespace host;

constexpr Index colour_channels = 3;

/// Opens both images, which must have the channels below `channels`, and paints without the lock.
template <class Paint>
void repaint(const Call& call, Index channels, Paint paint) {
    for (const char* name : {"img", "stateimg"}) call.ndarray_or_none(name);
    const auto target = call.strided<std::uint8_t, 3>("img");
    const auto source = call.strided<const std::uint8_t, 3>("stateimg");
    require(channels >= 1 && channels <= colour_channels, PyExc_ValueError,
            "channel must be 0, 1 or 2");
    require(target.extent(2) >= channels && source.extent(2) >= channels, PyExc_ValueError,
            "img and stateimg must have at least %zd channels", channels);
    require(source.extent(0) >= target.extent(0) && source.extent(1) >= target.extent(1),
            PyExc_ValueError, "stateimg must not be smaller than img");

    Unlocked unlocked;
    paint(Repaint{source, target});
}

void map_channel(const Call& call, Index channel, const ToneCurve& curve) {
    repaint(call, saturating_add(channel, Index{1}),
            [&](const Repaint& images) { apply_curve(curve, images, channel, 1); });
}

void map_colours(const Call& call, const ToneCurve& curve) {
    repaint(call, colour_channels,
            [&](const Repaint& images) { apply_curve(curve, images, 0, colour_channels); });
}

void edit_colours(const Call& call, const HsvEdit& edit) {
    repaint(call, colour_channels, [&](const Repaint& images) { apply_edit(edit, images); });
}

void add(const Call& call) {
    const Index channel = call.index("channel");
    map_channel(call, channel, linear_curve(1, static_cast<float>(call.index("amount"))));
}

void multiply(const Call& call) {
    const Index channel = call.index("channel");
    map_channel(call, channel, linear_curve(call.real<float>("amount"), 0));
}

void brightness(const Call& call) {
    const auto factor = call.real<float>("factor");
    map_colours(call, linear_curve(factor, static_cast<float>(call.index("offset"))));
}

void sigmoid_gamma(const Call& call) {
    const auto alpha = call.real<float>("alpha");
    map_colours(call, sigmoid_curve(alpha, call.real<float>("beta")));
}

void power_gamma(const Call& call) { map_colours(call, gamma_curve(call.real<float>("gamma"))); }

Ref py_hsv_2_rgb(const Call& call) {
    const auto [r, g, b] =
        hsv_2_rgb({call.real<float>("H"), call.real<float>("S"), call.real<float>("V")});
    const auto level = [](float channel) { return static_cast<int>(channel * 255.0); };
    return make_tuple({level(r), level(g), level(b)});
}

Ref py_rgb_2_hsv(const Call& call) {
    const auto [h, s, v] =
        rgb_2_hsv({call.real<float>("R"), call.real<float>("G"), call.real<float>("B")});
    return make_tuple({h, s, v});
}

Hsv amounts(const Call& call) {
    return {call.real<float>("h_amt"), call.real<float>("s_amt"), call.real<float>("v_amt")};
}

void hsv_add(const Call& call) { edit_colours(call, {.offset = amounts(call)}); }

void hsv_multiply(const Call& call) {
    const auto [h, s, v] = amounts(call);
    edit_colours(call, {.offset = {h, 0, 0}, .s_factor = s, .v_factor = v});
}

}  // namespace

VEXILON_MODULE("vexilon.io._plugins", _tone_ops, module) {
    module.check_numpy_types();
    module.def<add>("add(img, stateimg, channel, amount)",
                    "Add `amount` to one channel, and clip.");
    module.def<multiply>("multiply(img, stateimg, channel, amount)",
                         "Multiply one channel by `amount`, and clip.");
    module.def<brightness>("brightness(img, stateimg, factor, offset)",
                           "Multiply all colours by `factor`, add `offset`, and clip.");
    module.def<sigmoid_gamma>("sigmoid_gamma(img, stateimg, alpha, beta)",
                              "Apply a sigmoid of steepness `alpha`, centred at `beta` / `alpha`.");
    module.def<power_gamma>("gamma(img, stateimg, gamma)",
                            "Raise all colours to the power 1 / `gamma`.");
    module.def<py_hsv_2_rgb>(
        "py_hsv_2_rgb(H, S, V)",
        "Convert a hue in degrees and S, V from 0 to 1 to levels from 0 to 255.");
    module.def<py_rgb_2_hsv>(
        "py_rgb_2_hsv(R, G, B)",
        "Convert levels from 0 to 255 to a hue in degrees and S, V from 0 to 1.");
    module.def<hsv_add>("hsv_add(img, stateimg, h_amt, s_amt, v_amt)",
                        "Add to hue, saturation and value.");
    module.def<hsv_multiply>("hsv_multiply(img, stateimg, h_amt, s_amt, v_amt)",
                             "Add to the hue, and multiply saturation and value.");
}

}  // namespace vexilon::io
