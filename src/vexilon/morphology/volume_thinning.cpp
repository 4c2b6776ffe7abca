#include "morphology/volume_thinning.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <vector>

#include "_shared/numeric.hpp"
#include "morphology/simple_point.hpp"

namespace vexilon::morphology {
namespace {

/// Whether a voxel whose block holds no foreground off its own plane may go, for each pattern of
/// that plane: bit 0 if deleting it now keeps the topology, bit 1 if it is a candidate.
constexpr auto planar_tests = [] {
    std::array<std::uint8_t, 512> tests{};
    for (Neighbourhood pattern = 0; pattern < 512; ++pattern) {
        const Neighbourhood voxels = pattern << 9 & ~centre_voxel;
        const bool simple = is_simple_point(voxels);
        tests[pattern] = (voxels != 0 && simple) | (is_euler_neutral(voxels) && simple) << 1;
    }
    return tests;
}();

/// One bit for each voxel, in scan order, with a spare word at either end.
class VoxelSet {
public:
    explicit VoxelSet(Index voxels, std::uint64_t fill = 0) : words_(voxels / 64 + 4, fill) {}

    /// The bits of the 64 voxels from `first` on.
    std::uint64_t window(Index first) const {
        const auto [word, shift] = locate(first);
        return words_[word] >> shift | words_[word + 1] << 1 << (63 - shift);
    }

    /// The bits of the three voxels from `first` on.
    std::uint64_t triple(Index first) const {
        if constexpr (!little_endian) return window(first) & 7;
        return two_bytes(first) >> (first & 7) & 7;
    }

    /// The same, for a `first` that is a multiple of 64.
    std::uint64_t word(Index first) const { return words_[locate(first).word]; }

    /// Adds the voxels `first` + k for each set bit k.
    void add(Index first, std::uint64_t bits) {
        const auto [word, shift] = locate(first);
        words_[word] |= bits << shift;
        words_[word + 1] |= bits >> 1 >> (63 - shift);
    }

    /// Adds the three voxels from `first` on.
    void add_triple(Index first) {
        if constexpr (!little_endian) return add(first, 7);
        const std::uint16_t bytes = two_bytes(first) | 7 << (first & 7);
        std::memcpy(reinterpret_cast<char*>(words_.data()) + byte_of(first), &bytes, 2);
    }

    void remove(Index voxel) {
        const auto [word, shift] = locate(voxel);
        words_[word] &= ~(std::uint64_t{1} << shift);
    }

private:
    struct Place {
        Index word, shift;
    };
    static Place locate(Index voxel) { return {(voxel >> 6) + 1, voxel & 63}; }

    // Three voxels lie in the two bytes from that of the first, which one load reaches.
    static constexpr bool little_endian = std::endian::native == std::endian::little;
    static Index byte_of(Index voxel) { return 8 + (voxel >> 3); }
    std::uint16_t two_bytes(Index first) const {
        std::uint16_t bytes = 0;
        std::memcpy(&bytes, reinterpret_cast<const char*>(words_.data()) + byte_of(first), 2);
        return bytes;
    }

    std::vector<std::uint64_t> words_;
};

class Thinner {
public:
    explicit Thinner(View<std::uint8_t, 3> volume)
        : voxels_(volume.flat()),
          foreground_(volume.size()),
          others_(volume.size()),
          deletable_(volume.size()),
          unsettled_(volume.size(), ~std::uint64_t{0}) {
        const auto [planes, rows, cols] = volume.shape();
        for (Index k = 0; k < 9; ++k) runs_[k] = ((k / 3 - 1) * rows + k % 3 - 1) * cols - 1;

        read_voxels();
        for (Index plane = 1; plane < planes - 1; ++plane) {
            for (Index row = 1; row < rows - 1; ++row) {
                allow((plane * rows + row) * cols + 1, cols - 2);
            }
        }
        // The words that can hold deletable voxels, from the first of the second plane's second
        // row to the last of the next to last plane's next to last row.
        begin_ = (rows + 1) * cols / 64 * 64;
        end_ = ((planes - 2) * rows + rows - 1) * cols;
        candidates_.resize((end_ - begin_) / 64 + 1);
    }

    /// Peels the volume, one direction of `borders` after the other, until nothing changes. In a
    /// `flat` volume, only the middle of three planes holds foreground.
    template <bool flat>
    VEXILON_HOT void thin(std::span<const Index> borders) noexcept {
        for (bool changed = true; changed;) {
            changed = false;
            for (const Index offset : borders) changed |= peel<flat>(offset);
        }
    }

private:
    /// Fills foreground_ and others_, the one pass over every voxel.
    VEXILON_HOT void read_voxels() noexcept {
        for (Index first = 0; first < voxels_.size(); first += 64) {
            const Index count = std::min<Index>(64, voxels_.size() - first);
            std::uint64_t ones = 0, others = 0;
            for (Index k = 0; k < count; ++k) {
                ones |= std::uint64_t{voxels_[first + k] == 1} << k;
                others |= std::uint64_t{voxels_[first + k] > 1} << k;
            }
            foreground_.add(first, ones);
            others_.add(first, others);
        }
    }

