// Image moments. Element (p, q) belongs to the power p of the column and q of the row.
#pragma once

#include <array>

#include "_shared/view.hpp"

namespace vexilon::measure {

/// Fills `mu`, which is square and holds zeros, with the moments about row `cr` and column `cc`.
/// T is std::uint8_t or double.
template <class T>
void central_moments(StridedView<const T, 2> image, double cr, double cc, View<double, 2> mu);

/// Fills the elements of `nu` with p + q >= 2, which `mu` must have too.
void normalize_moments(StridedView<const double, 2> mu, View<double, 2> nu);

/// The seven invariants of normalised moments up to the third order: M.-K. Hu, "Visual pattern
/// recognition by moment invariants", IRE Transactions on Information Theory 8, 1962.
std::array<double, 7> hu_invariants(StridedView<const double, 2> nu);

}  // namespace vexilon::measure
