#include "segmentation/quickshift.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexilon::segmentation {
namespace {

class FeatureSpace {
public:
    /// The rows or columns of a window; none if `last` is below `first`.
    struct Span {
        Index first, last;
    };

    FeatureSpace(View<const double, 3> image, double kernel_size) : image_(image) {
        const auto longest = static_cast<double>(std::max(image.extent(0), image.extent(1)));
        kernel_width_ = static_cast<Index>(std::clamp(std::ceil(3 * kernel_size), -1.0, longest));
    }

    Span window(std::size_t axis, Index centre) const {
        return {std::max<Index>(centre - kernel_width_, 0),
                std::min(centre + kernel_width_, image_.extent(axis) - 1)};
    }

    static double spatial_part(Pixel a, Pixel b) {
        const Index down = a.row - b.row, across = a.col - b.col;
        return static_cast<double>(down * down + across * across);
    }

    double squared_distance(Pixel a, Pixel b) const {
        double colour = 0;
        for (Index channel = 0; channel < image_.extent(2); ++channel) {
            const double difference = image_(a.row, a.col, channel) - image_(b.row, b.col, channel);
            colour += difference * difference;
        }
        return spatial_part(a, b) + colour;
    }

private:
    View<const double, 3> image_;
    Index kernel_width_;
};

/// The first, in scan order, of the nearest denser pixels of the window.
void link_pixel(const FeatureSpace& space, View<const double, 2> densities, Pixel pixel,
                const Links& links) {
    const double density = densities(pixel.row, pixel.col);
    const auto rows = space.window(0, pixel.row), cols = space.window(1, pixel.col);
    Pixel parent = pixel;
    double closest = std::numeric_limits<double>::max();
    for (Index row = rows.first; row <= rows.last; ++row) {
        if (FeatureSpace::spatial_part(pixel, {row, pixel.col}) >= closest) continue;
        for (Index col = cols.first; col <= cols.last; ++col) {
            if (!(densities(row, col) > density)) continue;
            if (const double distance = space.squared_distance(pixel, {row, col});
                distance < closest) {
                closest = distance;
                parent = {row, col};
            }
        }
    }
    links.parents(pixel.row, pixel.col) = parent.row * densities.extent(1) + parent.col;
    links.lengths(pixel.row, pixel.col) = std::sqrt(closest);
}

}  // namespace

// Each pair is weighed once, by its earlier pixel. Both sums still grow in scan order.
void estimate_densities(View<const double, 3> image, double kernel_size,
                        View<double, 2> densities) {
    const FeatureSpace space(image, kernel_size);
    const double inv_kernel_size_sqr = -0.5 / (kernel_size * kernel_size);
    for (Index index = 0; index < densities.size(); ++index) {
        const Pixel pixel{index / densities.extent(1), index % densities.extent(1)};
        const auto rows = space.window(0, pixel.row), cols = space.window(1, pixel.col);
        double sum = densities(pixel.row, pixel.col);
        for (Index row = pixel.row; row <= rows.last; ++row) {
            for (Index col = row == pixel.row ? pixel.col : cols.first; col <= cols.last; ++col) {
                const double weight =
                    std::exp(space.squared_distance(pixel, {row, col}) * inv_kernel_size_sqr);
                sum += weight;
                densities(row, col) += weight;
            }
        }
        densities(pixel.row, pixel.col) = sum;
    }
}

void link_pixels(View<const double, 3> image, double kernel_size, View<const double, 2> densities,
                 const Links& links) {
    const FeatureSpace space(image, kernel_size);
    for (Index index = 0; index < densities.size(); ++index) {
        link_pixel(space, densities, {index / densities.extent(1), index % densities.extent(1)},
                   links);
    }
}

void label_trees(const Links& links, double max_length, View<Index, 2> labels) {
    constexpr Index unknown = -1;
    const View<Index, 1> parents = links.parents.flat(), out = labels.flat();
    Index count = 0;
    for (Index pixel = 0; pixel < out.size(); ++pixel) {
        const bool is_root = parents[pixel] == pixel || links.lengths.flat()[pixel] > max_length;
        out[pixel] = is_root ? count++ : unknown;
    }
    for (Index pixel = 0; pixel < out.size(); ++pixel) {
        Index known = pixel;
        while (out[known] == unknown) known = parents[known];
        for (Index on_path = pixel; on_path != known; on_path = parents[on_path])
            out[on_path] = out[known];
    }
}

}  // namespace vexilon::segmentation
