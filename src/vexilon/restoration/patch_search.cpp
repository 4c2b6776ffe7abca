#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "restoration/box.hpp"
#include "restoration/non_local_means.hpp"

namespace vexilon::restoration {
namespace {

/// The values that a patch is compared in, as a table. Grey, colour and cubic patches differ only
/// in that table.
class Patch {
public:
    Patch(const Padded& image, View<const float, 1> kernel) {
        const auto [planes, rows, cols, channels] = image.pixels.shape();
        const Shape<3> reach = image.begin();
        const float* weight = kernel.data();
        for_each_position<3>(image.along_axes(-image.border),
                             {reach[0] + 1, reach[1] + 1, reach[2] + 1}, [&](const Shape<3>& at) {
                                 const Index pixel = (at[0] * rows + at[1]) * cols + at[2];
                                 for (Index channel = 0; channel < image.compared_channels();
                                      ++channel) {
                                     taps_.push_back({pixel * channels + channel, *weight});
                                 }
                                 ++weight;
                             });
        layer_size_ = taps_.size() / (2 * image.border + 1);
        centre_first_ = !image.is_volume && channels == 1;
    }

    /// The weight of the patch around `q` for that around `p`.
    float weight(const float* p, const float* q) const {
        if (centre_first_ && taps_[taps_.size() / 2].distance(p, q) > 1) return 0;
        float distance = 0;
        for (std::span rest(taps_); !rest.empty(); rest = rest.subspan(layer_size_)) {
            if (distance > MAX_PATCH_DISTANCE) return 0;
            for (const Tap& tap : rest.first(layer_size_)) distance += tap.distance(p, q);
        }
        return static_cast<float>(std::exp(-double{distance}));
    }

private:
    struct Tap {
        Index offset;
        float weight;

        float distance(const float* p, const float* q) const {
            const float diff = p[offset] - q[offset];
            return diff * (diff * weight);
        }
    };

    std::vector<Tap> taps_;
    std::size_t layer_size_;  // the taps of a row, or of a plane in a volume
    bool centre_first_;       // whether unlike centres rule a candidate out
};

}  // namespace

void smooth_by_search(const Padded& image, View<const float, 1> kernel, Index d,
                      View<float, 4> result) {
    if (result.empty()) return;
    const Patch patch(image, kernel);
    const Shape<3> begin = image.begin(), end = image.end();
    std::vector<float> new_values(image.channels());

    for_each_position(begin, end, [&](const Shape<3>& at) {
        Shape<3> window_begin, window_end;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            window_begin[axis] = std::max(at[axis] - d, begin[axis]);
            window_end[axis] = std::min(at[axis] + d + 1, end[axis]);
        }
        const float* pixel = &image.pixels(at[0], at[1], at[2], 0);
        float weight_sum = 0;
        std::ranges::fill(new_values, 0);
        for_each_position(window_begin, window_end, [&](const Shape<3>& other) {
            const float* candidate = &image.pixels(other[0], other[1], other[2], 0);
            const float weight = patch.weight(pixel, candidate);
            weight_sum += weight;
            for (Index c = 0; c < image.channels(); ++c) new_values[c] += weight * candidate[c];
        });
        for (Index c = 0; c < image.channels(); ++c) {
            result(at[0], at[1], at[2], c) = new_values[c] / weight_sum;
        }
    });
}

}  // namespace vexilon::restoration
