// What normalised cuts (Shi and Malik, 2000) need besides an eigensolver.
#pragma once

#include <cstdint>

#include "_shared/view.hpp"

namespace vexilon::future {

/// Where the second smallest of the distinct values below `bound` first occurs; 0 if none does.
Index second_minimum(StridedView<const double, 1> values, double bound);

/// A sparse matrix in compressed columns.
struct ColumnMatrix {
    Index columns;
    StridedView<const std::int32_t, 1> indices, indptr;
    StridedView<const double, 1> data;
};

/// The sum, in storage order, of the entries whose row and column lie on different `sides`.
double crossing_weight(const ColumnMatrix& matrix, View<const std::uint8_t, 1> sides);

}  // namespace vexilon::future
