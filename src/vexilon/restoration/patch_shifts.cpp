#include <algorithm>
#include <array>
#include <cmath>

#include "_shared/grid.hpp"
#include "_shared/numeric.hpp"
#include "restoration/box.hpp"
#include "restoration/decay.hpp"
#include "restoration/non_local_means.hpp"

namespace vexilon::restoration {
namespace {

/// Each entry of an integral image waits for the one to its left. With this many rows in step, the
/// processor has other work meanwhile.
constexpr int band_height = 6;

/// The weighted sums of all pixels, as they grow shift by shift. N is the number of spatial axes.
///
/// Channels are kept apart, so that loops run along rows. A position is the index of a pixel in one
/// padded channel; a pair goes by the position of its first pixel.
template <int N>
class ShiftSums {
public:
    ShiftSums(const Padded& image, Index s, float divisor)
        : begin_(image.begin()),
          end_(image.end()),
          reach_(image.along_axes(s / 2)),
          row_(image.pixels.extent(2)),
          plane_(image.pixels.extent(1) * row_),
          divisor_(divisor),
          integral_({image.pixels.extent(0) * plane_}),
          weight_sums_(integral_.shape()),
          values_({image.channels(), integral_.size()}),
          value_sums_(values_.shape()),
          distances_({row_}),
          weights_({row_}) {
        const float* value = image.pixels.data();
        for (Index at = 0; at < integral_.size(); ++at) {
            for (Index c = 0; c < image.channels(); ++c) values_(c, at) = *value++;
        }
    }

    /// Weighs the pairs that lie `shift` apart and credits each to both of its pixels.
    /// The shift does not go to the left.
    VEXILON_HOT void add(const Shape<3>& shift) noexcept {
        // Only pairs with a pixel in the interior matter.
        Shape<3> begin, end;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            begin[axis] = begin_[axis] - std::max<Index>(shift[axis], 0);
            end[axis] = end_[axis] - std::min<Index>(shift[axis], 0);
        }
        integrate(shift, {end[0] + reach_[0], end[1] + reach_[1], end[2] + reach_[2]});

        // Pairs within a column are met twice, once from either pixel.
        const Index step = position(shift);
        const float alpha = shift[2] == 0 && step != 0 ? 0.5f : 1.0f;
        for_each_position<2>({begin[0], begin[1]}, {end[0], end[1]}, [&](const Shape<2>& line) {
            const Index first = position({line[0], line[1], begin[2]});
            weigh(first, end[2] - begin[2]);
            // In this order, a pixel hears from its left neighbour before its right one.
            if (is_interior(line[0] + shift[0], line[1] + shift[1])) {
                credit(first + step, first, alpha, weights_.data());
            }
            if (is_interior(line[0], line[1])) {
                credit(first + shift[2], first + shift[2] + step, alpha, &weights_[shift[2]]);
            }
        });
    }

    void write_means(View<float, 4> result) const {
        for_each_position(begin_, end_, [&](const Shape<3>& at) {
            const Index pixel = position(at);
            for (Index c = 0; c < channels(); ++c) {
                result(at[0], at[1], at[2], c) = value_sums_(c, pixel) / weight_sums_[pixel];
            }
        });
    }

private:
    Index channels() const { return values_.extent(0); }
    Index position(const Shape<3>& at) const { return at[0] * plane_ + at[1] * row_ + at[2]; }

    bool is_interior(Index plane, Index row) const {
        return plane >= begin_[0] && plane < end_[0] && row >= begin_[1] && row < end_[1];
    }

    /// Makes the integral image of the squared differences across `shift`, up to `end`. Rounding
    /// depends on where the sums start, so they cannot skip the leading border.
    void integrate(const Shape<3>& shift, const Shape<3>& end) {
        const Index step = position(shift);
        const Index first_plane = N == 3 ? std::max<Index>(1, -shift[0]) : 0;
        const Index first_row = std::max<Index>(1, -shift[1]);
        if constexpr (N == 3) std::fill_n(&integral_[(first_plane - 1) * plane_], plane_, 0.0f);

        for (Index plane = first_plane; plane < end[0]; ++plane) {
            std::fill_n(&integral_[position({plane, first_row - 1, 0})], row_, 0.0f);
            Index row = first_row;
            for (; row + band_height <= end[1]; row += band_height) {
                integrate_band<band_height>(position({plane, row, 0}), end[2], step);
            }
            for (; row < end[1]; ++row) integrate_band<1>(position({plane, row, 0}), end[2], step);
        }
    }

