#include "restoration/total_variation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "_shared/grid.hpp"
#include "_shared/numeric.hpp"
#include "restoration/box.hpp"

namespace vexilon::restoration {
namespace {

/// Stores a bordered image by its anti-diagonals.
///
/// In a Gauss-Seidel sweep a pixel needs the new values above it and to its left, and the old ones
/// below it and to its right. Those lie on the neighbouring diagonals, so a sweep by diagonals
/// gives what one by rows does, and the pixels of a diagonal can be done at once.
struct Diagonals {
    Index rows, cols;            // without the border
    std::vector<Index> origins;  // where row 0 of each diagonal would be

    Diagonals(Index rows, Index cols) : rows(rows), cols(cols), origins(rows + cols + 3) {
        Index stored = 0;
        for (Index k = 0; k < std::ssize(origins); ++k) {
            const Index top = std::max<Index>(0, k - cols - 1), bottom = std::min(k, rows + 1);
            origins[k] = stored - top;
            stored += bottom - top + 1;
        }
    }

    Index size() const { return (rows + 2) * (cols + 2); }
    Index operator()(Index r, Index c) const { return origins[r + c] + r; }
};

/// The state of one channel, by diagonals.
struct Channel {
    Grid<double, 1> image, u;
    Grid<double, 1> dx, dy;  // the split variables: the shrunk differences of `u`
    Grid<double, 1> bx, by;  // the Bregman variables: what shrinking has taken off so far
    Grid<double, 1> change;  // of `u`, in the last sweep

    explicit Channel(Shape<1> shape)
        : image(shape), u(shape), dx(shape), dy(shape), bx(shape), by(shape), change(shape) {}
};

template <bool Isotropic>
std::pair<double, double> shrink(double x, double y, double lam) {
    if constexpr (Isotropic) {
        const double s = std::sqrt(x * x + y * y);
        return {s * lam * x / (s * lam + 1), s * lam * y / (s * lam + 1)};
    } else {
        const auto threshold = [limit = 1 / lam](double s) {
            return s > limit ? s - limit : s < -limit ? s + limit : 0;
        };
        return {threshold(x), threshold(y)};
    }
}

template <bool Isotropic>
VEXILON_HOT void sweep(const Diagonals& layout, const Channel& channel, double weight) noexcept {
    const auto& [image, u, dx, dy, bx, by, change] = channel;
    const double lam = weight + weight, norm = weight + 4 * lam;
    for (Index k = 2; k <= layout.rows + layout.cols; ++k) {
        const Index before = layout.origins[k - 1], origin = layout.origins[k];
        const Index after = layout.origins[k + 1], end = std::min(k, layout.rows + 1);
#pragma GCC ivdep
        for (Index r = std::max<Index>(1, k - layout.cols); r < end; ++r) {
            const Index at = origin + r;
            const Index left = before + r, up = left - 1, right = after + r, down = right + 1;
            const double uprev = u[at], ux = u[right] - uprev, uy = u[down] - uprev;
            const double sum = u[down] + u[up] + u[right] + u[left] + dx[left] - dx[at] + dy[up] -
                               dy[at] - bx[left] + bx[at] - by[up] + by[at];
            const double unew = (lam * sum + weight * image[at]) / norm;
            const double bxx = bx[at], byy = by[at];
            const auto [dxx, dyy] = shrink<Isotropic>(ux + bxx, uy + byy, lam);

            u[at] = unew;
            change[at] = unew - uprev;
            dx[at] = dxx;
            dy[at] = dyy;
            bx[at] = bxx + (ux - dxx);
            by[at] = byy + (uy - dyy);
        }
    }
}

/// Row by row, since the order of the sum can decide whether another sweep follows.
double root_mean_square_change(const Diagonals& layout, const std::vector<Channel>& channels) {
    double sum = 0;
    for (const Channel& channel : channels) {
        for_each_position<2>({1, 1}, {layout.rows + 1, layout.cols + 1}, [&](const Shape<2>& at) {
            const double change = channel.change[layout(at[0], at[1])];
            sum += change * change;
        });
    }
    return std::sqrt(sum / static_cast<double>(layout.rows * layout.cols * std::ssize(channels)));
}

}  // namespace

void minimise_total_variation(View<const double, 3> image, const BregmanOptions& options,
                              View<double, 3> u) {
    if (image.empty()) return;
    const Diagonals layout(image.extent(0), image.extent(1));
    std::vector<Channel> channels;
    channels.reserve(image.extent(2));
    for (Index k = 0; k < image.extent(2); ++k) channels.emplace_back(Shape<1>{layout.size()});
    for_each_position<3>({}, image.shape(), [&](const Shape<3>& at) {
        channels[at[2]].image[layout(at[0] + 1, at[1] + 1)] = image(at[0], at[1], at[2]);
    });
    for_each_position<3>({}, u.shape(), [&](const Shape<3>& at) {
        channels[at[2]].u[layout(at[0], at[1])] = u(at[0], at[1], at[2]);
    });

    double rmse = std::numeric_limits<double>::max();
    for (int i = 0; i < options.max_iter && rmse > options.eps; ++i) {
        for (const Channel& channel : channels) {
            (options.isotropic ? sweep<true> : sweep<false>)(layout, channel, options.weight);
        }
        rmse = root_mean_square_change(layout, channels);
    }

    for_each_position<3>({}, u.shape(), [&](const Shape<3>& at) {
        u(at[0], at[1], at[2]) = channels[at[2]].u[layout(at[0], at[1])];
    });
}

}  // namespace vexilon::restoration
