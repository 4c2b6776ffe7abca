#include "morphology/thinning.hpp"

#include <array>
#include <stdexcept>
#include <vector>

#include "_shared/grid.hpp"

namespace vexilon::morphology {
namespace {

/// By neighbourhood code: bit 0 if the first sub-pass removes the pixel, bit 1 if the second does.
constexpr std::array<std::uint8_t, 256> lut{
    0, 0, 0, 1, 0, 0, 1, 3, 0, 0, 3, 1, 1, 0, 1, 3,  //
    0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 3, 0, 3, 3,  //
    0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 3, 0, 2, 2,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,  //
    3, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 3, 0, 2, 0,  //
    0, 0, 3, 1, 0, 0, 1, 3, 0, 0, 0, 0, 0, 0, 0, 1,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,  //
    3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    2, 3, 1, 3, 0, 0, 1, 3, 0, 0, 0, 0, 0, 0, 0, 1,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    2, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,  //
    3, 3, 0, 1, 0, 0, 0, 0, 2, 2, 0, 0, 2, 0, 0, 0,
};

/// Keeps every pixel's neighbourhood code current, so that a sub-pass need only look at the pixels
/// whose code has changed.
class Skeletonizer {
public:
    explicit Skeletonizer(View<std::uint8_t, 2> image)
        : pixels_(image.flat()), codes_(pixels_.shape()) {
        const Index w = image.extent(1);
        ring_ = {-w - 1, -w, -w + 1, 1, w + 1, w, w - 1, -1};
        for (Index row = 1; row < image.extent(0) - 1; ++row) {
            encode(&image(row, 1), &codes_[row * w + 1], w - 2);
            for (Index pixel = row * w + 1; pixel < (row + 1) * w - 1; ++pixel) {
                pixels_[pixel] = pixels_[pixel] != 0 ? foreground : 0;
                if (pixels_[pixel] != 0 && lut[codes_[pixel]] != 0) {
                    pixels_[pixel] |= due;
                    due_.push_back(pixel);
                }
            }
        }
    }

    void run() {
        for (unsigned sub_pass = 1; !due_.empty(); sub_pass ^= 3) {
            remove_due(sub_pass);
            tell_neighbours();
        }
    }

private:
    // A pixel's byte: whether it is foreground, and whether it is listed in due_.
    static constexpr std::uint8_t foreground = 1, due = 2;

    void encode(const std::uint8_t* pixels, std::uint8_t* __restrict codes, Index count) const {
        const auto ring = ring_;
        for (Index i = 0; i < count; ++i) {
            std::uint8_t code = 0;
            for (int k = 0; k < 8; ++k) code |= pixels[i + ring[k]] != 0 ? 1 << k : 0;
            codes[i] = code;
        }
    }

    /// The codes stay as they are, so all pixels are judged by the image before the sub-pass.
    /// Those that only the other sub-pass removes remain due.
    void remove_due(unsigned sub_pass) {
        removed_.clear();
        std::erase_if(due_, [&](Index pixel) {
            const unsigned sub_passes = lut[codes_[pixel]];
            if ((sub_passes & sub_pass) == 0) {
                if (sub_passes != 0) return false;
                pixels_[pixel] = foreground;
                return true;
            }
            pixels_[pixel] = 0;
            removed_.push_back(pixel);
            return true;
        });
    }

    /// Lists each neighbour of a removed pixel that some sub-pass would now remove, once.
    void tell_neighbours() {
        std::size_t count = due_.size();
        due_.resize(count + 8 * removed_.size());
        for (const Index pixel : removed_) {
            for (int k = 0; k < 8; ++k) {
                const Index neighbour = pixel + ring_[k];
                codes_[neighbour] &= ~(1 << (k ^ 4));  // it sees the pixel on the opposite side
                const bool fresh = pixels_[neighbour] == foreground && lut[codes_[neighbour]] != 0;
                pixels_[neighbour] |= fresh ? due : 0;
                due_[count] = neighbour;
                count += fresh;
            }
        }
        due_.resize(count);
    }

    View<std::uint8_t, 1> pixels_;
    Grid<std::uint8_t, 1> codes_;
    std::array<Index, 8> ring_{};  // bit k of a code; clockwise from the upper left
    std::vector<Index> due_;
    std::vector<Index> removed_;
};

constexpr Index configuration_count = 512;
constexpr unsigned centre_bit = 16;

/// Moves a 3 x 3 block one pixel to the right, so that it ends with column `col`.
unsigned slide(unsigned configuration, View<const std::uint8_t, 2> image, Index row, Index col) {
    const auto at = [&](Index r) { return unsigned{image.contains(r, col) && image(r, col) != 0}; };
    return (configuration >> 1 & 0b011'011'011) | at(row - 1) << 2 | at(row) << 5 |
           at(row + 1) << 8;
}

}  // namespace

void skeletonize(View<std::uint8_t, 2> image) {
    if (image.extent(0) > 2 && image.extent(1) > 2) Skeletonizer(image).run();
}

void index_configurations(View<const std::uint8_t, 2> image, View<Index, 2> out) {
    if (image.empty()) return;
    for (Index row = 0; row < image.extent(0); ++row) {
        unsigned configuration = slide(0, image, row, 0);
        for (Index col = 0; col < image.extent(1); ++col) {
            configuration = slide(configuration, image, row, col + 1);
            out(row, col) = configuration;
        }
    }
}

void rewrite_in_order(View<std::uint8_t, 2> image, View<const Index, 1> rows,
                      View<const Index, 1> cols, View<const std::int32_t, 1> order,
                      View<const std::uint8_t, 1> table) {
    if (table.size() < configuration_count) {
        throw std::invalid_argument("table must have at least 512 entries");
    }
    // Listed first: nothing is written unless all are valid, and the lists may overlap the image.
    std::vector<Pixel> pixels;
    pixels.reserve(order.size());
    for (const Index k : order) {
        if (!rows.contains(k) || !cols.contains(k))
            throw std::out_of_range("order entry out of range");
        if (!image.contains(rows[k], cols[k])) throw std::out_of_range("pixel outside the image");
        pixels.push_back({rows[k], cols[k]});
    }

    for (const auto& [row, col] : pixels) {
        unsigned configuration = 0;
        for (Index c = col - 1; c <= col + 1; ++c)
            configuration = slide(configuration, image, row, c);
        image(row, col) = table[configuration | centre_bit];
    }
}

}  // namespace vexilon::morphology