    template <int Height>
    void integrate_band(Index first, Index cols, Index step) {
        for (int k = 0; k < Height; ++k) square_differences(first + k * row_ + 1, cols - 1, step);

        std::array<float, Height + 1> left{};  // the last column done, from the row above on
        for (Index col = 1; col < cols; ++col) {
            float* entry = &integral_[first + col];
            float up = entry[-row_];
            for (int k = 0; k < Height; ++k) {
                float& sum = entry[k * row_];
                if constexpr (N == 2) {
                    sum = sum + up + left[k + 1] - left[k];
                } else {
                    const float* behind = &sum - plane_;
                    sum = sum + behind[0] + up + left[k + 1] + behind[-row_ - 1] - behind[-row_] -
                          left[k] - behind[-1];
                }
                left[k] = up;
                up = sum;
            }
            left[Height] = up;
        }
    }

    void square_differences(Index first, Index count, Index step) {
        float* __restrict out = &integral_[first];
        const auto square = [&](Index channel, Index i) {
            const float diff = values_(channel, first + i) - values_(channel, first + step + i);
            return diff * diff;
        };
        if (channels() == 1) {
            for (Index i = 0; i < count; ++i) out[i] = square(0, i);
        } else {
            for (Index i = 0; i < count; ++i) out[i] = square(0, i) + square(1, i) + square(2, i);
        }
    }

    /// The sum over the box that ends `reach_` after a position and has twice that side.
    float box_sum(const float* centre) const {
        const Index p = reach_[0] * plane_, r = reach_[1] * row_, c = reach_[2];
        if constexpr (N == 2) {
            return centre[r + c] + centre[-r - c] - centre[-r + c] - centre[r - c];
        } else {
            return centre[p + r + c] - centre[-p - r - c] + centre[-p - r + c] +
                   centre[-p + r - c] + centre[p - r - c] - centre[-p + r + c] - centre[p - r + c] -
                   centre[p + r - c];
        }
    }

    void weigh(Index first, Index count) {
        float* __restrict distances = distances_.data();
        const float divisor = divisor_;
        for (Index i = 0; i < count; ++i) {
            // Cancellation can make a distance negative. A NaN passes.
            distances[i] = std::max(box_sum(&integral_[first + i]) / divisor, 0.0f);
        }
        decay(distances, count, weights_.data());
    }

    /// Adds the pixels from `source` on to the sums of a row of the interior, at `target`.
    void credit(Index target, Index source, float alpha, const float* __restrict weights) {
        const Index count = end_[2] - begin_[2];
        for (Index i = 0; i < count; ++i) weight_sums_[target + i] += alpha * weights[i];
        for (Index c = 0; c < channels(); ++c) {
            float* __restrict sums = &value_sums_(c, target);
            const float* values = &values_(c, source);
            for (Index i = 0; i < count; ++i) {
                // A pair without weight adds nothing, even if its value is infinite.
                const float term = alpha * weights[i] * values[i];
                sums[i] += weights[i] != 0 ? term : 0;
            }
        }
    }

    Shape<3> begin_, end_;  // the interior
    Shape<3> reach_;        // of a patch, from its centre
    Index row_, plane_;     // strides
    float divisor_;
    Grid<float, 1> integral_, weight_sums_;
    Grid<float, 2> values_, value_sums_;  // (channel, position)
    Grid<float, 1> distances_, weights_;  // of one row of pairs
};

template <int N>
void sum_shifts(const Padded& image, Index s, Index d, float divisor, View<float, 4> result) {
    ShiftSums<N> sums(image, s, divisor);
    const Shape<3> reach = image.along_axes(d);
    for_each_position<3>({-reach[0], -d, 0}, {reach[0] + 1, d + 1, d + 1},
                         [&](const Shape<3>& shift) { sums.add(shift); });
    sums.write_means(result);
}

}  // namespace

void smooth_by_shifts(const Padded& image, Index s, Index d, float h, View<float, 4> result) {
    const auto side = static_cast<double>(s);
    if (image.is_volume) {
        sum_shifts<3>(image, s, d, h * h * static_cast<float>(std::pow(side, 3)), result);
    } else {
        const auto channels = static_cast<float>(image.channels());
        sum_shifts<2>(image, s, d, channels * (h * h) * static_cast<float>(side * side), result);
    }
}

}  // namespace vexilon::restoration
