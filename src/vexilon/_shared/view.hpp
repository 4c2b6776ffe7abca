// Views of n-dimensional arrays: how every algorithm sees its data.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace vexilon {

using Index = std::ptrdiff_t;

template <std::size_t N>
using Shape = std::array<Index, N>;

struct Pixel {
    Index row, col;
};

/// The part that both kinds of view share: a first element and N extents.
template <class T, std::size_t N>
class ViewBase {
public:
    using Element = T;
    static constexpr std::size_t rank = N;

    constexpr ViewBase() = default;
    constexpr ViewBase(T* data, const Shape<N>& shape) : data_(data), shape_(shape) {}

    constexpr T* data() const { return data_; }
    constexpr const Shape<N>& shape() const { return shape_; }
    constexpr Index extent(std::size_t axis) const { return shape_[axis]; }
    constexpr bool empty() const { return std::ranges::find(shape_, 0) != shape_.end(); }

    constexpr Index size() const {
        Index count = 1;
        for (Index extent : shape_) count *= extent;
        return count;
    }

    template <std::integral... Indices>
        requires(sizeof...(Indices) == N)
    constexpr bool contains(Indices... indices) const {
        std::size_t axis = 0;
        return (... &&
                (static_cast<std::size_t>(indices) < static_cast<std::size_t>(shape_[axis++])));
    }

    /// Whether no axis is shorter than that of `shape`.
    constexpr bool covers(const Shape<N>& shape) const {
        return std::ranges::equal(shape_, shape, std::ranges::greater_equal());
    }

protected:
    /// All values but that of the first axis.
    static constexpr Shape<N - 1> tail(const Shape<N>& values) {
        Shape<N - 1> rest{};
        for (std::size_t axis = 1; axis < N; ++axis) rest[axis - 1] = values[axis];
        return rest;
    }

private:
    T* data_ = nullptr;
    Shape<N> shape_{};
};

/// A C-contiguous array that somebody else owns. Indexing is unchecked.
template <class T, std::size_t N>
class View : public ViewBase<T, N> {
public:
    using ViewBase<T, N>::ViewBase;

    template <class Mutable>
        requires std::same_as<const Mutable, T>
    constexpr View(const View<Mutable, N>& other) : ViewBase<T, N>(other.data(), other.shape()) {}

    constexpr View<const T, N> as_const() const { return *this; }

    template <std::integral... Indices>
        requires(sizeof...(Indices) == N)
    constexpr T& operator()(Indices... indices) const {
        Index offset = 0;
        std::size_t axis = 0;
        ((offset = offset * this->extent(axis++) + static_cast<Index>(indices)), ...);
        return this->data()[offset];
    }

    /// An element of a vector, a row of an image, a plane of a volume.
    constexpr decltype(auto) operator[](Index index) const {
        if constexpr (N == 1) {
            return this->data()[index];
        } else {
            const View<T, N - 1> first(this->data(), this->tail(this->shape()));
            return View<T, N - 1>(first.data() + index * first.size(), first.shape());
        }
    }

    constexpr View<T, 1> flat() const { return {this->data(), {this->size()}}; }
    constexpr T* begin() const { return this->data(); }
    constexpr T* end() const { return this->data() + this->size(); }

    /// The distance in bytes between neighbours along each axis.
    constexpr Shape<N> strides() const {
        Shape<N> strides{};
        Index stride = sizeof(T);
        for (std::size_t axis = N; axis-- > 0;) {
            strides[axis] = stride;
            if (axis > 0) stride *= this->extent(axis);
        }
        return strides;
    }
};

/// An array with any strides, negative and zero included. Indexing is unchecked.
template <class T, std::size_t N>
class StridedView : public ViewBase<T, N> {
public:
    constexpr StridedView() = default;
    constexpr StridedView(T* data, const Shape<N>& shape, const Shape<N>& strides)
        : ViewBase<T, N>(data, shape), strides_(strides) {}

    template <class Mutable>
        requires std::same_as<const Mutable, T>
    constexpr StridedView(const StridedView<Mutable, N>& other)
        : StridedView(other.data(), other.shape(), other.strides()) {}

    template <class Other>
        requires std::same_as<Other, T> || std::same_as<const Other, T>
    constexpr StridedView(const View<Other, N>& other)
        : StridedView(other.data(), other.shape(), other.strides()) {}

    constexpr StridedView<const T, N> as_const() const { return *this; }

    template <std::integral... Indices>
        requires(sizeof...(Indices) == N)
    T& operator()(Indices... indices) const {
        Index bytes = 0;
        std::size_t axis = 0;
        ((bytes += strides_[axis++] * static_cast<Index>(indices)), ...);
        return *displaced(bytes);
    }

    /// An element of a vector, a row of an image, a plane of a volume.
    decltype(auto) operator[](Index index) const {
        T* first = displaced(index * strides_[0]);
        if constexpr (N == 1) {
            return *first;
        } else {
            return StridedView<T, N - 1>(first, this->tail(this->shape()), this->tail(strides_));
        }
    }

    /// The distance in bytes between neighbours along each axis.
    constexpr const Shape<N>& strides() const { return strides_; }

private:
    T* displaced(Index bytes) const {
        using Byte = std::conditional_t<std::is_const_v<T>, const char, char>;
        return reinterpret_cast<T*>(reinterpret_cast<Byte*>(this->data()) + bytes);
    }

    Shape<N> strides_{};
};

/// The half-open range of addresses that a non-empty view spans.
template <class AnyView>
std::pair<std::uintptr_t, std::uintptr_t> address_range(const AnyView& view) {
    auto first = reinterpret_cast<std::uintptr_t>(view.data());
    auto last = first;
    for (std::size_t axis = 0; axis < AnyView::rank; ++axis) {
        const Index reach = (view.extent(axis) - 1) * view.strides()[axis];
        (reach < 0 ? first : last) += static_cast<std::uintptr_t>(reach);
    }
    return {first, last + sizeof(typename AnyView::Element)};
}

/// Whether writing through one view may change what the other reads.
template <class First, class Second>
bool may_overlap(const First& first, const Second& second) {
    if (first.empty() || second.empty()) return false;
    const auto [first_begin, first_end] = address_range(first);
    const auto [second_begin, second_end] = address_range(second);
    return first_begin < second_end && second_begin < first_end;
}

}  // namespace vexilon
