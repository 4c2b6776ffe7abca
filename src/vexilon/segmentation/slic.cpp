#include "segmentation/slic.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <span>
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

/// Each voxel's distance and channels, as the rows of one block. The loop that claims a run
/// writes its distances and labels while it reads the channels of the voxels ahead, and a load
/// waits for a pending store whose address matches its own in the lowest 12 bits. So the
/// distances start level with the labels, modulo 4 KiB, and each channel one cache line further.
class VoxelRows {
public:
    VoxelRows(Index channels, const View<Index, 3>& labels)
        : rows_(Grid<double, 2>::uninitialised(
              {channels + 2, (labels.size() / period + 1) * period + line})) {
        const auto gap = reinterpret_cast<std::uintptr_t>(labels.data()) -
                         reinterpret_cast<std::uintptr_t>(rows_.data());
        first_ = static_cast<Index>(gap % (period * sizeof(double)) / sizeof(double));
    }

    double* distances() { return &rows_(0, first_); }
    double* channel(Index c) { return &rows_(c + 1, first_); }
    const double* channel(Index c) const { return &rows_(c + 1, first_); }
    Index stride() const { return rows_.extent(1); }

private:
    static constexpr Index period = 4096 / sizeof(double), line = 64 / sizeof(double);

    Grid<double, 2> rows_;  // one row more, for the shift
    Index first_;
};

/// Whether the centres lie in the image's memory, where each move of theirs changes the image.
bool share_memory(View<const double, 4> image, View<const double, 2> centres) {
    const std::less<> below;
    return below(centres.data(), image.data() + image.size()) &&
           below(image.data(), centres.data() + centres.size());
}

class Clustering {
public:
    Clustering(View<const double, 4> image, View<double, 2> centres, const SlicOptions& options,
               View<Index, 3> labels)
        : options_(options),
          image_(image),
          centres_(centres),
          labels_(labels),
          channels_(centres.extent(1) - position_features),
          rows_(channels_, labels),
          members_(centres.extent(0)),
          max_dist_color_(centres.extent(0), 1),
          dx_squared_(labels.extent(2)),
          colour_(labels.extent(2)),
          in_image_(share_memory(image, centres)) {
        copy_channels();
    }

    /// False if later passes can change nothing.
    bool pass() {
        constexpr double unreached = std::numeric_limits<double>::max();
        const std::span distances(rows_.distances(), static_cast<std::size_t>(labels_.size()));
        std::ranges::fill(distances, unreached);
        claim_voxels();
        if (std::ranges::all_of(distances, [](double d) { return d == unreached; })) return false;

        const std::vector<double> before(centres_.begin(), centres_.end());
        if (in_image_) {
            move_centres_in_order();
            copy_channels();
        } else {
            move_centres();
        }
        const bool rescaled = options_.slic_zero && raise_colour_scales();
        return rescaled ||
               std::memcmp(before.data(), centres_.data(), before.size() * sizeof(double)) != 0;
    }

private:
    static constexpr Index any_channels = -1;

    /// One row for each channel lets the loops run along the columns.
    void copy_channels() {
        for (Index c = 0; c < channels_; ++c) {
            double* values = rows_.channel(c);
            for (Index voxel = 0; voxel < labels_.size(); ++voxel)
                values[voxel] = image_.data()[voxel * image_.extent(3) + c];
        }
    }

    /// Gives each voxel to the first of its nearest centres.
    void claim_voxels() {
        // With the number of channels known, a voxel's colour distance stays in registers.
        switch (channels_) {
        case 0:
            return claim_voxels<0>();
        case 1:
            return claim_voxels<1>();
        case 2:
            return claim_voxels<2>();
        case 3:
            return claim_voxels<3>();
        case 4:
            return claim_voxels<4>();
        default:
            return claim_voxels<any_channels>();
        }
    }

