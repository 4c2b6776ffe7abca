#include "_host/array.hpp"

#include <cstdint>
#include <cstring>

namespace vexilon::host {
namespace {

const char* plural(Index count) { return count > 1 ? "s" : ""; }

bool is_aligned(const Py_buffer& buffer) {
    auto bits = reinterpret_cast<std::uintptr_t>(buffer.buf);
    for (int axis = 0; buffer.strides != nullptr && axis < buffer.ndim; ++axis) {
        if (buffer.shape[axis] > 1) bits |= static_cast<std::uintptr_t>(buffer.strides[axis]);
    }
    return buffer.len == 0 || bits % static_cast<std::uintptr_t>(buffer.itemsize) == 0;
}

/// The address of the element at a position in C order.
char* element_address(const Py_buffer& buffer, Index position) {
    auto* address = static_cast<char*>(buffer.buf);
    if (buffer.strides == nullptr) return address + position * buffer.itemsize;
    for (int axis = buffer.ndim; axis-- > 0; position /= buffer.shape[axis]) {
        address += position % buffer.shape[axis] * buffer.strides[axis];
    }
    return address;
}

void check(const Py_buffer& buffer, const BufferRequest& request) {
    ElementType element = request.element;
    if (request.options.type_name != nullptr) element.name = request.options.type_name;

    require(buffer.ndim == request.rank, PyExc_ValueError,
            "Buffer has wrong number of dimensions (expected %d, got %d)", request.rank,
            buffer.ndim);
    if (!request.options.any_kind && !(request.options.any_byte && buffer.itemsize == 1)) {
        check_format(buffer.format, element);
    }
    require(buffer.itemsize == element.size, PyExc_ValueError,
            "Item size of buffer (%zd byte%s) does not match size of '%s' (%zd byte%s)",
            buffer.itemsize, plural(buffer.itemsize), element.name, element.size,
            plural(element.size));

    // Exporters should have refused these themselves.
    if (!request.contiguous || PyBuffer_IsContiguous(&buffer, 'C') != 0) return;
    const int last = buffer.ndim - 1;
    require(buffer.shape[last] <= 1 || buffer.strides[last] == buffer.itemsize, PyExc_ValueError,
            "Buffer and memoryview are not contiguous in the same dimension.");
    raise(PyExc_ValueError, "Buffer not C contiguous.");
}

}  // namespace

Buffer::Buffer(const Ref& object, const BufferRequest& request) {
    if (object.is_none() && request.options.or_none) return;

    export_ = std::make_unique<Export>();
    Py_buffer& buffer = export_->buffer;
    const int flags = PyBUF_FORMAT | (request.contiguous ? PyBUF_C_CONTIGUOUS : PyBUF_STRIDES) |
                      (request.writable ? PyBUF_WRITABLE : 0);
    checked(PyObject_GetBuffer(object.get(), &buffer, flags));
    check(buffer, request);

    if (is_aligned(buffer)) return;
    export_->aligned_copy.resize(buffer.len);
    for (Index at = 0; at < buffer.len; at += buffer.itemsize) {
        std::memcpy(&export_->aligned_copy[at], element_address(buffer, at / buffer.itemsize),
                    buffer.itemsize);
    }
    if (request.writable) export_->snapshot = export_->aligned_copy;
}

Buffer::Export::~Export() {
    for (Index at = 0; at < std::ssize(snapshot); at += buffer.itemsize) {
        if (std::memcmp(&aligned_copy[at], &snapshot[at], buffer.itemsize) == 0) continue;
        std::memcpy(element_address(buffer, at / buffer.itemsize), &aligned_copy[at],
                    buffer.itemsize);
    }
    PyBuffer_Release(&buffer);
}

void* Buffer::data() const {
    if (!export_) return nullptr;
    return export_->aligned_copy.empty() ? export_->buffer.buf : export_->aligned_copy.data();
}

void Buffer::read_layout(std::span<Index> shape, std::span<Index> strides) const {
    if (!export_) return;
    const Py_buffer& buffer = export_->buffer;
    const bool packed = buffer.strides == nullptr || !export_->aligned_copy.empty();
    Index packed_stride = buffer.itemsize;
    for (int axis = buffer.ndim; axis-- > 0;) {
        shape[axis] = buffer.shape[axis];
        strides[axis] = packed ? packed_stride : buffer.strides[axis];
        if (packed) packed_stride *= shape[axis];
    }
}

}  // namespace vexilon::host
