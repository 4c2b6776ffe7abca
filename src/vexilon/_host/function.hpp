// Built-in functions and methods: the bridge from the interpreter's calling conventions to a body
// that takes a Call, returns a Ref (or nothing, for None) and throws.
#pragma once

#include <string_view>
#include <type_traits>

#include "_host/call.hpp"

namespace vexilon::host {

/// Runs `body` as `routine` and hands its result to the interpreter.
template <class Body>
PyObject* respond(const char* routine, Body&& body) {
    Ref result;
    guarded(routine, [&] {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            result = none();
        } else {
            result = body();
        }
    });
    return result.release();
}

/// Makes the interpreter's record of a function. Functions of no parameters, or of one that is
/// positional only, use the interpreter's own argument check and `simple`; all others `general`.
PyMethodDef* define_method(const Signature& signature, std::string_view text, const char* doc,
                           PyCFunction simple, PyCFunctionWithKeywords general);

/// The entry from the interpreter to `Invoke(self, call)`. The interpreter passes no context, so
/// the signature lives with the instantiation: a body can be registered only once.
template <auto Invoke>
struct Trampoline {
    static inline const Signature* signature = nullptr;

    static PyObject* general(PyObject* self, PyObject* args, PyObject* keywords) {
        return respond(signature->qualified_name.c_str(),
                       [&] { return Invoke(self, Call(*signature, args, keywords)); });
    }

    static PyObject* simple(PyObject* self, PyObject* argument) {
        return respond(signature->qualified_name.c_str(), [&] {
            return Invoke(self, Call(*signature, &argument, argument != nullptr ? 1 : 0, nullptr));
        });
    }

    /// Like the module itself, what this allocates stays for the life of the process.
    static PyMethodDef* define(std::string_view text, const char* doc,
                               std::string_view class_name = {}) {
        signature = new Signature(text, class_name);
        return define_method(*signature, text, doc, simple, general);
    }

    static bool is_behind(const Ref& callable) {
        if (!PyCFunction_Check(callable.get())) return false;
        const auto* function = reinterpret_cast<PyCFunctionObject*>(callable.get());
        return function->m_ml->ml_name == signature->name.c_str();
    }
};

}  // namespace vexilon::host
