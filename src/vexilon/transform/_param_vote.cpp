// Hough transforms: lines, line segments, circles and ellipses.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "_host/host.hpp"
#include "transform/hough_circles.hpp"
#include "transform/hough_ellipses.hpp"
#include "transform/hough_lines.hpp"

namespace vexilon::transform {
namespace {

using namespace host;

constexpr const char* not_2d = "The input image must be 2D.";

/// The first two extents. Further axes show when the indices of the pixels are unpacked.
Shape<2> leading_shape(const Ref& image) {
    const Ref shape = image.attr("shape");
    require(shape.size() >= 2, PyExc_ValueError, not_2d);
    const Shape<2> extents{to_index(shape[0]), to_index(shape[1])};
    for (const Index extent : extents) {
        require(extent >= 0 && extent <= max_hough_extent, PyExc_ValueError,
                "the image is too large");
    }
    return extents;
}

Shape<2> exact_shape(const Ref& image) {
    require(to_index(image.attr("ndim")) == 2, PyExc_ValueError, not_2d);
    return leading_shape(image);
}

/// Pairs up an array of rows and an array of columns.
std::vector<Pixel> to_pixels(const Ref& indices) {
    const auto [given_rows, given_cols] = indices.unpack<2>();
    const StridedArray<const Index, 1> rows(expect_ndarray(given_rows));
    const StridedArray<const Index, 1> cols(expect_ndarray(given_cols));
    require(cols.size() == rows.size(), PyExc_ValueError, "the rows and columns differ in length");

    std::vector<Pixel> pixels(rows.size());
    for (Index i = 0; i < rows.size(); ++i) pixels[i] = {rows[i], cols[i]};
    return pixels;
}

std::vector<Pixel> edge_pixels(const Ref& image, const Shape<2>& shape) {
    std::vector<Pixel> pixels = to_pixels(np("nonzero")(image));
    for (const auto& [row, col] : pixels) {
        require(row >= 0 && row < shape[0] && col >= 0 && col < shape[1], PyExc_ValueError,
                "a non-zero pixel lies outside the image");
    }
    return pixels;
}

/// NumPy's cosines and sines, which may differ from the C library's in the last bit.
Angles to_angles(const StridedArray<const double, 1>& theta) {
    for (Index i = 0; i < theta.size(); ++i) {
        require(std::isfinite(theta[i]), PyExc_ValueError, "theta must be finite");
    }
    const StridedArray<const double, 1> cos(np("cos")(theta.object()));
    const StridedArray<const double, 1> sin(np("sin")(theta.object()));

    Angles angles;
    for (Index i = 0; i < theta.size(); ++i) {
        require(
            cos.contains(i) && sin.contains(i) && std::abs(std::hypot(cos[i], sin[i]) - 1) < 1e-12,
            PyExc_ValueError, "the cosines and sines of theta do not match");
        angles.cos.push_back(cos[i]);
        angles.sin.push_back(sin[i]);
    }
    return angles;
}

constexpr const char* hough_line_doc = R"(Perform a straight-line Hough transform.

Parameters
----------
img : 2-D array
    The input image, whose non-zero values represent edges.
theta : 1-D float64 array
    The angles, in radians.

Returns
-------
accumulator : 2-D uint64 array
    The votes, by distance and angle.
theta : array
    The argument itself.
distances : 1-D float64 array
)";

Ref hough_line(const Call& call) {
    for (const char* name : {"img", "theta"}) call.ndarray_or_none(name);
    // None, as an empty buffer, leaves it to NumPy's cosine to refuse.
    const auto theta = call.strided<const double, 1>("theta", {.or_none = true});
    const Ref image = call.not_none("img");

    const Shape<2> shape = leading_shape(image);
    const Index distances = distance_count(shape);
    const Angles angles = to_angles(theta);
    const auto accumulator = zeros<std::uint64_t>(Shape<2>{distances, angles.size()});
    const Ref bins = np("linspace")(static_cast<double>(-distances) * 0.5,
                                    static_cast<double>(distances) * 0.5, distances);
    const auto pixels = edge_pixels(image, shape);
    {
        Unlocked unlocked;
        vote_for_lines(pixels, angles, accumulator);
    }
    return make_tuple({accumulator.object(), call["theta"], bins});
}

constexpr const char* probabilistic_hough_line_doc =
    R"(Find line segments by the progressive probabilistic Hough transform.

The pixels are drawn with the C library's `rand`, which this function never seeds.

Parameters
----------
img : 2-D array
    The input image, whose non-zero values represent edges.
threshold : int
    The votes that start a search along a line.
line_length : int
    The least extent of a segment along x or y.
line_gap : int
    The longest run of missing pixels within a segment.
theta : 1-D float64 array
    The angles, in radians.

Returns
-------
lines : list of ((x0, y0), (x1, y1))
)";

Ref probabilistic_hough_line(const Call& call) {
    const SegmentCriteria criteria{call.integer<int>("threshold"), call.integer<int>("line_length"),
                                   call.integer<int>("line_gap")};
    for (const char* name : {"img", "theta"}) call.ndarray_or_none(name);
    const auto theta = call.strided<const double, 1>("theta");
    const Ref image = call.not_none("img");

    const Shape<2> shape = leading_shape(image);
    const Angles angles = to_angles(theta);
    Ref lines = make_list();
    for (const auto& [first, last] :
         find_segments(shape, edge_pixels(image, shape), angles, criteria)) {
        append(lines,
               make_tuple({make_tuple({first.col, first.row}), make_tuple({last.col, last.row})}));
    }
    return lines;
}

