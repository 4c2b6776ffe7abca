#include "morphology/reconstruction.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace vexilon::morphology {
namespace {

/// Returns the number of entries. Afterwards the walk can only ever store links that are in range.
Index check(const RankList& list, Index start) {
    const Index entries = std::min({list.ranks.size(), list.previous.size(), list.next.size(),
                                    Index{std::numeric_limits<std::int32_t>::max()}});
    if (list.image_size < 0 || list.image_size > entries / 2) {
        throw std::invalid_argument("ranks and links must hold two images of image_stride pixels");
    }
    if (may_overlap(list.ranks, list.previous) || may_overlap(list.ranks, list.next)) {
        throw std::invalid_argument("ranks and links must not share memory");
    }
    const auto is_stray = [&](Index link) { return link < RankList::end || link >= entries; };
    if (is_stray(start) || std::any_of(list.next.begin(), list.next.begin() + entries, is_stray) ||
        std::any_of(list.previous.begin(), list.previous.begin() + entries, is_stray)) {
        throw std::out_of_range("start or link outside the list");
    }
    return entries;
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
void raise_neighbours(const RankList& list, View<const std::int32_t, 1> offsets, Index pixel) {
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

}  // namespace

void reconstruct(const RankList& list, View<const std::int32_t, 1> offsets, Index start) {
    if (start == RankList::end) return;
    Index visits_left = check(list, start);
    for (Index entry = start; entry != RankList::end; entry = list.next[entry]) {
        if (visits_left-- == 0) throw std::invalid_argument("the list is circular");
        if (entry >= list.image_size) continue;
        if (list.ranks[entry] == 0) return;
        raise_neighbours(list, offsets, entry);
    }
}

}  // namespace vexilon::morphology
