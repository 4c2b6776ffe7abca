#include "_host/numpy.hpp"

namespace vexilon::host {

Ref np(const char* name) { return global("np").attr(name); }

Ref expect_ndarray(const Ref& object) {
    require(PyObject_TypeCheck(object.get(), &ndarray_type()), PyExc_TypeError,
            "Cannot convert %.200s to %.200s", object.type_name(), ndarray_type().tp_name);
    return object;
}

}  // namespace vexilon::host
