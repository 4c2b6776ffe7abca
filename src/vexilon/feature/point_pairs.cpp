#include "feature/point_pairs.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "_shared/numeric.hpp"

namespace vexilon::feature {
namespace {

/// The bounding box of a keypoint and its sample points, as offsets from the keypoint.
struct Reach {
    std::int32_t top = 0, bottom = 0, left = 0, right = 0;

    void include(std::int32_t row, std::int32_t col) {
        top = std::min(top, row);
        bottom = std::max(bottom, row);
        left = std::min(left, col);
        right = std::max(right, col);
    }
};

template <class Offset>
void check_tables(View<const Index, 2> keypoints, const Pattern<Offset>& pattern) {
    if (keypoints.extent(1) < 2) throw std::invalid_argument("keypoints must have two columns");
    if (pattern.pos0.extent(1) != 2 || pattern.pos1.shape() != pattern.pos0.shape()) {
        throw std::invalid_argument("the position tables must have two columns and equal lengths");
    }
}

/// The pixel of a keypoint, once it is certain that everything within its reach can be read.
const double* locate(View<const double, 2> image, View<const Index, 1> keypoint,
                     const Reach& reach) {
    const Index r = keypoint[0], c = keypoint[1];
    if (!image.contains(r, c)) throw std::invalid_argument("a keypoint lies outside the image");
    if (!image.contains(r + reach.top, c + reach.left) ||
        !image.contains(r + reach.bottom, c + reach.right)) {
        throw std::invalid_argument("a sample point lies outside the image");
    }
    return &image(r, c);
}

/// Sample points as row and column offsets: the first points of all tests, then the second.
struct Points {
    explicit Points(Index tests) : rows(2 * tests), cols(2 * tests) {}

    std::vector<std::int32_t> rows, cols;
};

/// half_away_int for small values, in a form that vectorises.
std::int32_t round_offset(double v) { return static_cast<std::int32_t>(v + std::copysign(0.5, v)); }

/// Turns the points (x, y) and rounds them to pixels.
VEXILON_HOT Reach steer(const std::vector<double>& x, const std::vector<double>& y, double angle,
                        Points& steered) noexcept {
    const double sin_a = std::sin(angle), cos_a = std::cos(angle);
    Reach reach;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const std::int32_t row = round_offset(sin_a * x[i] + cos_a * y[i]);
        const std::int32_t col = round_offset(cos_a * x[i] - sin_a * y[i]);
        steered.rows[i] = row;
        steered.cols[i] = col;
        reach.include(row, col);
    }
    return reach;
}

VEXILON_HOT void run_tests(const double* centre, Index cols, const Points& points,
                           View<std::uint8_t, 1> bits) noexcept {
    const Index tests = bits.size();
    const std::int32_t *r = points.rows.data(), *c = points.cols.data();
    const auto sample = [&](Index i) { return centre[r[i] * cols + c[i]]; };
    for (Index j = 0; j < tests; ++j) {
        const auto holds = static_cast<std::uint8_t>(sample(j) < sample(tests + j));
        bits[j] = static_cast<std::uint8_t>((bits[j] & (holds - 1)) | holds);
    }
}

}  // namespace

void describe_upright(View<const double, 2> image, View<const Index, 2> keypoints,
                      const Pattern<std::int32_t>& pattern, View<std::uint8_t, 2> descriptors) {
    check_tables(keypoints, pattern);
    const Index count = keypoints.extent(0), tests = pattern.pos0.extent(0);
    if (!descriptors.covers({count, tests})) {
        throw std::invalid_argument("descriptors is too small for the keypoints and tests");
    }

    // All positions are read and checked first: the descriptors may share their memory.
    Points points(tests);
    Reach reach;
    for (Index i = 0; i < 2 * tests; ++i) {
        const auto point = i < tests ? pattern.pos0[i] : pattern.pos1[i - tests];
        points.rows[i] = point[0];
        points.cols[i] = point[1];
        reach.include(points.rows[i], points.cols[i]);
    }
    std::vector<const double*> centres(count);
    for (Index k = 0; k < count; ++k) centres[k] = locate(image, keypoints[k], reach);

    for (Index k = 0; k < count; ++k) {
        run_tests(centres[k], image.extent(1), points, {&descriptors(k, 0), {tests}});
    }
}

void describe_steered(View<const double, 2> image, View<const Index, 2> keypoints,
                      StridedView<const double, 1> orientations,
                      const Pattern<std::int8_t>& pattern, View<std::uint8_t, 2> descriptors) {
    if (descriptors.empty()) return;
    check_tables(keypoints, pattern);
    const auto [count, tests] = descriptors.shape();
    if (pattern.pos0.extent(0) < tests) {
        throw std::invalid_argument("the position tables are shorter than the descriptor");
    }
    if (orientations.size() < count) {
        throw std::invalid_argument("there are fewer orientations than keypoints");
    }

    std::vector<double> x(2 * tests), y(2 * tests);
    for (Index i = 0; i < 2 * tests; ++i) {
        const auto point = i < tests ? pattern.pos0[i] : pattern.pos1[i - tests];
        x[i] = point[0];
        y[i] = point[1];
    }
    Points steered(tests);
    for (Index k = 0; k < count; ++k) {
        const double angle = orientations[k];
        if (!std::isfinite(angle)) throw std::invalid_argument("orientations must be finite");
        const Reach reach = steer(x, y, angle, steered);
        run_tests(locate(image, keypoints[k], reach), image.extent(1), steered, descriptors[k]);
    }
}

}  // namespace vexilon::feature
