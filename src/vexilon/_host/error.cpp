#include "_host/error.hpp"

#include <frameobject.h>

#include <array>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "_host/module.hpp"

namespace vexilon::host {
namespace {

/// Does not allocate, as the failure being reported may be a lack of memory.
std::array<char, 256> qualified_name(const char* prefix, const char* routine) {
    std::array<char, 256> name{};
    std::snprintf(name.data(), name.size(), "%s%s%s%s", prefix, module_name(),
                  *routine != '\0' ? "." : "", routine);
    return name;
}

PyFrameObject* new_frame(const char* name) {
    const SuspendedError suspended;
    PyCodeObject* code = PyCode_NewEmpty("<vexilon>", name, 1);
    PyObject* globals = PyDict_New();
    PyFrameObject* frame = nullptr;
    if (code != nullptr && globals != nullptr) {
        frame = PyFrame_New(PyThreadState_Get(), code, globals, nullptr);
    }
    Py_XDECREF(code);
    Py_XDECREF(globals);
    return frame;
}

}  // namespace

void raise(PyObject* type) {
    PyErr_SetNone(type);
    throw PythonError();
}

void discard_or_rethrow(PyObject* type) {
    if (PyErr_ExceptionMatches(type) == 0) throw;
    PyErr_Clear();
}

void translate_exception() noexcept {
    try {
        throw;
    } catch (const PythonError&) {
        return;
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::length_error&) {
        PyErr_NoMemory();
    } catch (const std::invalid_argument& error) {
        PyErr_SetString(PyExc_ValueError, error.what());
    } catch (const std::out_of_range& error) {
        PyErr_SetString(PyExc_IndexError, error.what());
    } catch (const std::overflow_error& error) {
        PyErr_SetString(PyExc_OverflowError, error.what());
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_RuntimeError, error.what());
    }
}

void add_traceback_entry(const char* prefix, const char* routine) noexcept {
    if (PyFrameObject* frame = new_frame(qualified_name(prefix, routine).data())) {
        PyTraceBack_Here(frame);
        Py_DECREF(frame);
    }
}

void report_unraisable(const char* routine) noexcept {
    PyObject* context = nullptr;
    {
        const SuspendedError suspended;
        context = PyUnicode_FromString(qualified_name("", routine).data());
    }
    PyErr_WriteUnraisable(context);
    Py_XDECREF(context);
}

}  // namespace vexilon::host
