#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <type_traits>

#include "_shared/view.hpp"

static_assert(std::is_same_v<vexilon::Index, Py_ssize_t>);
