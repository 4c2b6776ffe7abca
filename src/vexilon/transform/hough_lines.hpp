// Hough transforms for straight lines. A pixel lies on the line of angle t and distance d when
// column * cos(t) + row * sin(t) = d.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "_shared/view.hpp"

namespace vexilon::transform {

/// No side of an image, and no radius, may be longer: distances then fit in 32 bits.
inline constexpr Index max_hough_extent = Index{1} << 29;

/// Cosines and sines of the angles, as many of the one as of the other.
struct Angles {
    std::vector<double> cos, sin;

    Index size() const { return std::ssize(cos); }
};

/// The number of distances, half of them negative, that an accumulator for this image needs.
Index distance_count(const Shape<2>& image);

/// Counts the pixels on each line in `accumulator`, which holds zeros, by distance and angle.
void vote_for_lines(std::span<const Pixel> pixels, const Angles& angles,
                    View<std::uint64_t, 2> accumulator);

struct SegmentCriteria {
    int threshold;    // the votes that start a search along a line
    int line_length;  // the least extent of a segment, along either axis
    int line_gap;     // the longest run of missing pixels within one
};

struct Segment {
    Pixel first, last;
};

/// The progressive probabilistic transform (Galambos, Matas and Kittler, 1999). Draws once from
/// the C library's `rand` for each pixel.
std::vector<Segment> find_segments(const Shape<2>& image, std::span<const Pixel> pixels,
                                   const Angles& angles, const SegmentCriteria& criteria);

}  // namespace vexilon::transform
