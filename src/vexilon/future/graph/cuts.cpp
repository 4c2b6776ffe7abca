#include "future/graph/cuts.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <utility>

namespace vexilon::future {

Index second_minimum(StridedView<const double, 1> values, double bound) {
    struct Found {
        double value;
        Index position;
    };
    Found least{bound, 0}, second = least;
    for (Index i = 0; i < values.size(); ++i) {
        if (values[i] < least.value) {
            second = std::exchange(least, {values[i], i});
        } else if (values[i] > least.value && values[i] < second.value) {
            second = {values[i], i};
        }
    }
    return second.position;
}

double crossing_weight(const ColumnMatrix& matrix, View<const std::uint8_t, 1> sides) {
    const auto [columns, indices, indptr, data] = matrix;
    if (columns <= 0) return 0;
    if (indptr.size() <= columns) throw std::invalid_argument("indptr is too short");
    if (sides.size() < columns) throw std::invalid_argument("a column lies outside cut");

    const Index stored = std::min(indices.size(), data.size());
    double sum = 0;
    for (Index column = 0; column < columns; ++column) {
        const Index begin = indptr[column], end = indptr[column + 1];
        if (begin < end && (begin < 0 || end > stored)) {
            throw std::invalid_argument("indptr points outside indices or data");
        }
        for (Index k = begin; k < end; ++k) {
            const Index row = indices[k];
            if (!sides.contains(row)) throw std::invalid_argument("a row lies outside cut");
            // Adding +0 changes nothing, and masking spares a branch that cannot be predicted.
            const std::uint64_t mask = -std::uint64_t{sides[row] != sides[column]};
            sum += std::bit_cast<double>(std::bit_cast<std::uint64_t>(data[k]) & mask);
        }
    }
    return sum;
}

}  // namespace vexilon::future
