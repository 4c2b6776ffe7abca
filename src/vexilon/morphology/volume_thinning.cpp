#include "morphology/volume_thinning.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <span>
#include <vector>

#include "morphology/simple_point.hpp"

namespace vexilon::morphology {
namespace {

/// One bit for each voxel, in scan order, with a spare word at either end.
class VoxelSet {
public:
    explicit VoxelSet(Index voxels, std::uint64_t fill = 0) : words_(voxels / 64 + 4, fill) {}

    /// The bits of the 64 voxels from `first` on.
    std::uint64_t window(Index first) const {
        const auto [word, shift] = locate(first);
        return words_[word] >> shift | words_[word + 1] << 1 << (63 - shift);
    }

    /// The same, for a `first` that is a multiple of 64.
    std::uint64_t word(Index first) const { return words_[locate(first).word]; }

    /// Adds the voxels `first` + k for each set bit k.
    void add(Index first, std::uint64_t bits) {
        const auto [word, shift] = locate(first);
        words_[word] |= bits << shift;
        words_[word + 1] |= bits >> 1 >> (63 - shift);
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

    std::vector<std::uint64_t> words_;
};

class Thinner {
public:
    explicit Thinner(View<std::uint8_t, 3> volume)
        : voxels_(volume.flat()),
          foreground_(volume.size()),
          deletable_(volume.size()),
          unsettled_(volume.size(), ~std::uint64_t{0}) {
        const auto [planes, rows, cols] = volume.shape();
        for (Index k = 0; k < 9; ++k) runs_[k] = ((k / 3 - 1) * rows + k % 3 - 1) * cols - 1;

        for (Index first = 0; first < voxels_.size(); first += 64) {
            std::uint64_t bits = 0;
            for (Index k = std::min<Index>(64, voxels_.size() - first); k-- > 0;) {
                bits = bits << 1 | std::uint64_t{voxels_[first + k] == 1};
            }
            foreground_.add(first, bits);
        }
        for (Index plane = 1; plane < planes - 1; ++plane) {
            for (Index row = 1; row < rows - 1; ++row) {
                allow((plane * rows + row) * cols + 1, cols - 2);
            }
        }
    }

    /// Deletes what it can of the voxels that have background at `offset`. True if there was any.
    bool peel(Index offset) {
        find_simple_point_candidates(offset);
        bool changed = false;
        for (const Index voxel : candidates_) {
            // Earlier deletions may have made the voxel a link, or the last of its object.
            const Neighbourhood neighbours = get_neighborhood(voxel);
            if (neighbours == 0 || !is_simple_point(neighbours)) continue;
            erase(voxel);
            changed = true;
        }
        return changed;
    }

private:
    void allow(Index first, Index count) {
        for (; count > 0; first += 64, count -= 64) {
            const std::uint64_t within = ~std::uint64_t{0} >> std::max<Index>(64 - count, 0);
            deletable_.add(first, foreground_.window(first) & within);
        }
    }

    void find_simple_point_candidates(Index offset) {
        candidates_.clear();
        for (Index first = 0; first < voxels_.size(); first += 64) {
            std::uint64_t bits = deletable_.word(first) & unsettled_.word(first);
            if (bits == 0) continue;
            for (bits &= ~foreground_.window(first + offset); bits != 0; bits &= bits - 1) {
                const Index voxel = first + std::countr_zero(bits);
                if (voxels_[voxel + offset] != 0) continue;
                if (is_dispensable(voxel)) {
                    candidates_.push_back(voxel);
                } else {
                    unsettled_.remove(voxel);
                }
            }
        }
    }

    Neighbourhood get_neighborhood(Index voxel) const {
        Neighbourhood neighbours = 0;
        for (int k = 0; k < 9; ++k)
            neighbours |= (foreground_.window(voxel + runs_[k]) & 7) << 3 * k;
        return neighbours & ~centre_voxel;
    }

    bool is_dispensable(Index voxel) const {
        const Neighbourhood neighbours = get_neighborhood(voxel);
        if (std::has_single_bit(neighbours) && block_sum(voxel) == 2) return false;  // a line's end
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

    void erase(Index voxel) {
        voxels_[voxel] = 0;
        foreground_.remove(voxel);
        deletable_.remove(voxel);
        for (const Index run : runs_) unsettled_.add(voxel + run, 7);
    }

    View<std::uint8_t, 1> voxels_;
    VoxelSet foreground_;
    VoxelSet deletable_;  // the foreground off the outermost layer
    /// A voxel found indispensable stays so, in every direction, until a neighbour goes.
    VoxelSet unsettled_;
    std::array<Index, 9> runs_{};  // from a voxel to the starts of the nine rows of its block
    std::vector<Index> candidates_;
};

}  // namespace

void thin_volume(View<std::uint8_t, 3> volume) {
    if (std::ranges::min(volume.shape()) < 3) return;
    const auto [planes, rows, cols] = volume.shape();
    const std::array<Index, 6> all_borders{-cols, cols, 1, -1, rows * cols, -rows * cols};
    const auto borders = std::span(all_borders).first(planes == 3 ? 4 : 6);

    Thinner thinner(volume);
    for (bool changed = true; changed;) {
        changed = false;
        for (const Index offset : borders) changed |= thinner.peel(offset);
    }
}

}  // namespace vexilon::morphology
