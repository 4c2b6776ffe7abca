#include "feature/box_difference.hpp"

#include <algorithm>
#include <stdexcept>

#include "_shared/numeric.hpp"

namespace vexilon::feature {
namespace {

VEXILON_HOT void filter(View<const double, 2> integral, Index n, BoxWeights weights,
                        View<double, 2> filtered) noexcept {
    const auto [rows, cols] = integral.shape();
    const Index m = 2 * n;
    const double total_weight = weights.inner + weights.outer;
    const auto square = [&](Index i, Index j, Index half) {
        const Index top = i - half - 1, left = j - half - 1, bottom = i + half, right = j + half;
        return integral(bottom, right) + integral(top, left) - integral(bottom, left) -
               integral(top, right);
    };
    const auto write = [&](Index i, Index j, double outer) {
        filtered(i, j) = weights.outer * outer - total_weight * square(i, j, n);
    };

    // In the first row and column the outer square touches the border, and lacks those terms.
    write(m, m, integral(2 * m, 2 * m));
    for (Index i = m + 1; i < rows - m; ++i) {
        write(i, m, integral(i + m, 2 * m) - integral(i - m - 1, 2 * m));
    }
    for (Index j = m + 1; j < cols - m; ++j) {
        write(m, j, integral(2 * m, j + m) - integral(2 * m, j - m - 1));
    }
    for (Index i = m + 1; i < rows - m; ++i) {
        for (Index j = m + 1; j < cols - m; ++j) write(i, j, square(i, j, m));
    }
}

}  // namespace

void difference_of_boxes(View<const double, 2> integral, Index n, BoxWeights weights,
                         View<double, 2> filtered) {
    if (n < 1) throw std::invalid_argument("n must be at least 1");
    if (!filtered.covers(integral.shape())) {
        throw std::invalid_argument("filtered_image is smaller than integral_img");
    }
    if (n <= (std::ranges::min(integral.shape()) - 1) / 4) filter(integral, n, weights, filtered);
}

}  // namespace vexilon::feature
