// The priority queue of the watershed.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "_shared/view.hpp"

namespace vexilon::morphology {

inline constexpr std::uint64_t nan_key = ~std::uint64_t{0};

/// An integer that compares as the height does, only faster.
inline std::uint64_t key_of(double height) {
    if (std::isnan(height)) return nan_key;
    const auto bits = std::bit_cast<std::uint64_t>(height + 0.0);  // which makes -0 positive
    return height < 0 ? ~bits : bits | std::uint64_t{1} << 63;
}

struct FloodEntry {
    std::uint64_t key;
    std::uint64_t age;  // 0 for markers, then rising with every push
    Index index;
    std::int32_t source;  // the marker that the flood came from
    std::int32_t label;   // what that marker held on entry

    /// By height, then by age. NaN comes neither before nor after anything.
    bool comes_before(const FloodEntry& other) const {
        if (other.key == nan_key) [[unlikely]]
            return false;
        return key < other.key + (age < other.age);
    }
};

/// A binary min-heap. Entries of equal markers, and NaN values, have no order of their own: the
/// exact sifting rules decide when they come out, and with that the labels on plateaus.
class FloodQueue {
public:
    bool empty() const { return entries_.empty(); }

    void push(const FloodEntry& entry) {
        std::size_t slot = entries_.size();
        entries_.emplace_back();
        while (slot > 0 && entry.comes_before(entries_[(slot - 1) / 2])) {
            entries_[slot] = entries_[(slot - 1) / 2];
            slot = (slot - 1) / 2;
        }
        entries_[slot] = entry;
    }

    FloodEntry pop() {
        const FloodEntry least = entries_.front();
        const FloodEntry last = entries_.back();
        // The last entry stays in place as a right child that never comes before itself.
        const std::size_t count = entries_.size() - 1;
        std::size_t slot = 0;
        for (std::size_t child = 1; child < count; child = 2 * slot + 1) {
            prefetch_from(4 * child + 3);
            if (entries_[child].comes_before(last)) {
                child += entries_[child + 1].comes_before(entries_[child]);
            } else if (!entries_[++child].comes_before(last)) {
                break;
            }
            entries_[slot] = entries_[child];
            slot = child;
        }
        entries_[slot] = last;
        entries_.pop_back();
        return least;
    }

private:
    /// The descent has no branches to speculate on, so it asks for the entries two levels down.
    void prefetch_from(std::size_t first) const {
        if (first + 8 > entries_.size()) return;
        for (std::size_t k = 0; k < 8; k += 2) __builtin_prefetch(&entries_[first + k]);
    }

    std::vector<FloodEntry> entries_;
};

}  // namespace vexilon::morphology
