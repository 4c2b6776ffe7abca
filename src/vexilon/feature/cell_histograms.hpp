// Histograms of oriented gradients over a grid of cells (Dalal and Triggs, 2005).
#pragma once

#include "_shared/view.hpp"

namespace vexilon::feature {

struct Gradients {
    View<const double, 2> magnitude;
    View<const double, 2> degrees;  // from -180 to 180
};

struct CellGrid {
    Shape<2> cell;   // the pixels of a cell
    Shape<2> image;  // pixels beyond these extents count as 0
    Shape<2> cells;
    Index bands;  // of equal width, over the half circle

    bool empty() const {
        return cell[0] == 0 || cell[1] == 0 || cells[0] <= 0 || cells[1] <= 0 || bands <= 0;
    }
};

/// Sets `histogram(row, col, band)` to the magnitudes of that cell whose direction, or its
/// opposite, lies in the band: their single-precision sum over the area of the cell.
void fill_cell_histograms(const Gradients& gradients, const CellGrid& grid,
                          StridedView<double, 3> histogram);

}  // namespace vexilon::feature
