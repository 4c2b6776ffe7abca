// Typed access to the memory of NumPy arrays and other buffers.
//
// The buffer protocol is the only way in, so one build serves every release of NumPy.
#pragma once

#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "_host/element.hpp"
#include "_host/ref.hpp"
#include "_shared/view.hpp"

namespace vexilon::host {

struct ArrayOptions {
    bool or_none = false;             // None passes, as an array whose extents are all 0
    bool any_kind = false;            // only the size of an element counts, so booleans pass
    bool any_byte = false;            // like any_kind, but a wider element is a dtype mismatch
    const char* type_name = nullptr;  // what error messages call the element type
};

struct BufferRequest {
    ElementType element;
    int rank;
    bool contiguous;
    bool writable;
    ArrayOptions options = {};
};

/// Keeps a checked buffer exported for as long as it lives.
class Buffer {
public:
    Buffer() = default;
    Buffer(const Ref& object, const BufferRequest& request);
    Buffer(Buffer&& other) noexcept = default;
    Buffer& operator=(Buffer&& other) noexcept = default;

    /// Null for None.
    PyObject* exporter() const { return export_ ? export_->buffer.obj : nullptr; }

    void* data() const;
    void read_layout(std::span<Index> shape, std::span<Index> strides) const;

private:
    struct Export {
        Py_buffer buffer{};
        /// Elements that are not aligned are used through a copy. Those that then differ from the
        /// snapshot are written back, and no others: an output may share their memory.
        std::vector<char> aligned_copy, snapshot;

        ~Export();
    };

    std::unique_ptr<Export> export_;
};

/// A view together with the buffer behind it. It passes wherever its view is wanted.
/// Unless the elements are const, read-only buffers are refused.
template <class AnyView>
class BasicArray : public AnyView {
    using T = typename AnyView::Element;
    static constexpr std::size_t N = AnyView::rank;
    static constexpr bool contiguous = std::is_same_v<AnyView, View<T, N>>;

public:
    BasicArray() = default;

    explicit BasicArray(const Ref& object, const ArrayOptions& options = {})
        : buffer_(object, {element_type<T>(), N, contiguous, !std::is_const_v<T>, options}) {
        Shape<N> shape{}, strides{};
        buffer_.read_layout(shape, strides);
        if constexpr (contiguous) {
            AnyView::operator=({static_cast<T*>(buffer_.data()), shape});
        } else {
            AnyView::operator=({static_cast<T*>(buffer_.data()), shape, strides});
        }
    }

    const AnyView& view() const { return *this; }

    PyObject* exporter() const { return buffer_.exporter(); }
    bool is_none() const { return exporter() == nullptr; }
    Ref object() const { return is_none() ? none() : Ref::borrow(exporter()); }

private:
    Buffer buffer_;
};

template <class T, std::size_t N>
using Array = BasicArray<View<T, N>>;

template <class T, std::size_t N>
using StridedArray = BasicArray<StridedView<T, N>>;

/// Fails as reading the first element of an empty axis does.
inline void require_element_along(int axis, Index extent) {
    require(extent > 0, PyExc_IndexError, "Out of bounds on buffer access (axis %d)", axis);
}

}  // namespace vexilon::host
