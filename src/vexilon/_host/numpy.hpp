// NumPy, reached through Python-level calls.
#pragma once

#include "_host/array.hpp"
#include "_host/module.hpp"

namespace vexilon::host {

/// `np.<name>`, with the module's `np` as it is bound at this moment.
Ref np(const char* name);

/// Passes on a result of Python code that must be an ndarray.
Ref expect_ndarray(const Ref& object);

/// The interpreter's `memoryview(object)`, which shows NumPy the elements but not their class.
inline Ref plain_buffer(const Ref& object) { return builtin_type(PyMemoryView_Type)(object); }

/// The result of `np.<function>`, which must have `shape`: the name may have been rebound.
template <class T, std::size_t N>
Array<T, N> of_shape(const char* function, const Ref& result, const Shape<N>& shape) {
    Array<T, N> array(result);
    require(array.shape() == shape, PyExc_ValueError, "np.%s returned another shape", function);
    return array;
}

/// Calls `np.<function>(shape, dtype=T)`.
template <class T, std::size_t N>
Array<T, N> allocate(const char* function, const Shape<N>& shape) {
    return of_shape<T>(function,
                       np(function).call({shape}, {{"dtype", np(element_type<T>().dtype)}}), shape);
}

template <class T, std::size_t N>
Array<T, N> zeros(const Shape<N>& shape) {
    return allocate<T>("zeros", shape);
}

template <class T, std::size_t N>
Array<T, N> empty(const Shape<N>& shape) {
    return allocate<T>("empty", shape);
}

}  // namespace vexilon::host
