#include "segmentation/slic.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

#include "_shared/grid.hpp"
#include "_shared/numeric.hpp"

namespace vexilon::segmentation {
namespace {

constexpr double square(double x) { return x * x; }

struct Range {
    Index begin, end;
};

/// A NaN coordinate gives an empty range.
Range window(double centre, Index step, Index extent) {
    const auto clamp = [&](double bound) {
        return std::clamp(saturate<Index>(bound), Index{0}, extent);
    };
    const double reach = 2 * static_cast<double>(step);
    const Index begin = clamp(centre - reach);
    return {begin, std::max(begin, clamp(centre + reach + 1))};
}

class Clustering {
public:
    Clustering(View<const double, 4> image, View<double, 2> centres, const SlicOptions& options,
               View<Index, 3> labels)
        : options_(options),
          centres_(centres),
          labels_(labels),
          planes_(Grid<double, 2>::uninitialised(
              {centres.extent(1) - position_features, labels.size()})),
          distances_(Grid<double, 1>::uninitialised({labels.size()})),
          members_(centres.extent(0)),
          max_dist_color_(centres.extent(0), 1),
          dx_squared_(labels.extent(2)),
          colour_(labels.extent(2)) {
        // One plane for each channel lets the loops run along the columns.
        for (Index voxel = 0; voxel < labels.size(); ++voxel) {
            for (Index c = 0; c < channels(); ++c)
                planes_(c, voxel) = image.data()[voxel * image.extent(3) + c];
        }
    }

    /// False if later passes can change nothing.
    bool pass() {
        constexpr double unreached = std::numeric_limits<double>::max();
        std::ranges::fill(distances_, unreached);
        for (Index k = 0; k < centres_.extent(0); ++k) claim_voxels(k);
        if (std::ranges::all_of(distances_, [](double d) { return d == unreached; })) return false;

        const std::vector<double> before(centres_.begin(), centres_.end());
        move_centres();
        const bool rescaled = options_.slic_zero && raise_colour_scales();
        return rescaled ||
               std::memcmp(before.data(), centres_.data(), before.size() * sizeof(double)) != 0;
    }

private:
    Index channels() const { return planes_.extent(0); }

    VEXILON_HOT void claim_voxels(Index k) noexcept {
        const double* centre = centres_[k].data();
        const auto range = [&](int axis) {
            return window(centre[axis], options_.grid_steps[axis], labels_.extent(axis));
        };
        const auto offset_squared = [&](int axis, Index i) {
            return square((centre[axis] - static_cast<double>(i)) * options_.spacing[axis]);
        };
        const Range zs = range(0), ys = range(1), xs = range(2);
        for (Index x = xs.begin; x < xs.end; ++x) dx_squared_[x - xs.begin] = offset_squared(2, x);

        for (Index z = zs.begin; z < zs.end; ++z) {
            for (Index y = ys.begin; y < ys.end; ++y) {
                const Index first = (z * labels_.extent(1) + y) * labels_.extent(2) + xs.begin;
                measure_colour(k, first, xs.end - xs.begin);
                claim_run(k, first, xs.end - xs.begin, offset_squared(0, z) + offset_squared(1, y));
            }
        }
    }

    /// Leaves the colour distances of a run of voxels from centre k in colour_.
    void measure_colour(Index k, Index first, Index count) {
        double* __restrict sums = colour_.data();
        for (Index c = 0; c < channels(); ++c) {
            const double* values = &planes_(c, first);
            const double mean = centres_(k, position_features + c);
            for (Index i = 0; i < count; ++i)
                sums[i] = (c > 0 ? sums[i] : 0) + square(values[i] - mean);
        }
    }

    void claim_run(Index k, Index first, Index count, double dzy_squared) {
        double* __restrict distances = distances_.data() + first;
        Index* __restrict labels = labels_.data() + first;
        const double *dx_squared = dx_squared_.data(), *colour = colour_.data();
        const double weight = options_.spatial_weight, scale = max_dist_color_[k];
        for (Index i = 0; i < count; ++i) {
            const double distance = (dzy_squared + dx_squared[i]) * weight +
                                    (scale != 1 ? colour[i] / scale : colour[i]);
            const Index nearer = distance < distances[i] ? -1 : 0;
            labels[i] ^= (labels[i] ^ k) & nearer;
            distances[i] = std::min(distances[i], distance);
        }
    }

    /// Calls `visit(k, position, first, count)` for each run of one label along a row, in order.
    template <class Visit>
    void for_each_run(Visit visit) const {
        const auto [depth, height, width] = labels_.shape();
        for (Index line = 0; line < depth * height; ++line) {
            const Index* labels = labels_.data() + line * width;
            for (Index x = 0, end = 0; x < width; x = end) {
                while (end < width && labels[end] == labels[x]) ++end;
                visit(labels[x], Shape<3>{line / height, line % height, x}, line * width + x,
                      end - x);
            }
        }
    }

    void move_centres() {
        std::ranges::fill(centres_, 0);
        std::ranges::fill(members_, 0);
        for_each_run([&](Index k, const Shape<3>& position, Index first, Index count) {
            // Sums of coordinates are exact, so they can be formed a run at a time.
            members_[k] += count;
            centres_(k, 0) += static_cast<double>(count * position[0]);
            centres_(k, 1) += static_cast<double>(count * position[1]);
            centres_(k, 2) += static_cast<double>(count * position[2] + count * (count - 1) / 2);
            for (Index c = 0; c < channels(); ++c) {
                double& sum = centres_(k, position_features + c);
                sum = std::accumulate(&planes_(c, first), &planes_(c, first) + count, sum);
            }
        });
        for (Index k = 0; k < centres_.extent(0); ++k) {
            for (double& feature : centres_[k]) feature /= static_cast<double>(members_[k]);
        }
    }

    bool raise_colour_scales() {
        const std::vector<double> before = max_dist_color_;
        for_each_run([&](Index k, const Shape<3>&, Index first, Index count) {
            measure_colour(k, first, count);
            double greatest = max_dist_color_[k];
            for (Index i = 0; i < count; ++i) greatest = std::max(greatest, colour_[i]);
            max_dist_color_[k] = greatest;
        });
        return max_dist_color_ != before;
    }

    SlicOptions options_;
    View<double, 2> centres_;
    View<Index, 3> labels_;
    Grid<double, 2> planes_;
    Grid<double, 1> distances_;  // of each voxel from its nearest centre so far
    std::vector<Index> members_;
    std::vector<double> max_dist_color_;
    std::vector<double> dx_squared_, colour_;  // along the run at hand
};

}  // namespace

void cluster(View<const double, 4> image, View<double, 2> centres, const SlicOptions& options,
             View<Index, 3> labels) {
    if (labels.empty()) return;
    Clustering clustering(image, centres, options, labels);
    for (Index passes = 0; passes < options.max_passes; ++passes) {
        if (!clustering.pass()) break;
    }
}

}  // namespace vexilon::segmentation
