// After Perreault and Hébert, "Median filtering in constant time" (2007).
//
// A step to the right gains three runs of pixels on the octagon's border and loses the three
// opposite ones. For each column, the difference that a pair of parallel runs makes is kept as a
// histogram, which passes to the next row by the pixels at the runs' ends. Whatever enters at the
// image's border is counted afresh, clipped to the image, so no work is done outside it.
#include "filters/octagon_median.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <new>

#include "_shared/grid.hpp"
#include "_shared/numeric.hpp"

namespace vexilon::filters {
namespace {

/// The offsets with |dy| and |dx| up to `radius`, and |dy| + |dx| up to radius + half_side.
struct Octagon {
    explicit Octagon(Index inscribed_radius) {
        const auto side =
            static_cast<Index>(2.0 * static_cast<double>(inscribed_radius) / 2.414213);
        half_side = std::max<Index>(side / 2, 1);
        radius = std::max(inscribed_radius, half_side + 1);
    }

    /// How far the column at `dx` from the centre reaches up and down.
    Index reach(Index dx) const { return std::min(radius, radius + half_side - dx); }

    Index radius, half_side;
};

/// The largest radius whose window has fewer than 65536 pixels.
constexpr Index max_16_bit_radius = 140;

/// The pixels that take part.
struct Source {
    StridedView<const std::uint8_t, 2> data, mask;

    Index rows() const { return data.extent(0); }
    Index columns() const { return data.extent(1); }

    void visit(Index y, Index x, auto&& take) const {
        if (mask(y, x) != 0) take(data(y, x));
    }

    /// The line of `length` pixels down from (y, x) that moves `slope` columns with each row.
    void visit_line(Index y, Index x, Index slope, Index length, auto&& take) const {
        const Index end = std::min(length, rows() - y);
        Index k = std::max<Index>(-y, 0);
        if (slope != 0) k = std::max(k, slope > 0 ? -x : x - (columns() - 1));
        for (; k < end && data.contains(y + k, x + slope * k); ++k) {
            visit(y + k, x + slope * k, take);
        }
    }
};

/// A level is split into a coarse bin and a fine bin within it, each one of this many.
constexpr int bin_count = 16;

/// Each entry counts its own bin and all before it. Counting a pixel is then one vector addition,
/// and finding a rank one vector comparison (GCC vectorises these loops only if it leaves them
/// rolled). Counts wrap, so they also serve as differences.
template <class Count>
struct alignas(32) CumulativeBins {
    template <int Sign>
    void add(const CumulativeBins& __restrict other) {
#pragma GCC unroll 1
        for (int i = 0; i < bin_count; ++i) {
            counts[i] = Sign > 0 ? counts[i] + other.counts[i] : counts[i] - other.counts[i];
        }
    }

    template <int Sign>
    void count(std::size_t bin) {
        static constexpr auto steps = [] {
            std::array<CumulativeBins, bin_count> table{};
            for (int i = 0; i < bin_count; ++i) {
                std::fill(table[i].counts.begin() + i, table[i].counts.end(), 1);
            }
            return table;
        }();
        add<Sign>(steps[bin]);
    }

    /// The bin of the value with a zero-based rank below the total.
    int find(Count rank) const {
        Count bin = 0;
#pragma GCC unroll 1
        for (int i = 0; i < bin_count; ++i) bin += counts[i] <= rank ? 1 : 0;
        return static_cast<int>(bin);
    }

    Count before(int bin) const { return bin > 0 ? counts[bin - 1] : 0; }
    Count total() const { return counts.back(); }

    std::array<Count, bin_count> counts;
};

template <class Count>
struct CoarseFineHistogram {
    template <int Sign>
    void count(std::size_t level) {
        coarse.template count<Sign>(level / bin_count);
        fine[level / bin_count].template count<Sign>(level % bin_count);
    }

    CumulativeBins<Count> coarse;
    std::array<CumulativeBins<Count>, bin_count> fine;
};

/// Two parallel runs, by their top pixels as seen from the centre that a step arrives at.
struct RunPair {
    struct Top {
        Index y, x;
    };

    Index slope, length;
    Top gained, lost;
};

/// For each column of the current row, the histogram of a pair's gained run less its lost one.
///
/// A histogram stays in its slot of a ring while it follows its runs along their slope. Like bins
/// of all slots lie together, as that is how they are read.
template <class Count>
class RunHistograms {
public:
    RunHistograms(const RunPair& runs, Index columns)
        : runs_(runs),
          ring_length_(static_cast<Index>(std::bit_ceil(static_cast<std::size_t>(columns)))),
          // The spare slots keep the planes from sharing cache sets.
          planes_(
              Grid<CumulativeBins<Count>, 2>::uninitialised({1 + bin_count, ring_length_ + 2})) {}

    const CumulativeBins<Count>& coarse(Index column) const { return planes_(0, slot(column)); }
    const CumulativeBins<Count>& fine(Index column, int bin) const {
        return planes_(1 + bin, slot(column));
    }

    /// Rows must come in order, from 0.
    void move_to(const Source& source, Index row) {
        origin_ = -runs_.slope * row;
        if (row == 0) {
            for (Index column = 0; column < source.columns(); ++column) start(source, row, column);
            return;
        }
        shift<-1>(source, row, runs_.gained, -1);
        shift<+1>(source, row, runs_.gained, runs_.length - 1);
        shift<+1>(source, row, runs_.lost, -1);
        shift<-1>(source, row, runs_.lost, runs_.length - 1);
        if (runs_.slope != 0) start(source, row, runs_.slope > 0 ? 0 : source.columns() - 1);
    }

private:
    Index slot(Index column) const { return (origin_ + column) & (ring_length_ - 1); }

