// A module's start-up, and its namespace afterwards.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "_host/entry_point.hpp"
#include "_host/function.hpp"
#include "_host/ref.hpp"

namespace vexilon::host {

/// The module's dotted name.
const char* module_name() noexcept;

/// What `name` means in the module at this moment: a global, or else a built-in.
Ref global(const char* name);

/// The built-in of that name at this moment, whatever the module's globals hold.
Ref builtin(const char* name);

/// NumPy's array type, once Module::check_numpy_types has run.
PyTypeObject& ndarray_type();

/// False under `python -O`.
bool assertions_enabled();

Ref import_module(const char* dotted_name);

/// An attribute of a module that must be a class.
Ref import_type(const char* module, const char* name);

/// The module under construction. Its start-up is a list of these calls.
class Module {
public:
    explicit Module(Ref object);

    void set(const char* name, const Ref& value) const { object_.set_attr(name, value); }

    /// Defines a function. `Body` takes a Call and returns a Ref, or nothing for None.
    template <auto Body>
    void def(std::string_view signature, const char* doc = nullptr) const {
        add_function(Trampoline<&invoke<Body>>::define(signature, doc));
    }

    /// Fails unless the interpreter has all these built-ins.
    void check_builtins(std::initializer_list<const char*> names) const;

    /// Fails unless NumPy loads and has its types. No field of theirs is read, so their sizes,
    /// which change between its releases, do not matter.
    void check_numpy_types() const;

    /// Binds a module of the same package, or else the top-level one of that name.
    void import_nearest(const char* name, const char* alias) const;
    void import_numpy() const { import_nearest("numpy", "np"); }

    /// `from source import name as alias`, where `source` may begin with dots.
    void import_from(std::string_view source, const char* name, const char* alias = nullptr) const;

    template <class Function>
    void publish(const EntryPoint<Function>& entry,
                 std::type_identity_t<Function>* function) const {
        publish(entry.key, entry.signature, reinterpret_cast<void*>(function));
    }

    /// Imports the publisher. The routine stays valid for the life of the process.
    template <class Function>
    Function* bind(const EntryPoint<Function>& entry) const {
        return reinterpret_cast<Function*>(bind(entry.module, entry.key, entry.signature));
    }

private:
    template <auto Body>
    static auto invoke(PyObject* /*module*/, const Call& call) {
        return Body(call);
    }

    void add_function(PyMethodDef* method) const;
    void publish(const char* key, const char* signature, void* function) const;
    static void* bind(const char* module, const char* key, const char* signature);

    Ref object_;
    std::string package_;
};

/// Runs the steps that every start-up has, with `body` in their midst.
PyObject* start_module(const char* dotted_name, bool is_main, void (*body)(const Module&));

}  // namespace vexilon::host

/// Declares the extension module `package.name`; the block that follows is its start-up.
/// A program that embeds the interpreter may set the exported flag to run it as "__main__".
// `module` names a parameter, which cannot be parenthesised.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define VEXILON_MODULE(package, name, module)                                                \
    static void start_up(const ::vexilon::host::Module&);                                    \
    extern "C" {                                                                             \
    [[gnu::visibility("default")]] std::int32_t vexilon_is_main_##name = 0;                  \
    [[gnu::visibility("default")]] PyObject* PyInit_##name() {                               \
        return ::vexilon::host::start_module(package "." #name, vexilon_is_main_##name != 0, \
                                             start_up);                                      \
    }                                                                                        \
    }                                                                                        \
    static void start_up(const ::vexilon::host::Module& module)
// NOLINTEND(bugprone-macro-parentheses)
