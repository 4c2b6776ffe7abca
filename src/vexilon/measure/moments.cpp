#include "measure/moments.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "_shared/grid.hpp"
#include "_shared/numeric.hpp"

namespace vexilon::measure {
namespace {

/// Each sum takes the pixels in order, which fixes its rounding. So the vectors run across moments
/// instead, and one pass over the image keeps a square block of them in registers.
constexpr int block_size = 4;

using Powers = std::array<double, block_size>;
using Block = std::array<Powers, block_size>;

/// Consecutive powers, as running products, of the offset of each position along an axis.
class PowerTable {
public:
    PowerTable(Index extent, double centre)
        : powers_(Grid<Powers, 1>::uninitialised({extent})), centre_(centre) {}

    /// Moves on to the powers from `first`, which is 0 or follows those held.
    void advance_to(Index first) {
        for (Index i = 0; i < powers_.size(); ++i) {
            const double offset = static_cast<double>(i) - centre_;
            Powers& powers = powers_[i];
            powers[0] = first == 0 ? 1 : powers.back() * offset;
            for (int k = 1; k < block_size; ++k) powers[k] = powers[k - 1] * offset;
        }
    }

    const Powers* data() const { return powers_.data(); }

private:
    Grid<Powers, 1> powers_;
    double centre_;
};

/// The pixels of a row arrive faster than the hardware fetches them unbidden: ask this far ahead.
constexpr std::uintptr_t prefetch_bytes = 2048;

/// `first_powers` says that the column powers are those from 0, whose first is 1: that product
/// leaves each term as it is, so it need not be formed.
template <bool first_powers, class T>
VEXILON_HOT Block sum_block(StridedView<const T, 2> image, const Powers* row_powers,
                            const Powers* column_powers) noexcept {
    // Left to itself the compiler vectorises across pixels, and then has to add lane by lane.
    using Lanes [[gnu::vector_size(sizeof(Powers))]] = double;
    Lanes sums[block_size] = {};
    for (Index r = 0; r < image.extent(0); ++r) {
        const auto row = image[r];
        const Lanes powers{row_powers[r][0], row_powers[r][1], row_powers[r][2], row_powers[r][3]};
        // Only rows of adjacent pixels gain: elsewhere each pixel has a line of its own, which
        // the rows before have mostly brought. The address ahead may lie past the image; it is
        // only computed, as a number, and a prefetch never faults.
        const bool adjacent = row.strides()[0] == Index{sizeof(T)};
        for (Index c = 0; c < row.size(); ++c) {
            if (adjacent) {
                const std::uintptr_t ahead =
                    reinterpret_cast<std::uintptr_t>(&row[c]) + prefetch_bytes;
                // NOLINTNEXTLINE(performance-no-int-to-ptr)
                __builtin_prefetch(reinterpret_cast<const void*>(ahead));
            }
            const Lanes terms = static_cast<double>(row[c]) * powers;
            if constexpr (first_powers) sums[0] += terms;
            for (int p = first_powers; p < block_size; ++p) sums[p] += terms * column_powers[c][p];
        }
    }

    Block block;
    for (int p = 0; p < block_size; ++p)
        block[p] = {sums[p][0], sums[p][1], sums[p][2], sums[p][3]};
    return block;
}

}  // namespace

template <class T>
void central_moments(StridedView<const T, 2> image, double cr, double cc, View<double, 2> mu) {
    if (image.empty()) return;
    const Index count = mu.extent(0);
    PowerTable rows(image.extent(0), cr), columns(image.extent(1), cc);
    for (Index p = 0; p < count; p += block_size) {
        columns.advance_to(p);
        for (Index q = 0; q < count; q += block_size) {
            rows.advance_to(q);
            const Block block = p == 0 ? sum_block<true>(image, rows.data(), columns.data())
                                       : sum_block<false>(image, rows.data(), columns.data());
            for (Index i = 0; i < block_size && p + i < count; ++i) {
                std::copy_n(block[i].begin(), std::min<Index>(block_size, count - q),
                            &mu(p + i, q));
            }
        }
    }
}

template void central_moments(StridedView<const std::uint8_t, 2>, double, double, View<double, 2>);
template void central_moments(StridedView<const double, 2>, double, double, View<double, 2>);

void normalize_moments(StridedView<const double, 2> mu, View<double, 2> nu) {
    for (Index p = 0; p < nu.extent(0); ++p) {
        for (Index q = std::max<Index>(2 - p, 0); q < nu.extent(1); ++q) {
            nu(p, q) = mu(p, q) / std::pow(mu(0, 0), static_cast<double>(p + q) * 0.5 + 1);
        }
    }
}

std::array<double, 7> hu_invariants(StridedView<const double, 2> nu) {
    const double s = nu(2, 0) + nu(0, 2), d = nu(2, 0) - nu(0, 2), n4 = 4 * nu(1, 1);
    const double t0 = nu(3, 0) + nu(1, 2), t1 = nu(2, 1) + nu(0, 3);
    const double q0 = t0 * t0, q1 = t1 * t1;
    const double u0 = t0 * (q0 - 3 * q1), u1 = t1 * (3 * q0 - q1);
    const double r0 = nu(3, 0) - 3 * nu(1, 2), r1 = 3 * nu(2, 1) - nu(0, 3);
    return {
        s,
        d * d + n4 * nu(1, 1),
        r0 * r0 + r1 * r1,
        q0 + q1,
        r0 * u0 + r1 * u1,
        d * (q0 - q1) + n4 * t0 * t1,
        r1 * u0 - r0 * u1,
    };
}

}  // namespace vexilon::measure
