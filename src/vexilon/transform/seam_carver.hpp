// Narrowing an image by its cheapest vertical seams (Avidan and Shamir, "Seam carving for
// content-aware image resizing", 2007).
#pragma once

#include <cstdint>
#include <limits>

#include "_shared/grid.hpp"
#include "_shared/view.hpp"

namespace vexilon::transform {

/// No seam passes from a pixel of this cumulative energy, or more, to the next row.
inline constexpr double max_energy = std::numeric_limits<double>::max();

/// Works in passes: each finds the cheapest path to every bottom pixel, then takes seams in the
/// order that the caller chooses until two of them meet.
class SeamCarver {
public:
    /// For an image of this shape, which has at least one row.
    explicit SeamCarver(const Shape<2>& shape);

    /// The width once the seams taken so far are removed.
    Index cols() const { return cols_; }

    /// Begins a pass. `energy` has one channel; `costs` receives cols() values for the bottom row.
    void accumulate(View<const double, 3> energy, View<double, 1> costs);

    /// Takes the seam that ends in column `col`, unless it meets another one of this pass.
    bool take_seam(Index col);

    /// Closes each row over the seams of this pass.
    void remove_seams(View<double, 3> image) const;

private:
    Index cols_;
    Grid<std::int8_t, 2> track_;  // from each pixel to the cheapest one above it
    Grid<std::uint8_t, 2> marks_;
    Grid<Index, 1> seam_;
};

}  // namespace vexilon::transform
