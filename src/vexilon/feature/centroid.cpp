#include "feature/centroid.hpp"

#include <cmath>
#include <stdexcept>

namespace vexilon::feature {
namespace {

double orientation(StridedView<const double, 2> padded, Pixel corner,
                   View<const std::uint8_t, 2> mask) {
    const auto [rows, cols] = mask.shape();
    double m01 = 0, m10 = 0;
    for (Index r = 0; r < rows; ++r) {
        double row_sum = 0;
        for (Index c = 0; c < cols; ++c) {
            if (mask(r, c) == 0) continue;
            const double value = padded(corner.row + r, corner.col + c);
            m10 += value * static_cast<double>(c - cols / 2);
            row_sum += value;
        }
        m01 += row_sum * static_cast<double>(r - rows / 2);
    }
    return std::atan2(m01, m10);
}

}  // namespace

void centroid_orientations(StridedView<const double, 2> padded, StridedView<const Index, 2> corners,
                           View<const std::uint8_t, 2> mask, View<double, 1> orientations) {
    if (corners.extent(0) > 0 && corners.extent(1) < 2) {
        throw std::invalid_argument("corners must have two columns");
    }
    for (Index i = 0; i < corners.extent(0); ++i) {
        const Pixel corner{corners(i, 0), corners(i, 1)};
        if (corner.row < 0 || corner.row > padded.extent(0) - mask.extent(0) || corner.col < 0 ||
            corner.col > padded.extent(1) - mask.extent(1)) {
            throw std::invalid_argument("a corner lies outside the image");
        }
        orientations[i] = orientation(padded, corner, mask);
    }
}

}  // namespace vexilon::feature
