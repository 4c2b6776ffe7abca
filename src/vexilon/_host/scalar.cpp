#include "_host/scalar.hpp"

namespace vexilon::host {
namespace {

/// Interpreters from 3.10 on no longer try `__int__` by themselves.
Ref through_int_slot(const Ref& object) {
    if (PyLong_Check(object.get())) return object;

    const PyNumberMethods* number = Py_TYPE(object.get())->tp_as_number;
    require(number != nullptr && number->nb_int != nullptr, PyExc_TypeError,
            "an integer is required");
    Ref integer = Ref::steal(number->nb_int(object.get()));
    require(PyLong_Check(integer.get()), PyExc_TypeError,
            "__%.4s__ returned non-%.4s (type %.200s)", "int", "int", integer.type_name());
    return integer;
}

/// Passes on the result of a conversion that reports failure as -1 with an exception pending.
template <class Number>
Number converted(Number value) {
    if (value == -1) throw_if_pending();
    return value;
}

long character_code(const Ref& character) {
    PyObject* object = character.get();
    if (PyUnicode_Check(object)) {
        const Index length = checked(PyUnicode_GetLength(object));
        require(length == 1, PyExc_ValueError,
                "only single character unicode strings can be converted to Py_UCS4, got length %zd",
                length);
        return PyUnicode_ReadChar(object, 0);
    }
    require(PyBytes_Check(object) || PyByteArray_Check(object), PyExc_TypeError,
            "ord() expected string of length 1, but %.200s found", character.type_name());
    require(Py_SIZE(object) == 1, PyExc_TypeError,
            "ord() expected a character, but string of length %zd found", Py_SIZE(object));
    return *(PyBytes_Check(object) ? PyBytes_AsString(object) : PyByteArray_AsString(object));
}

}  // namespace

Index to_index(const Ref& object) {
    return converted(PyLong_AsSsize_t(Ref::steal(PyNumber_Index(object.get())).get()));
}

Ref whole_number(const Ref& object) {
    require(PyIndex_Check(object.get()) != 0, PyExc_TypeError, "an integer is required");
    return Ref::steal(PyNumber_Index(object.get()));
}

double to_real(const Ref& object) { return converted(PyFloat_AsDouble(object.get())); }

Ref python_int(const Ref& object) { return Ref::steal(PyNumber_Long(object.get())); }

char to_initial(const Ref& text) {
    return static_cast<char>(character_code(text[0].attr("upper")()));
}

Mode to_mode(const Ref& name, const char* unknown) {
    for (const auto& [known, mode] : mode_names) {
        if (name.compare(Py_EQ, known)) return mode;
    }
    raise(PyExc_ValueError, unknown);
}

long to_signed_within(const Ref& object, long min, long max, const char* type_name) {
    const long value = converted(PyLong_AsLong(through_int_slot(object).get()));
    require(min <= value && value <= max, PyExc_OverflowError, "value too large to convert to %s",
            type_name);
    return value;
}

unsigned long to_unsigned_within(const Ref& object, unsigned long max, const char* type_name) {
    const Ref integer = through_int_slot(object);
    require(!integer.compare(Py_LT, 0), PyExc_OverflowError, "can't convert negative value to %s",
            type_name);
    const unsigned long value = PyLong_AsUnsignedLong(integer.get());
    throw_if_pending();
    require(value <= max, PyExc_OverflowError, "value too large to convert to %s", type_name);
    return value;
}

}  // namespace vexilon::host