    template <Index known_channels>
    VEXILON_HOT void claim_voxels() noexcept {
        for (Index k = 0; k < centres_.extent(0); ++k) {
            const double* centre = centres_[k].data();
            const auto range = [&](int axis) {
                return window(centre[axis], options_.grid_steps[axis], labels_.extent(axis));
            };
            const auto offset_squared = [&](int axis, Index i) {
                return square((centre[axis] - static_cast<double>(i)) * options_.spacing[axis]);
            };
            const Range zs = range(0), ys = range(1), xs = range(2);
            for (Index x = xs.begin; x < xs.end; ++x)
                dx_squared_[x - xs.begin] = offset_squared(2, x);

            for (Index z = zs.begin; z < zs.end; ++z) {
                for (Index y = ys.begin; y < ys.end; ++y) {
                    const Run run{k, (z * labels_.extent(1) + y) * labels_.extent(2) + xs.begin,
                                  xs.end - xs.begin, offset_squared(0, z) + offset_squared(1, y)};
                    // Dividing by 1 changes nothing, and it is slow.
                    if (max_dist_color_[k] != 1) {
                        claim_run<known_channels, true>(run);
                    } else {
                        claim_run<known_channels, false>(run);
                    }
                }
            }
        }
    }

    /// Voxels along a row within the window of centre k.
    struct Run {
        Index k, first, count;
        double dzy_squared;
    };

    template <Index known_channels, bool scaled>
    void claim_run(const Run& run) {
        const Index channels = known_channels == any_channels ? channels_ : known_channels;
        double* __restrict distances = rows_.distances() + run.first;
        Index* __restrict labels = labels_.data() + run.first;
        const double* values = rows_.channel(0) + run.first;
        const Index stride = rows_.stride();
        const double* means = &centres_(run.k, position_features);
        const double* dx_squared = dx_squared_.data();
        const double weight = options_.spatial_weight, scale = max_dist_color_[run.k];
        for (Index i = 0; i < run.count; ++i) {
            // Squares are never -0, so adding the first to 0 would leave it as it is.
            double colour = channels > 0 ? square(values[i] - means[0]) : 0;
            for (Index c = 1; c < channels; ++c)
                colour += square(values[c * stride + i] - means[c]);
            const double distance =
                (run.dzy_squared + dx_squared[i]) * weight + (scaled ? colour / scale : colour);
            const Index nearer = distance < distances[i] ? -1 : 0;
            labels[i] ^= (labels[i] ^ run.k) & nearer;
            distances[i] = std::min(distances[i], distance);
        }
    }

    /// Leaves the colour distances of a run of voxels from centre k in colour_.
    void measure_colour(Index k, Index first, Index count) {
        double* __restrict sums = colour_.data();
        for (Index c = 0; c < channels_; ++c) {
            const double* values = rows_.channel(c) + first;
            const double mean = centres_(k, position_features + c);
            for (Index i = 0; i < count; ++i)
                sums[i] = (c > 0 ? sums[i] : 0) + square(values[i] - mean);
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
            for (Index c = 0; c < channels_; ++c) {
                double& sum = centres_(k, position_features + c);
                sum = std::accumulate(rows_.channel(c) + first, rows_.channel(c) + first + count,
                                      sum);
            }
        });
        take_means();
    }

    /// The same, voxel by voxel and straight from the image, for centres in the image's memory:
    /// each sum then reads what the sums before it wrote.
    void move_centres_in_order() {
        std::ranges::fill(centres_, 0);
        std::ranges::fill(members_, 0);
        const auto [depth, height, width] = labels_.shape();
        const double* values = image_.data();
        for (Index z = 0, voxel = 0; z < depth; ++z) {
            for (Index y = 0; y < height; ++y) {
                for (Index x = 0; x < width; ++x, ++voxel) {
                    const Index k = labels_.data()[voxel];
                    double* centre = centres_[k].data();
                    ++members_[k];
                    centre[0] += static_cast<double>(z);
                    centre[1] += static_cast<double>(y);
                    centre[2] += static_cast<double>(x);
                    for (Index c = 0; c < channels_; ++c)
                        centre[position_features + c] += values[voxel * image_.extent(3) + c];
                }
            }
        }
        take_means();
    }

    void take_means() {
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
    View<const double, 4> image_;
    View<double, 2> centres_;
    View<Index, 3> labels_;
    Index channels_;
    VoxelRows rows_;  // the distance of each voxel from its nearest centre so far, and its channels
    std::vector<Index> members_;
    std::vector<double> max_dist_color_;
    std::vector<double> dx_squared_, colour_;  // along the run at hand
    bool in_image_;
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
