// Python objects as C++ values. Whatever fails here throws PythonError.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <tuple>
#include <utility>

#include "_host/error.hpp"

namespace vexilon::host {

struct Keyword;
class Iterator;

/// An owned reference, or null. Numbers, texts and shapes convert to one by themselves.
class Ref {
public:
    Ref() = default;
    Ref(const Ref& other) : object_(other.object_) { Py_XINCREF(object_); }
    Ref(Ref&& other) noexcept : object_(other.release()) {}
    ~Ref() { Py_XDECREF(object_); }

    /// Drops the old object last, so its finaliser finds this reference already valid.
    Ref& operator=(Ref other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }

    template <class Number>
        requires std::is_arithmetic_v<Number>
    Ref(Number value) : Ref(steal(new_number(value))) {}

    Ref(const char* text) : Ref(steal(PyUnicode_FromString(text))) {}

    template <std::size_t N>
    Ref(const Shape<N>& shape);

    /// Takes over the result of an interpreter function, for which null means failure.
    static Ref steal(PyObject* object) {
        if (object == nullptr) [[unlikely]]
            throw PythonError();
        Ref ref;
        ref.object_ = object;
        return ref;
    }

    static Ref borrow(PyObject* object) noexcept {
        Ref ref;
        ref.object_ = object;
        Py_XINCREF(object);
        return ref;
    }

    PyObject* get() const { return object_; }
    [[nodiscard]] PyObject* release() { return std::exchange(object_, nullptr); }

    bool is_null() const { return object_ == nullptr; }
    bool is_none() const { return object_ == Py_None; }
    bool is(const Ref& other) const { return object_ == other.object_; }
    const char* type_name() const { return Py_TYPE(object_)->tp_name; }

    Ref attr(const char* name) const;
    void set_attr(const char* name, const Ref& value) const;

    Ref operator[](const Ref& key) const;
    void set_item(const Ref& key, const Ref& value) const;

    /// Calls the object: `f(a, b)`, or with keywords `f.call({a, b}, {{"axis", 0}})`.
    template <class... Args>
    Ref operator()(const Args&... args) const;
    Ref call(std::initializer_list<Ref> args, std::initializer_list<Keyword> keywords) const;
    Ref apply(const Ref& args, PyObject* keywords) const;

    Index size() const;
    bool truth() const;
    std::string str() const;

    /// The result of a comparison such as Py_LT, which for arrays is an array, and its truth.
    Ref comparison(int operation, const Ref& other) const;
    bool compare(int operation, const Ref& other) const {
        return comparison(operation, other).truth();
    }

    Iterator begin() const;
    std::default_sentinel_t end() const { return {}; }

    /// The items of an iterable that must have exactly N.
    template <std::size_t N>
    std::array<Ref, N> unpack() const {
        std::array<Ref, N> items;
        unpack_into(items);
        return items;
    }

private:
    template <class Number>
    static PyObject* new_number(Number value) {
        if constexpr (std::same_as<Number, bool>) {
            return PyBool_FromLong(value);
        } else if constexpr (std::floating_point<Number>) {
            return PyFloat_FromDouble(value);
        } else if constexpr (std::signed_integral<Number>) {
            return PyLong_FromLong(value);
        } else {
            return PyLong_FromUnsignedLong(value);
        }
    }

    void unpack_into(std::span<Ref> items) const;

    PyObject* object_ = nullptr;
};

/// A reference that a module holds until the process ends. It is never dropped, since nothing
/// may run after the interpreter is gone.
class Kept {
public:
    void keep(Ref object) { object_ = object.release(); }
    Ref get() const { return Ref::borrow(object_); }
    bool is(const Ref& other) const { return other.get() == object_; }

private:
    PyObject* object_ = nullptr;
};

struct Keyword {
    const char* name;
    Ref value;
};

/// Lets a range-for loop walk any Python iterable.
class Iterator {
public:
    explicit Iterator(const Ref& iterable);

    const Ref& operator*() const { return item_; }
    Iterator& operator++();
    bool operator==(std::default_sentinel_t) const { return item_.is_null(); }

private:
    Ref iterator_;
    Ref item_;
};

inline Ref none() noexcept { return Ref::borrow(Py_None); }
inline Ref builtin_type(PyTypeObject& type) {
    return Ref::borrow(reinterpret_cast<PyObject*>(&type));
}

Ref operator+(const Ref& a, const Ref& b);
Ref operator-(const Ref& a, const Ref& b);
Ref operator*(const Ref& a, const Ref& b);
Ref operator/(const Ref& a, const Ref& b);
Ref power(const Ref& base, const Ref& exponent);

Ref make_tuple(std::initializer_list<Ref> items);
Ref make_list(std::initializer_list<Ref> items = {});
Ref make_dict();
void append(const Ref& list, const Ref& item);

/// `start:stop:step`; without arguments, a whole axis.
Ref slice(const Ref& start = none(), const Ref& stop = none(), const Ref& step = none());

template <std::size_t N>
Ref::Ref(const Shape<N>& shape)
    : Ref(std::apply([](auto... extents) { return make_tuple({extents...}); }, shape)) {}

template <class... Args>
Ref Ref::operator()(const Args&... args) const {
    return apply(make_tuple({Ref(args)...}), nullptr);
}

inline Iterator Ref::begin() const { return Iterator(*this); }

}  // namespace vexilon::host
