// The arguments of a call from Python: bound to a signature, then converted by name.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "_host/array.hpp"
#include "_host/ref.hpp"
#include "_host/scalar.hpp"

namespace vexilon::host {

/// A function's name and parameters, written as in Python: "smooth(image, radius=1)".
///
/// A single parameter may be followed by "/" to refuse keywords, and "*args, **kwargs" at the end
/// lets further arguments pass unread; "*args" alone takes positional ones only. Methods leave out
/// `self`.
struct Signature {
    Signature(std::string_view text, std::string_view class_name = {});

    /// Where a parameter stands in the list.
    std::size_t position(std::string_view parameter) const;

    std::string name;
    std::string qualified_name;  // within the module
    std::vector<std::string> parameters;
    Index required = 0;
    bool positional_only = false;
    bool open_ended = false;
    bool variadic = false;
    Ref defaults;  // a tuple, for the parameters after the required ones
    Ref code;      // a code object with these names, for introspection
};

/// One call's arguments. The order in which a function asks for them is the order of its errors.
class Call {
public:
    static constexpr std::size_t max_parameters = 64;

    Call(const Signature& signature, PyObject* const* positional, Index count, PyObject* keywords);
    Call(const Signature& signature, PyObject* tuple, PyObject* keywords)
        : Call(signature, &PyTuple_GET_ITEM(tuple, 0), PyTuple_GET_SIZE(tuple), keywords) {}

    Ref operator[](const char* name) const {
        return Ref::borrow(values_[signature_.position(name)]);
    }

    /// The positional arguments that "*args" stands for.
    std::span<PyObject* const> rest() const { return rest_; }

    /// Through `__index__`: floats are refused.
    Index index(const char* name) const { return to_index((*this)[name]); }

    /// Through `__int__`: floats are truncated.
    template <std::integral Int>
    Int integer(const char* name, const char* type_name = integer_name<Int>()) const {
        return to_integer<Int>((*this)[name], type_name);
    }

    /// Through `__index__`, with the texts of `integer`: floats are refused.
    template <std::integral Int>
    Int whole(const char* name, const char* type_name = integer_name<Int>()) const {
        return to_whole<Int>((*this)[name], type_name);
    }

    template <std::floating_point Real = double>
    Real real(const char* name) const {
        return static_cast<Real>(to_real((*this)[name]));
    }

    bool flag(const char* name) const { return (*this)[name].truth(); }

    /// A C-contiguous buffer, which must be writable unless T is const.
    template <class T, std::size_t N>
    Array<T, N> array(const char* name, const ArrayOptions& options = {}) const {
        return Array<T, N>(options.or_none ? (*this)[name] : not_none(name), options);
    }

    /// A buffer with any strides, which must be writable unless T is const.
    template <class T, std::size_t N>
    StridedArray<T, N> strided(const char* name, const ArrayOptions& options = {}) const {
        return StridedArray<T, N>(options.or_none ? (*this)[name] : not_none(name), options);
    }

    Ref not_none(const char* name) const;

    /// None, or an instance of `type` or of a subclass.
    Ref instance_or_none(const char* name, PyTypeObject& type) const;

    /// None, or an instance of `type` itself.
    Ref exactly_or_none(const char* name, PyTypeObject& type) const;

    /// None, or a NumPy array of any kind.
    Ref ndarray_or_none(const char* name) const;

private:
    void check_keywords(Index positional_count) const;

    const Signature& signature_;
    /// A private copy, so that no code which a conversion runs can free a value still to be read.
    Ref keywords_;
    std::array<PyObject*, max_parameters> values_;
    std::span<PyObject* const> rest_;
};

}  // namespace vexilon::host
