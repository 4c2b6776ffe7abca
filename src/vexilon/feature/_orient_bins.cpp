// Histograms of oriented gradients.
#include "_host/host.hpp"
#include "feature/cell_histograms.hpp"

namespace vexilon::feature {
namespace {

using namespace host;

/// A pair of arguments that the signature has columns first.
Shape<2> to_shape(const Call& call, const char* columns, const char* rows) {
    const int width = call.integer<int>(columns);
    return {call.integer<int>(rows), width};
}

constexpr const char* hog_histograms_doc =
    R"(Extract Histogram of Oriented Gradients (HOG) for a given image.

Parameters
----------
gradient_columns, gradient_rows : 2-D float64 array
    The horizontal and the vertical derivative of the image.
cell_columns, cell_rows : int
    The width and height of a cell, in pixels.
size_columns, size_rows : int
    The width and height of the image.
number_of_cells_columns, number_of_cells_rows : int
    The cells across and down the image.
number_of_orientations : int
    The bands into which 0 to 180 degrees are divided.
orientation_histogram : (cells down, cells across, bands) float64 array
    Filled in place with each cell's magnitudes in each band, summed and divided by its area.
)";

void hog_histograms(const Call& call) {
    const auto across = call.array<double, 2>("gradient_columns", {.or_none = true});
    const auto down = call.array<double, 2>("gradient_rows", {.or_none = true});
    const CellGrid grid{to_shape(call, "cell_columns", "cell_rows"),
                        to_shape(call, "size_columns", "size_rows"),
                        to_shape(call, "number_of_cells_columns", "number_of_cells_rows"),
                        call.integer<int>("number_of_orientations")};
    const auto histogram =
        call.strided<double, 3>("orientation_histogram", {.or_none = grid.empty()});

    const Ref x = plain_buffer(call.not_none("gradient_columns"));
    const Ref y = plain_buffer(call.not_none("gradient_rows"));
    const Array<double, 2> magnitude(np("hypot")(x, y));
    const Array<double, 2> degrees(np("rad2deg")(np("arctan2")(y, x)));

    Unlocked unlocked;
    fill_cell_histograms({magnitude, degrees}, grid, histogram);
}

}  // namespace

VEXILON_MODULE("vexilon.feature", _orient_bins, module) {
    module.check_numpy_types();
    module.import_numpy();
    module.def<hog_histograms>(
        "hog_histograms(gradient_columns, gradient_rows, cell_columns, cell_rows, size_columns, "
        "size_rows, number_of_cells_columns, number_of_cells_rows, number_of_orientations, "
        "orientation_histogram)",
        hog_histograms_doc);
}

}  // namespace vexilon::feature