constexpr const char* hough_circle_doc = R"(Perform a circular Hough transform.

Parameters
----------
img : 2-D array
    The input image, whose non-zero values represent edges.
radius : 1-D intp array
    The radii at which to compute the transform.
normalize : bool, optional
    Normalise the accumulator by the number of pixels used to draw each radius.
full_output : bool, optional
    Extend the output by twice the largest radius, so that centres outside the input picture can
    be detected.

Returns
-------
accumulator : 3-D float64 array
    One plane for each radius.
)";

/// A `margin` other than 0 promises that no vote is lost.
std::vector<Pixel> outline_of(const Ref& radius, Index margin) {
    std::vector<Pixel> outline = to_pixels(global("circle_perimeter")(0, 0, radius));
    for (const auto& [row, col] : outline) {
        require(margin == 0 || (std::min(row, col) >= -margin && std::max(row, col) <= margin),
                PyExc_ValueError, "the outline reaches beyond the largest radius");
    }
    return outline;
}

Ref hough_circle(const Call& call) {
    const bool normalize = call.integer<std::uint8_t>("normalize") != 0;
    const bool full_output = call.integer<std::uint8_t>("full_output") != 0;
    call.ndarray_or_none("img");
    const Ref radius = call.ndarray_or_none("radius");
    const Index count = call.strided<const Index, 1>("radius", {.or_none = true}).size();
    const Ref image = call.not_none("img");

    const Shape<2> shape = exact_shape(image);
    const auto pixels = edge_pixels(image, shape);
    const Index margin = full_output ? to_index(radius.attr("max")()) : 0;
    // Each radius is read once, and drawn as it was checked: the lock is released between radii,
    // and by NumPy too, and the outline of one written meanwhile could take all the memory.
    std::vector<Ref> radii;
    const auto in_range = [](Index r) { return r >= 0 && r <= max_hough_extent; };
    bool valid = in_range(margin);
    for (Index i = 0; i < count; ++i) {
        radii.push_back(radius[i]);
        valid &= in_range(to_index(radii.back()));
    }
    require(valid, PyExc_ValueError, "a radius is negative or too large");

    const auto accumulator = zeros<double>(
        Shape<3>{to_index(radius.attr("size")), shape[0] + 2 * margin, shape[1] + 2 * margin});
    for (Index i = 0; i < std::min(accumulator.extent(0), count); ++i) {
        auto outline = outline_of(radii[i], margin);
        Unlocked unlocked;
        const double weight = normalize ? 1 / static_cast<double>(outline.size()) : 1;
        vote_for_centres(pixels, std::move(outline), weight, margin, accumulator[i]);
    }
    return accumulator.object();
}

constexpr const char* hough_ellipse_doc = R"(Perform an elliptical Hough transform.

Parameters
----------
img : 2-D array
    The input image, whose non-zero values represent edges.
threshold : int, optional
    The accumulator threshold.
accuracy : float, optional
    The bin size on the minor axis used in the accumulator.
min_size : int, optional
    The minimal major axis length.
max_size : int, optional
    The maximal minor axis length; half the smaller image dimension if None.

Returns
-------
result : structured array with the fields accumulator, yc, xc, a, b and orientation
    The votes, the centre, the major and minor axes and the orientation, which follows the
    convention of `vexilon.draw.ellipse_perimeter`.

Notes
-----
The accuracy must be chosen to produce a peak in the distribution of votes: a flat distribution
with low values may come from too small a bin size.
)";

Ref hough_ellipse(const Call& call) {
    const int threshold = call.integer<int>("threshold");
    const double accuracy = call.real("accuracy");
    const int min_size = call.integer<int>("min_size");
    call.ndarray_or_none("img");
    const Ref image = call.not_none("img");

    const Shape<2> shape = exact_shape(image);
    const auto pixels = edge_pixels(image, shape);
    Ref max_size = call["max_size"];
    if (max_size.is_none())
        max_size = np("round")(0.5 * static_cast<double>(std::ranges::min(shape)));
    const EllipseCriteria criteria{threshold, min_size, to_integer<int>(power(max_size, 2)),
                                   accuracy * accuracy};

    const Ref records = make_list();
    for (const auto& [votes, yc, xc, a, b, orientation] : find_ellipses(pixels, criteria)) {
        append(records, make_tuple({votes, yc, xc, a, b, orientation}));
    }
    const Ref fields = make_list({make_tuple({"accumulator", np("intp")})});
    for (const char* name : {"yc", "xc", "a", "b", "orientation"}) {
        append(fields, make_tuple({name, np("double")}));
    }
    return np("array").call({records}, {{"dtype", fields}});
}

}  // namespace

VEXILON_MODULE("vexilon.transform", _param_vote, module) {
    module.check_numpy_types();
    module.import_numpy();
    module.import_from("..draw", "circle_perimeter");
    module.def<hough_circle>("_hough_circle(img, radius, normalize=True, full_output=False)",
                             hough_circle_doc);
    module.def<hough_ellipse>(
        "_hough_ellipse(img, threshold=4, accuracy=1, min_size=4, max_size=None)",
        hough_ellipse_doc);
    module.def<hough_line>("_hough_line(img, theta)", hough_line_doc);
    module.def<probabilistic_hough_line>(
        "_probabilistic_hough_line(img, threshold, line_length, line_gap, theta)",
        probabilistic_hough_line_doc);
}

}  // namespace vexilon::transform
