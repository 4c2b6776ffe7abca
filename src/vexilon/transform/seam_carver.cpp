#include "transform/seam_carver.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "_shared/numeric.hpp"

namespace vexilon::transform {
namespace {

/// `above` reaches one column further on either side. Ties go to the left, and where no way up is
/// open the track stays as an earlier pass left it.
VEXILON_HOT void accumulate_row(const double* above, const double* energy, Index cols,
                                double* __restrict cumulative,
                                std::int8_t* __restrict track) noexcept {
    for (Index col = 0; col < cols; ++col) {
        double least = max_energy;
        std::int8_t best = track[col];
        for (std::int8_t step = -1; step <= 1; ++step) {
            const double cost = above[col + step];
            best = cost < least ? step : best;
            least = cost < least ? cost : least;
        }
        track[col] = best;
        cumulative[col] = energy[col] + least;
    }
}

}  // namespace

SeamCarver::SeamCarver(const Shape<2>& shape)
    : cols_(shape[1]), track_(shape), marks_(shape), seam_(Shape<1>{shape[0]}) {}

void SeamCarver::accumulate(View<const double, 3> energy, View<double, 1> costs) {
    std::ranges::fill(marks_, 0);
    std::vector<double> above(cols_ + 2, max_energy), current = above;
    std::copy_n(energy.data(), cols_, &above[1]);
    for (Index row = 1; row < track_.extent(0); ++row) {
        accumulate_row(&above[1], energy[row].data(), cols_, &current[1], track_[row].data());
        std::swap(above, current);
    }
    std::copy_n(&above[1], cols_, costs.data());
}

bool SeamCarver::take_seam(Index col) {
    if (!marks_.contains(0, col)) throw std::out_of_range("seam outside the image");
    // A stale track may lead beyond the current width, but never beyond the full one.
    for (Index row = seam_.size(); row-- > 0; col += track_(row, col)) {
        if (marks_(row, col) != 0) return false;
        seam_[row] = col;
    }
    for (Index row = 0; row < seam_.size(); ++row) marks_(row, seam_[row]) = 1;
    --cols_;
    return true;
}

void SeamCarver::remove_seams(View<double, 3> image) const {
    const auto [rows, width, channels] = image.shape();
    if (image.empty()) return;
    for (Index row = 0; row < rows; ++row) {
        const std::uint8_t* marks = marks_[row].data();
        double* pixels = image[row].data();
        for (Index from = 0, to = 0; to < cols_; ++from) {
            const auto* mark =
                static_cast<const std::uint8_t*>(std::memchr(marks + from, 1, cols_ - to));
            const Index run = mark != nullptr ? mark - (marks + from) : cols_ - to;
            if (from != to)
                std::copy(pixels + from * channels, pixels + (from + run) * channels,
                          pixels + to * channels);
            from += run;
            to += run;
        }
    }
}

}  // namespace vexilon::transform
