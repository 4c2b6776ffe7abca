#include "restoration/bilateral.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "_shared/grid.hpp"
#include "_shared/numeric.hpp"

namespace vexilon::restoration {
namespace {

/// This many pixels of a row go through the window together.
constexpr int run_length = 64;

using Run = std::array<double, run_length>;

double gaussian(double x) { return std::exp(-0.5 * (x * x)); }

/// The image as (row, channel, column), inside a border, and continued to a whole number of runs.
Grid<double, 3> pad(View<const double, 3> image, Index border, Mode mode, double cval) {
    const auto [rows, cols, dims] = image.shape();
    const Index runs = (cols + run_length - 1) / run_length;
    auto padded =
        Grid<double, 3>::uninitialised({rows + 2 * border, dims, runs * run_length + 2 * border});
    for (Index r = 0; r < padded.extent(0); ++r) {
        for (Index d = 0; d < dims; ++d) {
            for (Index c = 0; c < padded.extent(2); ++c) {
                padded(r, d, c) = pixel_value_3d(image.data(), rows, cols, dims, r - border,
                                                 c - border, d, mode, cval);
            }
        }
    }
    return padded;
}

/// What the runs of one image share.
struct Filter {
    View<const double, 3> padded;
    BilateralWeights weights;
    Index window_ext;
    double dist_scale;
    View<Run, 1> total_values;  // scratch, for each channel
};

/// The sums of one run, over the window so far.
struct Totals {
    Run* __restrict values;  // for each channel
    Run weight;
};

/// Adds `Taps` neighbouring taps of window row `kr`, from `kc` on. Taken together, they read and
/// write the sums once. `Dims` is the number of channels, or 0 for any.
template <int Dims, int Taps>
void add_taps(const Filter& filter, Index row, Index first_col, Index kr, Index kc,
              Totals& totals) {
    const Index dims = Dims != 0 ? Dims : filter.padded.extent(1);
    const Index channel = filter.padded.extent(2), ext = filter.window_ext;
    const double* centres = &filter.padded(row + ext, 0, first_col + ext);
    const double* values = &filter.padded(row + kr, 0, first_col + kc);
    const double* color_lut = filter.weights.color_lut.data();
    const auto last_bin = static_cast<double>(filter.weights.color_lut.size() - 1);
    const double dist_scale = filter.dist_scale;

    const auto distance = [&](Index t, Index i) {
        if constexpr (Dims == 1) return std::abs(centres[i] - values[t + i]);
        double sum = 0;
        for (Index d = 0; d < dims; ++d) {
            const double diff = centres[d * channel + i] - values[d * channel + t + i];
            sum += diff * diff;
        }
        return std::sqrt(sum);
    };

    std::array<std::array<std::int32_t, run_length>, Taps> bins;
    for (int t = 0; t < Taps; ++t) {
        for (int i = 0; i < run_length; ++i) {
            const double bin = distance(t, i) * dist_scale;
            // NaN too. Clamped before the conversion, it is one vector minimum.
            const double clamped = bin < last_bin ? bin : last_bin;
            bins[t][i] = static_cast<std::int32_t>(clamped);
        }
    }
    std::array<double, Taps> range_weights;
    for (int t = 0; t < Taps; ++t) range_weights[t] = filter.weights.range_lut(kr, kc + t);
#pragma GCC ivdep
    for (int i = 0; i < run_length; ++i) {
        for (int t = 0; t < Taps; ++t) {
            const double weight = color_lut[bins[t][i]] * range_weights[t];
            for (Index d = 0; d < dims; ++d) {
                totals.values[d][i] += values[d * channel + t + i] * weight;
            }
            totals.weight[i] += weight;
        }
    }
}

template <int Dims>
void filter_run(const Filter& filter, Index row, Index first_col, View<double, 2> out) {
    const Index dims = Dims != 0 ? Dims : filter.padded.extent(1);
    const Index width = 2 * filter.window_ext + 1;
    Totals totals{filter.total_values.data(), {}};
    std::fill_n(totals.values, dims, Run{});
    for (Index kr = 0; kr < width; ++kr) {
        Index kc = 0;
        for (; kc + 3 <= width; kc += 3) add_taps<Dims, 3>(filter, row, first_col, kr, kc, totals);
        for (; kc < width; ++kc) add_taps<Dims, 1>(filter, row, first_col, kr, kc, totals);
    }
    for (Index i = 0; i < out.extent(0); ++i) {
        for (Index d = 0; d < dims; ++d) out(i, d) = totals.values[d][i] / totals.weight[i];
    }
}

template <int Dims>
VEXILON_HOT void filter_runs(const Filter filter, View<double, 3> out) noexcept {
    const auto [rows, cols, dims] = out.shape();
    for (Index row = 0; row < rows; ++row) {
        for (Index col = 0; col < cols; col += run_length) {
            const Index length = std::min<Index>(run_length, cols - col);
            filter_run<Dims>(filter, row, col, {&out(row, col, 0), {length, dims}});
        }
    }
}

}  // namespace

void fill_color_lut(double sigma, double max_value, View<double, 1> color_lut) {
    const auto bins = static_cast<double>(color_lut.size());
    for (Index b = 0; b < color_lut.size(); ++b) {
        color_lut[b] = gaussian(static_cast<double>(b) * max_value / bins / sigma);
    }
}

void fill_range_lut(double sigma, View<double, 2> range_lut) {
    const Index win_size = range_lut.extent(0), window_ext = (win_size - 1) / 2;
    for (Index kr = 0; kr < win_size; ++kr) {
        for (Index kc = 0; kc < win_size; ++kc) {
            const Index r = kr - window_ext, c = kc - window_ext;
            range_lut(kr, kc) = gaussian(std::sqrt(static_cast<double>(r * r + c * c)) / sigma);
        }
    }
}

void bilateral_filter(View<const double, 3> image, const BilateralWeights& weights, Mode mode,
                      double cval, View<double, 3> out) {
    if (out.empty()) return;
    const Index dims = image.extent(2);
    const Index window_ext = (weights.range_lut.extent(0) - 1) / 2;
    const Index bins_per_channel = weights.color_lut.size() / dims;
    // Whatever an object claims to be its maximum, no bin may be negative.
    const double dist_scale = static_cast<double>(bins_per_channel) / std::abs(weights.max_value);

    const Grid<double, 3> padded = pad(image, window_ext, mode, cval);
    const Grid<Run, 1> total_values({dims});
    const Filter filter{padded, weights, window_ext, dist_scale, total_values};
    // sqrt(x * x) is |x| unless the square overflows or underflows, and at these scales both then
    // fall into the same bin.
    if (dims == 1 && dist_scale > 1e-100 && dist_scale < 1e100) return filter_runs<1>(filter, out);
    if (dims == 3) return filter_runs<3>(filter, out);
    filter_runs<0>(filter, out);
}

}  // namespace vexilon::restoration
