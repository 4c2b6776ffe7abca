// Scratch arrays for algorithms.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <stdexcept>

#include "_shared/view.hpp"

namespace vexilon {

/// The number of elements of a shape. Throws std::length_error if no array can have that shape.
template <std::size_t N>
Index element_count(const Shape<N>& shape) {
    Index count = 1;
    for (Index extent : shape) {
        if (extent < 0 || __builtin_mul_overflow(count, extent, &count)) {
            throw std::length_error("impossible array shape");
        }
    }
    return count;
}

/// A C-contiguous array that owns its elements. It passes wherever a View is wanted.
template <class T, std::size_t N>
class Grid : public View<T, N> {
public:
    Grid() = default;

    explicit Grid(const Shape<N>& shape, const T& fill = {}) : Grid(uninitialised(shape)) {
        std::ranges::fill(*this, fill);
    }

    /// For an array whose every element is written before it is read.
    static Grid uninitialised(const Shape<N>& shape) {
        const auto count = static_cast<std::size_t>(element_count(shape));
        return Grid(std::make_unique_for_overwrite<T[]>(count), shape);
    }

    static Grid copy_of(StridedView<const T, N> source) {
        Grid copy = uninitialised(source.shape());
        if (!copy.empty()) gather(source, copy.data());
        return copy;
    }

private:
    Grid(std::unique_ptr<T[]> storage, const Shape<N>& shape)
        : View<T, N>(storage.get(), shape), storage_(std::move(storage)) {}

    template <std::size_t Rank>
    static T* gather(StridedView<const T, Rank> source, T* out) {
        for (Index i = 0; i < source.extent(0); ++i) {
            if constexpr (Rank == 1) {
                *out++ = source[i];
            } else {
                out = gather(source[i], out);
            }
        }
        return out;
    }

    std::unique_ptr<T[]> storage_;
};

/// An input that writing to `output` cannot change: the input itself, or a copy if they overlap.
template <class T, std::size_t N>
class Unaliased : public View<const T, N> {
public:
    Unaliased(const View<const T, N>& input, const auto& output) : View<const T, N>(input) {
        if (!may_overlap(input, output)) return;
        copy_ = Grid<T, N>::copy_of(input);
        View<const T, N>::operator=(copy_.as_const());
    }

private:
    Grid<T, N> copy_;
};

}  // namespace vexilon