    template <int Sign>
    auto counter(Index column) {
        return [coarse = &planes_(0, slot(column)), step = planes_.extent(1)](std::size_t level) {
            coarse->template count<Sign>(level / bin_count);
            coarse[(1 + level / bin_count) * step].template count<Sign>(level % bin_count);
        };
    }

    void start(const Source& source, Index row, Index column) {
        for (Index plane = 0; plane < planes_.extent(0); ++plane) planes_(plane, slot(column)) = {};
        const auto& [slope, length, gained, lost] = runs_;
        source.visit_line(row + gained.y, column + gained.x, slope, length, counter<+1>(column));
        source.visit_line(row + lost.y, column + lost.x, slope, length, counter<-1>(column));
    }

    /// Counts, in every column, the pixel that is `k` down a run from its top. Compiled apart from
    /// the sweep, and given a copy of `source`, it keeps its state in registers.
    template <int Sign>
    VEXILON_HOT void shift(const Source source, Index row, RunPair::Top top, Index k) noexcept {
        const Index y = row + top.y + k, dx = top.x + runs_.slope * k;
        if (y < 0 || y >= source.rows()) return;
        const Index end = source.columns() - std::max<Index>(dx, 0);
        for (Index column = std::max<Index>(-dx, 0); column < end; ++column) {
            source.visit(y, column + dx, counter<Sign>(column));
        }
    }

    RunPair runs_;
    Index ring_length_;
    Index origin_ = 0;
    Grid<CumulativeBins<Count>, 2> planes_;  // the coarse bins, then the fine ones of each
};

template <class Count>
class MedianScratch {
public:
    MedianScratch(const Source& source, const Octagon& octagon)
        : MedianScratch(source, octagon, octagon.radius, octagon.half_side) {}

    VEXILON_HOT void sweep(Index percent, StridedView<std::uint8_t, 2> output) noexcept {
        for (Index row = 0; row < source_.rows(); ++row) {
            move_to(row);
            for (Index column = 0; column < source_.columns(); ++column) {
                for (const auto& runs : run_histograms_) {
                    accumulator_.coarse.template add<+1>(runs.coarse(column));
                }
                output(row, column) = pick(column, percent);
            }
        }
    }

private:
    MedianScratch(const Source& source, const Octagon& octagon, Index r, Index h)
        : source_(source),
          octagon_(octagon),
          run_histograms_{{
              // Top right less bottom left, right less left, bottom right less top left.
              {{+1, r - h, {-r, h}, {h + 1, -r}}, source.columns()},
              {{0, 2 * h + 1, {-h, r}, {-h, -r - 1}}, source.columns()},
              {{-1, r - h, {h + 1, r - 1}, {-r, -h - 1}}, source.columns()},
          }} {}

    /// Places the window just left of a row.
    void move_to(Index row) {
        const auto add = [&](std::size_t level) { margin_.template count<+1>(level); };
        const auto remove = [&](std::size_t level) { margin_.template count<-1>(level); };
        for (Index x = 0; x < std::min(octagon_.radius, source_.columns()); ++x) {
            const Index reach = octagon_.reach(x + 1);
            if (row == 0) {
                source_.visit_line(0, x, 0, reach + 1, add);
            } else {
                if (row + reach < source_.rows()) source_.visit(row + reach, x, add);
                if (row > reach) source_.visit(row - reach - 1, x, remove);
            }
        }
        accumulator_ = margin_;
        last_update_column_.fill(-1);
        for (auto& runs : run_histograms_) runs.move_to(source_, row);
    }

    std::uint8_t pick(Index column, Index percent) {
        const auto count = static_cast<Index>(accumulator_.coarse.total());
        if (count == 0) return 0;
        const auto rank = static_cast<Count>(std::max<Index>((count * percent + 50) / 100 - 1, 0));
        const int bin = accumulator_.coarse.find(rank);

        // Fine counts catch up only when they are needed.
        CumulativeBins<Count>& fine = accumulator_.fine[bin];
        for (Index step = last_update_column_[bin] + 1; step <= column; ++step) {
            for (const auto& runs : run_histograms_) fine.template add<+1>(runs.fine(step, bin));
        }
        last_update_column_[bin] = column;
        return static_cast<std::uint8_t>(bin * bin_count +
                                         fine.find(rank - accumulator_.coarse.before(bin)));
    }

    CoarseFineHistogram<Count> margin_{};       // of the window in column -1
    CoarseFineHistogram<Count> accumulator_{};  // of the current window
    std::array<Index, bin_count> last_update_column_{};
    Source source_;
    Octagon octagon_;
    std::array<RunHistograms<Count>, 3> run_histograms_;
};

}  // namespace

int c_median_filter(Index rows, Index columns, Index row_stride, Index column_stride, Index radius,
                    Index percent, const std::uint8_t* data, const std::uint8_t* mask,
                    std::uint8_t* output) {
    const Shape<2> shape{rows, columns}, strides{row_stride, column_stride};
    const Source source{{data, shape, strides}, {mask, shape, strides}};
    const Octagon octagon(std::min(radius, rows + columns));  // which already covers the image
    const auto sweep = [&]<class Count>(Count) {
        MedianScratch<Count>(source, octagon).sweep(percent, {output, shape, strides});
    };

    try {
        if (octagon.radius <= max_16_bit_radius) {
            sweep(std::uint16_t{});
        } else if (rows * columns <= std::numeric_limits<std::uint32_t>::max()) {
            sweep(std::uint32_t{});
        } else {
            sweep(std::uint64_t{});
        }
    } catch (const std::bad_alloc&) {
        return 1;
    }
    return 0;
}

}  // namespace vexilon::filters
