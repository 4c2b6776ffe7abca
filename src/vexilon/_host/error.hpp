// Failures travel as C++ exceptions and become Python ones where the interpreter called in.
//
// Algorithms know nothing of Python and throw the standard ones:
//   std::bad_alloc, std::length_error   MemoryError
//   std::invalid_argument               ValueError
//   std::out_of_range                   IndexError
//   std::overflow_error                 OverflowError
#pragma once

#include <exception>

#include "_host/python.hpp"

namespace vexilon::host {

/// Says that a Python exception is pending.
struct PythonError : std::exception {};

/// Raises `type`. With arguments, `message` is a format for PyUnicode_FromFormat.
template <class... Args>
[[noreturn]] void raise(PyObject* type, const char* message, Args... args) {
    static_assert((... && std::is_scalar_v<Args>), "pass objects as ref.get()");
    if constexpr (sizeof...(Args) == 0) {
        PyErr_SetString(type, message);
    } else {
        PyErr_Format(type, message, args...);
    }
    throw PythonError();
}

/// Raises `type` without a message.
[[noreturn]] void raise(PyObject* type);

template <class... Args>
void require(bool condition, PyObject* type, Args... message) {
    if (!condition) [[unlikely]]
        raise(type, message...);
}

/// Passes on the result of an interpreter function that reports failure by a negative number.
template <class Status>
Status checked(Status status) {
    if (status < 0) [[unlikely]]
        throw PythonError();
    return status;
}

/// For routines that report failure only by leaving an exception pending.
inline void throw_if_pending() {
    if (PyErr_Occurred() != nullptr) [[unlikely]]
        throw PythonError();
}

/// Sets the pending exception aside for a scope. Errors of that scope are dropped.
class SuspendedError {
public:
    SuspendedError() { PyErr_Fetch(&type_, &value_, &traceback_); }
    ~SuspendedError() { PyErr_Restore(type_, value_, traceback_); }

    SuspendedError(const SuspendedError&) = delete;
    SuspendedError& operator=(const SuspendedError&) = delete;

private:
    PyObject *type_ = nullptr, *value_ = nullptr, *traceback_ = nullptr;
};

/// In a handler of PythonError: drops the pending exception if it is a `type`, else rethrows.
void discard_or_rethrow(PyObject* type);

/// In a handler of std::exception: makes the exception being handled the pending one.
void translate_exception() noexcept;

/// Adds a traceback entry to the pending exception, named by `prefix`, the module and `routine`.
void add_traceback_entry(const char* prefix, const char* routine) noexcept;

/// Runs `body` as the module's `routine`. A failure is left pending, with a traceback entry of
/// that name, and gives false. This is the form for code that the interpreter or another module
/// calls.
template <class Body>
bool guarded(const char* routine, Body&& body) {
    try {
        body();
        return true;
    } catch (const std::exception&) {
        translate_exception();
        add_traceback_entry("", routine);
        return false;
    }
}

/// Runs `body` as an inner `routine` of the module, which has a traceback entry of its own.
template <class Body>
decltype(auto) traced(const char* routine, Body&& body) {
    try {
        return body();
    } catch (const std::exception&) {
        translate_exception();
        add_traceback_entry("", routine);
        throw PythonError();
    }
}

/// Hands the pending exception to the interpreter's handler for errors that nobody can catch.
void report_unraisable(const char* routine) noexcept;

/// Runs `body` as a `routine` that cannot fail: an error goes to that handler and gives zero.
template <class Body>
auto unraisable(const char* routine, Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const std::exception&) {
        translate_exception();
        report_unraisable(routine);
        return decltype(body())();
    }
}

}  // namespace vexilon::host
