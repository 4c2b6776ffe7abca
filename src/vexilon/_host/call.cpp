#include "_host/call.hpp"

#include <algorithm>
#include <stdexcept>

#include "_host/module.hpp"

namespace vexilon::host {
namespace {

/// Has the interpreter parse a signature, by defining an empty function with it.
Ref define_function(const std::string& name, std::string_view signature) {
    const Ref scope = make_dict();
    const std::string source = "def " + std::string(signature) + ": pass";
    Ref::steal(PyRun_String(source.c_str(), Py_file_input, scope.get(), scope.get()));
    return scope[name.c_str()];
}

[[noreturn]] void raise_wrong_count(const Signature& signature, Index given) {
    const Index most = std::ssize(signature.parameters);
    const bool too_few = given < signature.required;
    const Index expected = too_few ? signature.required : most;
    const bool fixed = signature.required == most && !signature.variadic;
    const char* bound = fixed ? "exactly" : too_few ? "at least" : "at most";
    raise(PyExc_TypeError, "%.200s() takes %.8s %zd positional argument%.1s (%zd given)",
          signature.name.c_str(), bound, expected, expected == 1 ? "" : "s", given);
}

Ref of_type(Ref object, bool matches, const char* name, const PyTypeObject& type) {
    require(matches || object.is_none(), PyExc_TypeError,
            "Argument '%.200s' has incorrect type (expected %.200s, got %.200s)", name,
            type.tp_name, object.type_name());
    return object;
}

}  // namespace

Signature::Signature(std::string_view text, std::string_view class_name)
    : name(text.substr(0, text.find('('))),
      qualified_name(class_name.empty() ? name : std::string(class_name) + "." + name),
      positional_only(text.ends_with(", /)")),
      open_ended(text.ends_with("**kwargs)")),
      variadic(text.find('*') != text.npos) {
    // Interpreters before 3.8 do not know the slash.
    const Ref function = define_function(
        name, positional_only ? std::string(text.substr(0, text.rfind(','))) + ")" : text);

    code = function.attr("__code__");
    defaults = function.attr("__defaults__");
    if (defaults.is_none()) defaults = make_tuple({});
    for (const Ref& parameter : code.attr("co_varnames")[slice(0, code.attr("co_argcount"))]) {
        parameters.push_back(parameter.str());
    }
    required = std::ssize(parameters) - defaults.size();
    if (parameters.size() > Call::max_parameters) throw std::logic_error("too many parameters");
}

std::size_t Signature::position(std::string_view parameter) const {
    const auto found = std::ranges::find(parameters, parameter);
    if (found == parameters.end()) throw std::logic_error("undeclared parameter");
    return found - parameters.begin();
}

Call::Call(const Signature& signature, PyObject* const* positional, Index count, PyObject* keywords)
    : signature_(signature) {
    const Index total = std::ssize(signature.parameters);
    if (count > total) {
        if (!signature.variadic) raise_wrong_count(signature, count);
        rest_ = {positional + total, positional + count};
        count = total;
    }
    std::copy_n(positional, count, values_.begin());

    if (keywords != nullptr) keywords_ = Ref::steal(PyDict_Copy(keywords));
    for (Index slot = count; slot < total; ++slot) {
        const char* name = signature.parameters[slot].c_str();
        PyObject* value =
            keywords != nullptr ? PyDict_GetItemString(keywords_.get(), name) : nullptr;
        if (value == nullptr) {
            if (slot < signature.required) raise_wrong_count(signature, slot);
            value = PyTuple_GET_ITEM(signature.defaults.get(), slot - signature.required);
        }
        values_[slot] = value;
    }
    if (keywords != nullptr) check_keywords(count);
}

void Call::check_keywords(Index positional_count) const {
    const char* function = signature_.name.c_str();
    const auto& parameters = signature_.parameters;
    for (const Ref& key : keywords_) {
        require(PyUnicode_Check(key.get()), PyExc_TypeError, "%.200s() keywords must be strings",
                function);
        const auto found = std::ranges::find_if(parameters, [&](const std::string& name) {
            return PyUnicode_CompareWithASCIIString(key.get(), name.c_str()) == 0;
        });
        if (found == parameters.end()) {
            require(signature_.open_ended, PyExc_TypeError,
                    "%s() got an unexpected keyword argument '%U'", function, key.get());
        } else {
            require(found - parameters.begin() >= positional_count, PyExc_TypeError,
                    "%s() got multiple values for keyword argument '%U'", function, key.get());
        }
    }
}

Ref Call::not_none(const char* name) const {
    Ref object = (*this)[name];
    require(!object.is_none(), PyExc_TypeError, "Argument '%.200s' must not be None", name);
    return object;
}

Ref Call::instance_or_none(const char* name, PyTypeObject& type) const {
    const Ref object = (*this)[name];
    return of_type(object, PyObject_TypeCheck(object.get(), &type), name, type);
}

Ref Call::exactly_or_none(const char* name, PyTypeObject& type) const {
    const Ref object = (*this)[name];
    return of_type(object, Py_TYPE(object.get()) == &type, name, type);
}

Ref Call::ndarray_or_none(const char* name) const { return instance_or_none(name, ndarray_type()); }

}  // namespace vexilon::host
