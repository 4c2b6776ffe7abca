// Recomputing the channels of an 8-bit image from those of another.
#pragma once

#include <array>
#include <cstdint>

#include "_shared/view.hpp"
#include "io/_plugins/hsv.hpp"

namespace vexilon::io {

/// What each level becomes. All curves truncate, and saturate at 0 and 255; NaN gives 0.
using ToneCurve = std::array<std::uint8_t, 256>;

ToneCurve linear_curve(float factor, float offset);
ToneCurve sigmoid_curve(float alpha, float beta);
ToneCurve gamma_curve(float gamma);

/// As (row, column, channel). The source is at least as large as the target, and may be the target.
struct Repaint {
    StridedView<const std::uint8_t, 3> source;
    StridedView<std::uint8_t, 3> target;
};

/// Writes `count` channels, from `first` on.
void apply_curve(const ToneCurve& curve, const Repaint& images, Index first, Index count);

/// Saturation and value are multiplied by their factors; then `offset` is added.
struct HsvEdit {
    Hsv offset;
    float s_factor = 1, v_factor = 1;
};

/// Writes the first three channels.
void apply_edit(const HsvEdit& edit, const Repaint& images);

}  // namespace vexilon::io
