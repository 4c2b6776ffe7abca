#include "morphology/flood.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include "_shared/grid.hpp"
#include "morphology/flood_queue.hpp"

namespace vexilon::morphology {
namespace {

/// Where an index, which may count from the end, points in an array of `size` elements.
Index position(Index index, Index size) {
    if (index < -size || index >= size) throw std::out_of_range("pixel index outside the image");
    return index < 0 ? index + size : index;
}

std::int32_t line_label_below(const std::vector<FloodEntry>& seeds) {
    const std::int32_t lowest = std::ranges::min(seeds, {}, &FloodEntry::label).label;
    if (lowest == std::numeric_limits<std::int32_t>::min()) {
        throw std::invalid_argument("no label is left for the watershed lines");
    }
    return std::min(-1, lowest - 1);
}

/// How many markers must leave the queue before no two in it have the same value.
Index markers_until_last_tie(const std::vector<FloodEntry>& seeds) {
    std::vector<std::uint64_t> keys;
    keys.reserve(seeds.size());
    for (const FloodEntry& seed : seeds) keys.push_back(seed.key);
    std::ranges::sort(keys, std::greater());
    return keys.end() - std::ranges::adjacent_find(keys);
}

/// Whether the flood may step outside the image: only from a marker or a flooded pixel near an
/// end, whose neighbours may lie beyond it.
bool may_step_outside(const Landscape& landscape, View<const std::int32_t, 1> markers, Index size) {
    if (landscape.structure.empty()) return false;
    const auto [lowest, highest] = std::ranges::minmax(landscape.structure);
    const Index low_end = std::clamp<Index>(-Index{lowest}, 0, size);
    const Index high_start = std::clamp<Index>(size - highest, 0, size);
    const auto near_an_end = [&](Index at) { return at < low_end || at >= high_start; };
    const auto open = [&](Index begin, Index end) {
        return std::any_of(landscape.mask.begin() + begin, landscape.mask.begin() + end,
                           std::identity());
    };
    return open(0, low_end) || open(high_start, size) ||
           std::ranges::any_of(markers,
                               [&](Index marker) { return near_an_end(position(marker, size)); });
}

class Flood {
public:
    Flood(const Landscape& landscape, const std::vector<FloodEntry>& seeds, bool lines,
          View<std::int32_t, 1> labels)
        : image_(landscape.image),
          mask_(landscape.mask),
          structure_(landscape.structure.begin(), landscape.structure.end()),
          strides_(landscape.strides.begin(), landscape.strides.end()),
          compactness_(landscape.compactness),
          labels_(labels),
          queued_(labels.shape()) {
        if (lines) line_label_ = line_label_below(seeds);
        const auto is_nan = [](double value) { return std::isnan(value); };
        if (!(compactness_ > 0) && std::ranges::none_of(image_, is_nan)) {
            unordered_markers_ = markers_until_last_tie(seeds);
        }
        for (const FloodEntry& seed : seeds) queue_.push(seed);
    }

    void run() {
        while (!queue_.empty()) {
            const FloodEntry entry = queue_.pop();
            const bool is_marker = entry.age == 0;
            unordered_markers_ -= is_marker;

            std::int32_t& label = labels_[position(entry.index, labels_.size())];
            if (label == line_label_ || (label != 0 && !is_marker)) continue;
            label = entry.label;
            for (const Index offset : structure_) meet(entry, label, entry.index + offset);
        }
    }

private:
    void meet(const FloodEntry& entry, std::int32_t& label, Index neighbour) {
        const Index at = position(neighbour, labels_.size());
        if (mask_[at] == 0) return;
        if (const std::int32_t other = labels_[at]; other != 0) {
            if (line_label_ && other != line_label_ && other != label) label = *line_label_;
            return;
        }
        // A second entry of the same value never wins, but it shapes the heap. It can be left out
        // only once the entries' own order is total.
        if (queued_[at] && unordered_markers_ <= 0) return;
        queued_[at] = true;

        double value = image_[at];
        if (compactness_ > 0) value += compactness_ * distance(neighbour, entry.source);
        queue_.push({key_of(value), ++age_, neighbour, entry.source, entry.label});
    }

    double distance(Index a, Index b) const {
        double sum = 0;
        for (const Index stride : strides_) {
            const auto difference = static_cast<double>(a / stride - b / stride);
            sum += difference * difference;
            a %= stride;
            b %= stride;
        }
        return std::sqrt(sum);
    }

    View<const double, 1> image_;
    View<const std::int8_t, 1> mask_;
    std::vector<Index> structure_, strides_;  // copies, as they may share memory with the labels
    double compactness_;
    View<std::int32_t, 1> labels_;
    std::optional<std::int32_t> line_label_;

    FloodQueue queue_;
    Grid<bool, 1> queued_;
    std::uint64_t age_ = 1;
    Index unordered_markers_ = std::numeric_limits<Index>::max();
};

}  // namespace

void flood(const Landscape& landscape, View<const std::int32_t, 1> markers, bool lines,
           View<std::int32_t, 1> labels) {
    if (landscape.image.size() != labels.size() ||
        (landscape.mask.size() != labels.size() && !landscape.structure.empty())) {
        throw std::invalid_argument("image, mask and output must have the same length");
    }
    if (landscape.compactness > 0 &&
        std::ranges::any_of(landscape.strides, [](std::int32_t stride) { return stride <= 0; })) {
        throw std::invalid_argument("strides must be positive");
    }

    std::vector<FloodEntry> seeds;
    for (const std::int32_t marker : markers) {
        const Index at = position(marker, labels.size());
        if (labels[at] == 0) throw std::invalid_argument("a marker must have a label other than 0");
        seeds.push_back({key_of(landscape.image[at]), 0, marker, marker, labels[at]});
    }
    // Whether such a flood steps outside depends on its order, as a pixel near an end may be
    // reached by an index that counts from the end or by one that does not. So it floods a copy,
    // written back once it has succeeded; unless the labels share memory with what the flood reads.
    if (may_step_outside(landscape, markers, labels.size()) &&
        !may_overlap(labels, landscape.image) && !may_overlap(labels, landscape.mask)) {
        Grid<std::int32_t, 1> copy(labels.shape());
        std::ranges::copy(labels, copy.begin());
        Flood(landscape, seeds, lines, copy).run();
        std::ranges::copy(copy, labels.begin());
        return;
    }
    Flood(landscape, seeds, lines, labels).run();
}

}  // namespace vexilon::morphology
