// The histogram of a window, with a summary that spares kernels its empty bins.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <new>
#include <optional>

#include "_shared/view.hpp"

namespace vexilon::filters::rank {

/// A set of grey levels: a bit for each level, and above those a bit for each word that is not 0.
class LevelSet {
    using Bits = std::uint64_t;

public:
    static constexpr Index capacity = 1 << 16;

    /// Calls `changes(insert, erase_if)`, two functions that take levels up to `max_level`.
    /// `erase_if(condition, level)` exists because a branch on that could not be predicted.
    /// A higher level, which an image that changes during a sweep may bring, is lost or leaves
    /// the set wrong, but inside its arrays.
    void edit(Index max_level, auto&& changes) {
        const auto run = [&](auto group_of) {
            const auto insert = [&](std::size_t level) {
                words_[level / width] |= Bits{1} << level % width;
                group_of(level) |= Bits{1} << level / width % width;
            };
            const auto erase_if = [&](bool condition, std::size_t level) {
                const Bits rest = words_[level / width] &= ~(Bits{condition} << level % width);
                group_of(level) &= ~(Bits{rest == 0} << level / width % width);
            };
            changes(insert, erase_if);
        };
        if (max_level < Index{width * few_words}) {
            edit_few(changes);
        } else if (max_level < Index{width * width}) {
            Bits only_group = groups_[0];  // in memory, each change would wait for the one before
            run([&](std::size_t) -> Bits& { return only_group; });
            groups_[0] = only_group;
        } else {
            run([&](std::size_t level) -> Bits& { return groups_[level / width / width]; });
        }
    }

    /// The members from some level on, in ascending order. It is its own iterator.
    class Ascent {
    public:
        Ascent(const LevelSet& set, std::size_t first)
            : set_(set),
              group_(first / width / width),
              word_(first / width),
              words_left_(set.groups_[group_] & (~Bits{1} << word_ % width)),
              levels_left_(set.words_[word_] & (~Bits{0} << first % width)) {
            refill();
        }

        Ascent begin() const { return *this; }
        std::default_sentinel_t end() const { return {}; }
        bool operator==(std::default_sentinel_t) const { return levels_left_ == 0; }
        Index operator*() const { return static_cast<Index>(lowest(word_, levels_left_)); }

        Ascent& operator++() {
            levels_left_ &= levels_left_ - 1;
            refill();
            return *this;
        }

    private:
        void refill() {
            if (levels_left_ != 0) [[likely]]
                return;
            while (words_left_ == 0) {
                if (++group_ == set_.groups_.size()) return;
                words_left_ = set_.groups_[group_];
            }
            word_ = lowest(group_, words_left_);
            words_left_ &= words_left_ - 1;
            levels_left_ = set_.words_[word_];
        }

        const LevelSet& set_;
        std::size_t group_, word_;
        Bits words_left_, levels_left_;
    };

    // The levels given to these three lie from 0 to capacity - 1.

    Ascent from(Index first) const { return {*this, static_cast<std::size_t>(first)}; }

    std::optional<Index> at_or_above(Index level) const {
        const Ascent ascent = from(level);
        return ascent != ascent.end() ? std::optional(*ascent) : std::nullopt;
    }

    std::optional<Index> at_or_below(std::size_t level) const {
        std::size_t word = level / width;
        Bits levels = words_[word] & ((Bits{2} << level % width) - 1);
        if (levels == 0) {
            std::size_t group = word / width;
            Bits words = groups_[group] & ((Bits{1} << word % width) - 1);
            while (words == 0) {
                if (group == 0) return std::nullopt;
                words = groups_[--group];
            }
            word = highest(group, words);
            levels = words_[word];
            if (levels == 0) return std::nullopt;  // a word's bit that a higher level set
        }
        return highest(word, levels);
    }

private:
    static constexpr std::size_t width = 64;
    static constexpr std::size_t few_words = 4;

