#include "feature/cell_histograms.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "_shared/numeric.hpp"

namespace vexilon::feature {
namespace {

/// The remainder by 180. Like Python's, it rounds a tiny negative angle to 180 itself.
constexpr double fold(double degrees) {
    return degrees == 180 ? 0 : degrees + 180 * static_cast<double>(degrees < 0);
}

/// The sums of one cell. The bounds of the bands are single-precision products.
class BandTotals {
public:
    explicit BandTotals(Index bands)
        : totals_(bands),
          width_(static_cast<float>(180.0 / static_cast<double>(bands))),
          bands_per_degree_(1.0 / width_) {}

    void clear() { std::ranges::fill(totals_, 0); }
    float operator[](Index band) const { return totals_[band]; }

    /// No band excludes a direction that is NaN.
    void add(double orientation, double magnitude) {
        const auto add_to = [&](float& total) { total = static_cast<float>(total + magnitude); };
        if (std::isnan(orientation)) {
            std::ranges::for_each(totals_, add_to);
        } else {
            add_to(totals_[band_of(orientation)]);
        }
    }

private:
    /// The last band has no upper bound.
    Index band_of(double orientation) const {
        const Index last = std::ssize(totals_) - 1;
        Index band = std::clamp<Index>(saturate<Index>(orientation * bands_per_degree_), 0, last);
        while (band > 0 && orientation < lower_bound(band)) --band;
        while (band < last && orientation >= lower_bound(band + 1)) ++band;
        return band;
    }

    float lower_bound(Index band) const { return static_cast<float>(band) * width_; }

    std::vector<float> totals_;
    float width_;
    double bands_per_degree_;
};

void sum_cell(const Gradients& gradients, const CellGrid& grid, Pixel cell, BandTotals& totals) {
    const Index top = cell.row * grid.cell[0], left = cell.col * grid.cell[1];
    const Index bottom = std::min(top + grid.cell[0], grid.image[0]);
    const Index right = std::min(left + grid.cell[1], grid.image[1]);
    totals.clear();
    for (Index r = top; r < bottom && left < right; ++r) {
        for (Index c = left; c < right; ++c) {
            totals.add(fold(gradients.degrees(r, c)), gradients.magnitude(r, c));
        }
    }
}

}  // namespace

void fill_cell_histograms(const Gradients& gradients, const CellGrid& grid,
                          StridedView<double, 3> histogram) {
    if (grid.cell[0] < 0 || grid.cell[1] < 0) {
        throw std::invalid_argument("the cell size must not be negative");
    }
    if (grid.empty()) return;
    if (!gradients.magnitude.covers(grid.image) || !gradients.degrees.covers(grid.image)) {
        throw std::invalid_argument("the gradients are smaller than the size of the image");
    }
    if (!histogram.covers({grid.cells[0], grid.cells[1], grid.bands})) {
        throw std::invalid_argument("orientation_histogram is too small for the cells and bands");
    }

    const auto area = static_cast<float>(grid.cell[0] * grid.cell[1]);
    BandTotals totals(grid.bands);
    for (Index row = 0; row < grid.cells[0]; ++row) {
        for (Index col = 0; col < grid.cells[1]; ++col) {
            sum_cell(gradients, grid, {row, col}, totals);
            for (Index band = 0; band < grid.bands; ++band) {
                histogram(row, col, band) = totals[band] / area;
            }
        }
    }
}

}  // namespace vexilon::feature
