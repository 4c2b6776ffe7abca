#include "feature/moravec.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

#include "_shared/numeric.hpp"

namespace vexilon::feature {
namespace {

/// The pixels of a run are summed side by side, which vectorises and keeps each sum in order.
constexpr Index run_length = 256;

/// Lowers the responses of the run that begins at `first` to the sums for one shift.
void try_shift(View<const double, 2> image, Index w, Pixel first, Pixel shift,
               View<double, 1> responses) {
    const Index length = responses.size();
    std::array<double, run_length> sums;
    std::fill_n(sums.begin(), length, 0.0);
    for (Index r = first.row - w; r <= first.row + w; ++r) {
        for (Index c = first.col - w; c <= first.col + w; ++c) {
            const double* here = &image(r, c);
            const double* there = &image(r + shift.row, c + shift.col);
            for (Index i = 0; i < length; ++i) {
                const double difference = here[i] - there[i];
                sums[i] += difference * difference;
            }
        }
    }
    for (Index i = 0; i < length; ++i) {
        responses[i] = sums[i] > responses[i] ? responses[i] : sums[i];
    }
}

VEXILON_HOT void score_run(View<const double, 2> image, Index w, Pixel first,
                           View<double, 1> responses) noexcept {
    std::ranges::fill(responses, std::numeric_limits<double>::max());
    for (Index dr = -w; dr <= w; ++dr) {
        for (Index dc = -w; dc <= w; ++dc) {
            if (dr != 0 && dc != 0) try_shift(image, w, first, {dr, dc}, responses);
        }
    }
}

}  // namespace

void moravec_response(View<const double, 2> image, Index window_size, View<double, 2> out) {
    if (window_size < 0) throw std::invalid_argument("window_size must not be negative");
    if (image.shape() != out.shape()) throw std::invalid_argument("the image changed its shape");

    const auto [rows, cols] = image.shape();
    if (image.empty() || window_size > (std::min(rows, cols) - 1) / 4) return;
    const Index margin = 2 * window_size;
    for (Index r = margin; r < rows - margin; ++r) {
        for (Index c = margin; c < cols - margin; c += run_length) {
            const Index length = std::min(run_length, cols - margin - c);
            score_run(image, window_size, {r, c}, {&out(r, c), {length}});
        }
    }
}

}  // namespace vexilon::feature