    /// For levels below 256, whose words fit in one vector. In memory, a change would wait for
    /// the one before it to the same word, and among four words most changes meet one.
    void edit_few(auto&& changes) {
        using Lanes [[gnu::vector_size(few_words * sizeof(Bits))]] = Bits;
        const Lanes lanes{0, 1, 2, 3};
        Lanes words{words_[0], words_[1], words_[2], words_[3]};
        // No lambda returns a vector: without AVX, that would pass it in another way.
        const auto insert = [&](std::size_t level) {
            words |= static_cast<Lanes>(lanes == level / width) & (Bits{1} << level % width);
        };
        const auto erase_if = [&](bool condition, std::size_t level) {
            words &=
                ~(static_cast<Lanes>(lanes == level / width) & (Bits{condition} << level % width));
        };
        changes(insert, erase_if);

        Bits occupied_words = 0;
        for (std::size_t word = 0; word < few_words; ++word) {
            words_[word] = words[word];
            occupied_words |= Bits{words[word] != 0} << word;
        }
        groups_[0] = occupied_words;
    }

    /// The position of the lowest or highest set bit of the element `index` of a bitmap.
    static std::size_t lowest(std::size_t index, Bits bits) {
        return index * width + std::countr_zero(bits);
    }
    static std::size_t highest(std::size_t index, Bits bits) {
        return index * width + std::bit_width(bits) - 1;
    }

    std::array<Bits, capacity / width / width> groups_;
    std::array<Bits, capacity / width> words_;
};

/// A level that a kernel may leave for its next call, with the number of pixels below it, which
/// the engine keeps as the window moves: a rank seldom lies far from where it lay one step before.
/// The engine counts only once a kernel has set `followed`, so that the others do not pay for it:
/// until then the cursor stays at level 0, which has nothing below.
struct RankCursor {
    Index level, below;
    bool followed;
};

struct HistogramSummary {
    Index level_sum;
    LevelSet occupied;
    mutable RankCursor cursor;
};

/// The summary that the engine keeps in front of the counts which it hands to a kernel.
inline const HistogramSummary& summary_of(const Index* window_histogram) {
    return reinterpret_cast<const HistogramSummary*>(window_histogram)[-1];
}

/// The counts of the levels from 0 to `max_bin` and their summary, in one block.
///
/// Without the lock, the image may change after it was checked, so a pixel may bring any level
/// up to `max_level`, which its type bounds. Each has a count: that costs the sweep nothing,
/// where a clamp on every change would.
class Histogram {
public:
    Histogram(Index max_bin, Index max_level)
        : summary_(allocate(std::max(max_bin, max_level))), max_bin_(max_bin) {}

    const Index* counts() const { return reinterpret_cast<const Index*>(summary_.get() + 1); }
    Index population() const { return population_; }

    /// Calls `changes(add, remove)`, two functions that take the level of a pixel.
    void update(auto&& changes) {
        if (summary_->cursor.followed) {
            update<true>(changes);
        } else {
            update<false>(changes);
        }
    }

private:
    template <bool counts_below>
    void update(auto&& changes) {
        auto* counts = reinterpret_cast<Index*>(summary_.get() + 1);
        Index number = 0, sum = 0, below = 0;  // locals, which no store to a count can alias
        const Index cursor_level = summary_->cursor.level;
        summary_->occupied.edit(max_bin_, [&](auto insert, auto erase_if) {
            const auto add = [&](Index level) {
                ++counts[level];
                insert(level);
                ++number;
                sum += level;
                if constexpr (counts_below) below += level < cursor_level;
            };
            const auto remove = [&](Index level) {
                erase_if(--counts[level] == 0, level);
                --number;
                sum -= level;
                if constexpr (counts_below) below -= level < cursor_level;
            };
            changes(add, remove);
        });
        population_ += number;
        summary_->level_sum += sum;
        summary_->cursor.below += below;
    }

    struct Free {
        void operator()(void* block) const { std::free(block); }
    };

    /// With calloc, the bins of a generous `top` cost nothing until they are touched.
    static HistogramSummary* allocate(Index top) {
        constexpr std::size_t header = sizeof(HistogramSummary) / sizeof(Index);
        constexpr Index most_bins = 1 << 27;  // a gibibyte, and far more than there are levels
        void* block = top < most_bins ? std::calloc(header + top + 1, sizeof(Index)) : nullptr;
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<HistogramSummary*>(block);
    }

    std::unique_ptr<HistogramSummary, Free> summary_;
    Index max_bin_;
    Index population_ = 0;
};

}  // namespace vexilon::filters::rank
