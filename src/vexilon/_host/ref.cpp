#include "_host/ref.hpp"

#include "_host/lock.hpp"

namespace vexilon::host {
namespace {

PyObject* call_object(PyObject* callable, PyObject* args, PyObject* keywords) noexcept {
    try {
        return PyObject_Call(callable, args, keywords);
    } catch (...) {
        park_thread();  // the callee let go of the lock and the interpreter has gone since
    }
}

}  // namespace

Ref Ref::attr(const char* name) const {
    // An interned name finds the interpreter's attribute cache warm, and does not pile up in it.
    return steal(PyObject_GetAttr(object_, steal(PyUnicode_InternFromString(name)).get()));
}

void Ref::set_attr(const char* name, const Ref& value) const {
    checked(PyObject_SetAttrString(object_, name, value.get()));
}

Ref Ref::operator[](const Ref& key) const { return steal(PyObject_GetItem(object_, key.get())); }

void Ref::set_item(const Ref& key, const Ref& value) const {
    checked(PyObject_SetItem(object_, key.get(), value.get()));
}

Ref Ref::call(std::initializer_list<Ref> args, std::initializer_list<Keyword> keywords) const {
    const Ref dict = make_dict();
    for (const auto& [name, value] : keywords) {
        checked(PyDict_SetItemString(dict.get(), name, value.get()));
    }
    return apply(make_tuple(args), dict.get());
}

Ref Ref::apply(const Ref& args, PyObject* keywords) const {
    return steal(call_object(object_, args.get(), keywords));
}

Index Ref::size() const { return checked(PyObject_Size(object_)); }

bool Ref::truth() const { return checked(PyObject_IsTrue(object_)) != 0; }

std::string Ref::str() const {
    const Ref text = steal(PyObject_Str(object_));
    Index length = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(text.get(), &length);
    if (utf8 == nullptr) throw PythonError();
    return {utf8, static_cast<std::size_t>(length)};
}

Ref Ref::comparison(int operation, const Ref& other) const {
    return steal(PyObject_RichCompare(object_, other.get(), operation));
}

void Ref::unpack_into(std::span<Ref> items) const {
    Index count = 0;
    for (const Ref& item : *this) {
        require(count < std::ssize(items), PyExc_ValueError,
                "too many values to unpack (expected %zd)", count);
        items[count++] = item;
    }
    require(count == std::ssize(items), PyExc_ValueError, "need more than %zd value%.1s to unpack",
            count, count == 1 ? "" : "s");
}

Iterator::Iterator(const Ref& iterable) : iterator_(Ref::steal(PyObject_GetIter(iterable.get()))) {
    ++*this;
}

Iterator& Iterator::operator++() {
    PyObject* next = PyIter_Next(iterator_.get());
    if (next == nullptr) throw_if_pending();
    item_ = next != nullptr ? Ref::steal(next) : Ref();
    return *this;
}

Ref operator+(const Ref& a, const Ref& b) { return Ref::steal(PyNumber_Add(a.get(), b.get())); }
Ref operator-(const Ref& a, const Ref& b) {
    return Ref::steal(PyNumber_Subtract(a.get(), b.get()));
}
Ref operator*(const Ref& a, const Ref& b) {
    return Ref::steal(PyNumber_Multiply(a.get(), b.get()));
}
Ref operator/(const Ref& a, const Ref& b) {
    return Ref::steal(PyNumber_TrueDivide(a.get(), b.get()));
}

Ref power(const Ref& base, const Ref& exponent) {
    return Ref::steal(PyNumber_Power(base.get(), exponent.get(), Py_None));
}

Ref make_tuple(std::initializer_list<Ref> items) {
    Ref tuple = Ref::steal(PyTuple_New(std::ssize(items)));
    Index position = 0;
    for (Ref item : items) PyTuple_SET_ITEM(tuple.get(), position++, item.release());
    return tuple;
}

Ref make_list(std::initializer_list<Ref> items) {
    Ref list = Ref::steal(PyList_New(std::ssize(items)));
    Index position = 0;
    for (Ref item : items) PyList_SET_ITEM(list.get(), position++, item.release());
    return list;
}

Ref make_dict() { return Ref::steal(PyDict_New()); }

void append(const Ref& list, const Ref& item) { checked(PyList_Append(list.get(), item.get())); }

Ref slice(const Ref& start, const Ref& stop, const Ref& step) {
    return Ref::steal(PySlice_New(start.get(), stop.get(), step.get()));
}

}  // namespace vexilon::host
