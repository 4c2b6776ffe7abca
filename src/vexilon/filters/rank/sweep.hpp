// Slides a window over an image and keeps its histogram current, after Huang, Yang and Tang,
// "A fast two-dimensional median filtering algorithm" (1979).
#pragma once

#include <algorithm>
#include <cstring>
#include <limits>

#include "_shared/numeric.hpp"
#include "_shared/view.hpp"
#include "filters/rank/footprint.hpp"
#include "filters/rank/histogram.hpp"
#include "filters/rank/kernel.hpp"

namespace vexilon::filters::rank {

/// Whether every pixel that the mask admits has a bin.
template <class Pixel>
bool fits_bins(View<const Pixel, 2> image, View<const char, 2> mask, Index max_bin) {
    if (max_bin >= std::numeric_limits<Pixel>::max()) return true;
    Pixel highest = 0;
    for (Index i = 0; i < image.size(); ++i) {
        highest = std::max<Pixel>(highest, image.data()[i] * (mask.data()[i] != 0));
    }
    return highest <= max_bin;
}

inline bool is_in_mask(View<const char, 2> mask, Index r, Index c) {
    return mask.contains(r, c) && mask(r, c) != 0;
}

/// One pass over an image that is not empty, fits its bins and shares no memory with `out`.
template <class Out, class Pixel>
struct Sweep {
    Kernel<Out, Pixel>* kernel;
    View<const Pixel, 2> image;
    View<const char, 2> mask;
    View<Out, 3> out;
    double p0, p1;
    Index s0, s1, max_bin;
    Footprint footprint;
    Histogram histogram{max_bin, std::numeric_limits<Pixel>::max()};
    bool admits_all = std::memchr(mask.data(), 0, mask.size()) == nullptr;

    /// Rows alternate in direction, so that every move is a single step.
    VEXILON_HOT void run() noexcept {
        histogram.update([&](auto add, auto /*remove*/) { visit(footprint.whole, {0, 0}, add); });
        Index c = 0;
        for (Index r = 0; r < image.extent(0); ++r) {
            if (r > 0) move({r - 1, c}, {r, c}, footprint.bottom_edge, footprint.top_edge);
            call_kernel(r, c);

            const Index step = r % 2 == 0 ? 1 : -1;
            const Offsets& leading = step > 0 ? footprint.right_edge : footprint.left_edge;
            const Offsets& trailing = step > 0 ? footprint.left_edge : footprint.right_edge;
            for (Index moves = image.extent(1) - 1; moves > 0; --moves, c += step) {
                move({r, c}, {r, c + step}, leading, trailing);
                call_kernel(r, c + step);
            }
        }
    }

private:
    struct Position {
        Index r, c;
    };

    /// Passes on the levels of the admitted pixels at `offsets` from a position.
    void visit(const Offsets& offsets, Position at, auto take) const {
        const auto [r, c] = at;
        const Pixel* pixel = &image(r, c);
        if (!footprint.fits(r, c)) {
            for (const Offset& offset : offsets) {
                if (is_in_mask(mask, r + offset.row, c + offset.col)) take(pixel[offset.flat]);
            }
        } else if (admits_all) {
            for (const Offset& offset : offsets) take(pixel[offset.flat]);
        } else {
            const char* admitted = &mask(r, c);
            for (const Offset& offset : offsets) {
                if (admitted[offset.flat] != 0) take(pixel[offset.flat]);
            }
        }
    }

    void move(Position from, Position to, const Offsets& leading, const Offsets& trailing) {
        histogram.update([&](auto add, auto remove) {
            visit(leading, to, add);
            visit(trailing, from, remove);
        });
    }

    void call_kernel(Index r, Index c) const {
        const Index bin_count = max_bin + 1;
        kernel(out[r][c].data(), out.extent(2), histogram.counts(),
               static_cast<double>(histogram.population()), image(r, c), bin_count, bin_count / 2,
               p0, p1, s0, s1);
    }
};

}  // namespace vexilon::filters::rank
