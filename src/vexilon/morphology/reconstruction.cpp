#include "morphology/reconstruction.hpp"

#include <algorithm>
#include <limits>
#include <span>
#include <stdexcept>
#include <vector>

namespace vexilon::morphology {
namespace {

/// Returns the number of entries. Afterwards the walk can only ever store links that are in range.
Index check(const RankList& list, Index start) {
    const Index entries = std::min({list.ranks.size(), list.previous.size(), list.next.size(),
                                    Index{std::numeric_limits<std::int32_t>::max()}});
    if (list.image_size < 0 || list.image_size > entries / 2) {
        throw std::invalid_argument("ranks and links must hold two images of image_stride pixels");
    }
    if (may_overlap(list.ranks, list.previous) || may_overlap(list.ranks, list.next) ||
        may_overlap(list.previous, list.next)) {
        throw std::invalid_argument("ranks and links must not share memory");
    }
    const auto is_stray = [&](Index link) { return link < RankList::end || link >= entries; };
    if (is_stray(start) || std::any_of(list.next.begin(), list.next.begin() + entries, is_stray) ||
        std::any_of(list.previous.begin(), list.previous.begin() + entries, is_stray)) {
        throw std::out_of_range("start or link outside the list");
    }
    return entries;
}

/// Whether the walk can fail only at a neighbour outside the image. It keeps a sorted list sorted,
/// so it never comes back to an entry, nor raises one without a predecessor. Sorted: the links
/// agree both ways, `start` is the only entry without a predecessor, and no rank rises along them.
/// Entries that the list misses then form rings, which only lose the entries that the walk raises.
bool is_sorted_list(const RankList& list, Index start, Index entries) {
    Index first_entries = 0, last_entries = 0;
    bool sorted = true;
    for (Index entry = 0; entry < entries; ++entry) {
        const Index after = list.next[entry];
        first_entries += list.previous[entry] == RankList::end;
        if (after == RankList::end) {
            ++last_entries;
        } else {
            sorted &= list.previous[after] == entry && list.ranks[after] <= list.ranks[entry];
        }
    }
    return sorted && first_entries == 1 && last_entries == 1 &&
           list.previous[start] == RankList::end;
}

/// Whether a pixel that the walk may visit with a rank above 0, one whose seed or mask rank is
/// above 0, has a neighbour outside the image. Only those near the image's ends can.
bool may_leave_the_image(const RankList& list, std::span<const Index> offsets) {
    if (offsets.empty()) return false;
    const Index size = list.image_size;
    const auto [lowest, highest] = std::ranges::minmax(offsets);
    const auto may_rise = [&](Index pixel) {
        return (list.ranks[pixel] | list.ranks[pixel + size]) != 0;
    };
    const Index low_end = std::clamp<Index>(-lowest, 0, size);
    const Index high_start = std::clamp<Index>(size - highest, 0, size);
    for (Index pixel = 0; pixel < low_end; ++pixel) {
        if (may_rise(pixel)) return true;
    }
    for (Index pixel = high_start; pixel < size; ++pixel) {
        if (may_rise(pixel)) return true;
    }
    return false;
}

void move_behind(const RankList& list, Index entry, Index anchor) {
    const std::int32_t before = list.previous[entry], after = list.next[entry];
    if (before == RankList::end) throw std::invalid_argument("the list is not in rank order");
    list.next[before] = after;
    if (after != RankList::end) list.previous[after] = before;

    const std::int32_t successor = list.next[anchor];
    list.next[entry] = successor;
    list.previous[entry] = static_cast<std::int32_t>(anchor);
    if (successor != RankList::end) list.previous[successor] = static_cast<std::int32_t>(entry);
    list.next[anchor] = static_cast<std::int32_t>(entry);
}

/// A raised neighbour moves behind the entry whose rank it takes, which keeps the list in order.
void raise_neighbours(const RankList& list, std::span<const Index> offsets, Index pixel) {
    const std::uint32_t rank = list.ranks[pixel];
    for (const Index offset : offsets) {
        const Index neighbour = pixel + offset;
        if (neighbour < 0 || neighbour >= list.image_size) {
            throw std::out_of_range("neighbour outside the image");
        }
        const std::uint32_t own = list.ranks[neighbour];
        if (own >= rank) continue;
        const Index mask_entry = neighbour + list.image_size;
        const std::uint32_t ceiling = list.ranks[mask_entry];
        if (own >= ceiling) continue;

        list.ranks[neighbour] = std::min(ceiling, rank);
        move_behind(list, neighbour, ceiling < rank ? mask_entry : pixel);
    }
}

void walk(const RankList& list, std::span<const Index> offsets, Index start, Index entries) {
    Index visits_left = entries;
    for (Index entry = start; entry != RankList::end; entry = list.next[entry]) {
        if (visits_left-- == 0) throw std::invalid_argument("the list is circular");
        if (entry >= list.image_size) continue;
        if (list.ranks[entry] == 0) return;
        raise_neighbours(list, offsets, entry);
    }
}

/// Walks a copy of the list, so that what the walk would refuse is refused before it writes.
void rehearse(const RankList& list, std::span<const Index> offsets, Index start, Index entries) {
    const auto copy = [&]<class T>(View<T, 1> array) {
        return std::vector<T>(array.begin(), array.begin() + entries);
    };
    std::vector<std::uint32_t> ranks = copy(list.ranks);
    std::vector<std::int32_t> previous = copy(list.previous), next = copy(list.next);
    const RankList rehearsal{{ranks.data(), {entries}},
                             {previous.data(), {entries}},
                             {next.data(), {entries}},
                             list.image_size};
    walk(rehearsal, offsets, start, entries);
}

}  // namespace

void reconstruct(const RankList& list, View<const std::int32_t, 1> offsets, Index start) {
    if (start == RankList::end) return;
    const Index entries = check(list, start);
    // A copy, as the offsets may share memory with the list.
    const std::vector<Index> steps(offsets.begin(), offsets.end());
    if (!is_sorted_list(list, start, entries) || may_leave_the_image(list, steps)) {
        rehearse(list, steps, start, entries);
    }
    walk(list, steps, start, entries);
}

}  // namespace vexilon::morphology
