#include "morphology/hull_candidates.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <ranges>

namespace vexilon::morphology {
namespace {

/// Every search stops at its first hit, so the inside of a shape is hardly read at all.
/// Background is passed over in blocks of this many pixels.
constexpr Index block = 64;

constexpr Index nowhere = -1;

/// The columns of the first and the last non-zero pixel of a row.
struct Span {
    Index row, first, last;
};

bool is_blank_block(const std::uint8_t* pixels) {
    std::array<std::uint64_t, block / 8> words;
    std::memcpy(words.data(), pixels, block);
    std::uint64_t bits = 0;
    for (const std::uint64_t word : words) bits |= word;
    return bits == 0;
}

/// One span for each row that is not blank.
std::vector<Span> find_spans(View<const std::uint8_t, 2> image) {
    const auto [rows, cols] = image.shape();
    std::vector<Span> spans;
    for (Index row = 0; row < rows; ++row) {
        const std::uint8_t* pixels = image[row].data();
        Index first = 0;
        while (first + block <= cols && is_blank_block(pixels + first)) first += block;
        while (first < cols && pixels[first] == 0) ++first;
        if (first == cols) continue;

        Index end = cols;
        while (end - block > first && is_blank_block(pixels + end - block)) end -= block;
        while (end - 1 > first && pixels[end - 1] == 0) --end;
        spans.push_back({row, first, end - 1});
    }
    return spans;
}

/// For each column, the first of the spans' rows in which it is not zero.
template <std::ranges::input_range Spans>
std::vector<Index> first_hits(View<const std::uint8_t, 2> image, const Spans& spans) {
    const Index cols = image.extent(1), blocks = (cols + block - 1) / block;
    std::vector<Index> hits(cols, nowhere);
    std::vector<std::uint8_t> open(cols, 0xFF);
    std::vector<Index> open_in_block(blocks);
    // One bit for each block with open columns, so that the closed ones cost nothing.
    std::vector<std::uint64_t> open_blocks(blocks / 64 + 1);
    for (Index b = 0; b < blocks; ++b) {
        open_in_block[b] = std::min(block, cols - b * block);
        open_blocks[b / 64] |= std::uint64_t{1} << b % 64;
    }

    for (const auto& [row, first, last] : spans) {
        const std::uint8_t* pixels = image[row].data();
        const Index first_block = first / block, last_block = last / block;
        for (Index w = first_block / 64; w <= last_block / 64; ++w) {
            std::uint64_t bits = open_blocks[w];
            if (w == first_block / 64) bits &= ~std::uint64_t{0} << first_block % 64;
            if (w == last_block / 64) bits &= ~std::uint64_t{0} >> (63 - last_block % 64);
            for (; bits != 0; bits &= bits - 1) {
                const Index b = w * 64 + std::countr_zero(bits);
                const Index begin = b * block, end = std::min(begin + block, cols);
                std::uint8_t news = 0;
                for (Index col = begin; col < end; ++col) news |= pixels[col] & open[col];
                for (Index col = begin; news != 0 && col < end; ++col) {
                    if ((pixels[col] & open[col]) == 0) continue;
                    hits[col] = row;
                    open[col] = 0;
                    --open_in_block[b];
                }
                if (open_in_block[b] == 0) open_blocks[w] &= ~(std::uint64_t{1} << b % 64);
            }
        }
    }
    return hits;
}

}  // namespace

std::vector<Pixel> hull_candidates(View<const std::uint8_t, 2> image) {
    if (image.empty()) return {};
    const std::vector<Span> spans = find_spans(image);
    const std::vector<Index> tops = first_hits(image, spans);
    const std::vector<Index> bottoms = first_hits(image, spans | std::views::reverse);

    std::vector<Pixel> pixels;
    pixels.reserve(2 * (spans.size() + tops.size()));
    for (const Span& span : spans) pixels.push_back({span.row, span.first});
    for (Index col = 0; col < image.extent(1); ++col) {
        if (tops[col] != nowhere) pixels.push_back({tops[col], col});
    }
    for (const Span& span : spans) {
        if (span.last != span.first) pixels.push_back({span.row, span.last});
    }
    for (Index col = 0; col < image.extent(1); ++col) {
        if (bottoms[col] != tops[col]) pixels.push_back({bottoms[col], col});
    }
    return pixels;
}

}  // namespace vexilon::morphology
