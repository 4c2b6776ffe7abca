// Seam carving.
#include <algorithm>

#include "_host/host.hpp"
#include "transform/seam_carver.hpp"

namespace vexilon::transform {
namespace {

using namespace host;

/// Keeps seams off the sides, and replaces the energy of the bottom rows by that above them.
void treat_border(const Ref& energy, Index rows, Index cols, const Ref& border) {
    energy.set_item(make_tuple({slice(), slice(0, border)}), max_energy);
    energy.set_item(make_tuple({slice(), slice(cols - border, cols)}), max_energy);
    energy.set_item(slice(rows - border, rows), energy[slice(rows - 2 * border, rows - border)]);
}

/// NumPy's sort decides between seams of equal cost.
void carve(View<double, 3> image, View<double, 3> energy, Index final_cols) {
    SeamCarver carver({image.extent(0), image.extent(1)});
    while (carver.cols() > final_cols) {
        const auto costs = zeros<double>(Shape<1>{carver.cols()});
        carver.accumulate(energy, costs);
        const auto order =
            of_shape<const Index>("argsort", np("argsort")(costs.object()), costs.shape());

        for (const Index col : order) {
            if (carver.cols() == final_cols || !carver.take_seam(col)) break;
        }
        carver.remove_seams(image);
        if (carver.cols() > final_cols) carver.remove_seams(energy);
    }
}

constexpr const char* seam_carve_v_doc = R"(Remove vertical seams of least energy from an image.

Parameters
----------
img : (rows, cols, channels) float64 array
    The image, which is narrowed in place.
energy_map : (rows, cols) float64 array
    How much each pixel is worth keeping. It is changed too.
iters : int
    The number of seams.
border : int
    The number of columns at either side, and of rows at the bottom, whose energy is not trusted.

Returns
-------
image : array
    A view of the columns of `img` that hold the result.
)";

Ref seam_carve_v(const Call& call) {
    const Ref given_shape = call.not_none("img").attr("shape");
    require(PyMapping_Check(given_shape.get()) != 0, PyExc_TypeError,
            "'%.200s' object is unsliceable", given_shape.type_name());
    const Index seams = std::max<Index>(call.index("iters"), 0);
    const auto image = call.array<double, 3>("img");

    const auto [rows, cols, channels] = image.shape();
    require(rows > 0, PyExc_ValueError, "img must have at least one row");
    require(seams <= cols, PyExc_ValueError, "there are more seams than columns");
    constexpr const char* mismatch = "energy_map must have the rows and columns of img";
    require(call.strided<double, 2>("energy_map").shape() == Shape<2>{rows, cols}, PyExc_ValueError,
            mismatch);

    const Ref energy_map = call["energy_map"];
    treat_border(energy_map, rows, cols, call["border"]);
    const Array<double, 3> energy(
        np("ascontiguousarray")(energy_map[make_tuple({slice(), slice(), none()})]));
    require(energy.shape() == Shape<3>{rows, cols, 1}, PyExc_ValueError, mismatch);

    if (seams > 0) carve(image, energy, cols - seams);
    return call["img"][make_tuple({slice(), slice(0, cols - seams)})];
}

}  // namespace

VEXILON_MODULE("vexilon.transform", _content_resize, module) {
    module.check_numpy_types();
    module.import_numpy();
    module.def<seam_carve_v>("_seam_carve_v(img, energy_map, iters, border)", seam_carve_v_doc);
}

}  // namespace vexilon::transform