    /// The voxels `first` + k for each set bit k.
    struct Word {
        Index first;
        std::uint64_t bits;
    };

    /// The rows of a block that can hold foreground, as indices of runs_.
    struct Runs {
        Index first, end;
    };
    template <bool flat>
    static constexpr Runs live_runs{flat ? 3 : 0, flat ? 6 : 9};

    /// Deletes what it can of the voxels that have background at `offset`. True if there was any.
    template <bool flat>
    bool peel(Index offset) {
        const Index words = find_simple_point_candidates<flat>(offset);
        bool changed = false;
        for (auto [first, bits] : std::span(candidates_).first(words)) {
            for (; bits != 0; bits &= bits - 1) {
                const Index voxel = first + std::countr_zero(bits);
                // Earlier deletions may have made the voxel a link, or the last of its object.
                const Neighbourhood neighbours = get_neighborhood<flat>(voxel);
                if (flat ? (planar_tests[neighbours >> 9] & 1) == 0
                         : neighbours == 0 || !is_simple_point(neighbours))
                    continue;
                erase<flat>(voxel);
                changed = true;
            }
        }
        return changed;
    }

    void allow(Index first, Index count) {
        for (; count > 0; first += 64, count -= 64) {
            const std::uint64_t within = ~std::uint64_t{0} >> std::max<Index>(64 - count, 0);
            deletable_.add(first, foreground_.window(first) & within);
        }
    }

    /// Fills candidates_ and returns the number of its words that it filled.
    template <bool flat>
    Index find_simple_point_candidates(Index offset) {
        Index words = 0;
        for (Index first = begin_; first < end_; first += 64) {
            std::uint64_t bits = deletable_.word(first) & unsettled_.word(first);
            if (bits == 0) continue;
            std::uint64_t found = 0;
            bits &= ~(foreground_.window(first + offset) | others_.window(first + offset));
            for (; bits != 0; bits &= bits - 1) {
                const Index voxel = first + std::countr_zero(bits);
                if (is_dispensable<flat>(voxel)) {
                    found |= bits & -bits;
                } else {
                    unsettled_.remove(voxel);
                }
            }
            if (found != 0) candidates_[words++] = {first, found};
        }
        return words;
    }

    template <bool flat>
    Neighbourhood get_neighborhood(Index voxel) const {
        Neighbourhood neighbours = 0;
        for (Index k = live_runs<flat>.first; k < live_runs<flat>.end; ++k)
            neighbours |= foreground_.triple(voxel + runs_[k]) << 3 * k;
        return neighbours & ~centre_voxel;
    }

    template <bool flat>
    bool is_dispensable(Index voxel) const {
        const Neighbourhood neighbours = get_neighborhood<flat>(voxel);
        if (std::has_single_bit(neighbours) && block_sum(voxel) == 2) return false;  // a line's end
        if constexpr (flat)
            return planar_tests[neighbours >> 9] >> 1 != 0;  // the middle plane's bits
        return is_euler_neutral(neighbours) && is_simple_point(neighbours);
    }

    /// Values above 1 are not foreground, but they count here.
    int block_sum(Index voxel) const {
        int sum = 0;
        for (const Index run : runs_) {
            for (Index k = 0; k < 3; ++k) sum += voxels_[voxel + run + k];
        }
        return sum;
    }

    template <bool flat>
    void erase(Index voxel) {
        voxels_[voxel] = 0;
        foreground_.remove(voxel);
        deletable_.remove(voxel);
        for (Index k = live_runs<flat>.first; k < live_runs<flat>.end; ++k)
            unsettled_.add_triple(voxel + runs_[k]);
    }

    View<std::uint8_t, 1> voxels_;
    VoxelSet foreground_;
    VoxelSet others_;     // neither foreground nor background
    VoxelSet deletable_;  // the foreground off the outermost layer
    /// A voxel found indispensable stays so, in every direction, until a neighbour goes.
    VoxelSet unsettled_;
    std::vector<Word> candidates_;  // in scan order
    std::array<Index, 9> runs_{};   // from a voxel to the starts of the nine rows of its block
    Index begin_ = 0, end_ = 0;
};

/// Whether the first and the last of three planes hold no foreground.
bool is_flat(View<const std::uint8_t, 3> volume) {
    const auto is_empty = [](View<const std::uint8_t, 2> plane) {
        return std::memchr(plane.data(), 1, plane.size()) == nullptr;
    };
    return volume.extent(0) == 3 && is_empty(volume[0]) && is_empty(volume[2]);
}

}  // namespace

void thin_volume(View<std::uint8_t, 3> volume) {
    if (std::ranges::min(volume.shape()) < 3) return;
    const auto [planes, rows, cols] = volume.shape();
    const std::array<Index, 6> all_borders{-cols, cols, 1, -1, rows * cols, -rows * cols};
    const auto borders = std::span(all_borders).first(planes == 3 ? 4 : 6);

    Thinner thinner(volume);
    if (is_flat(volume)) {
        thinner.thin<true>(borders);
    } else {
        thinner.thin<false>(borders);
    }
}

}  // namespace vexilon::morphology
