// The one layer that talks to the interpreter. A module's face includes this header and nothing
// else of Python.
//
// Every extension module links its own copy, so "the module" (its name in tracebacks, its
// globals) always means the one whose code is running.
#pragma once

#include "_host/array.hpp"
#include "_host/call.hpp"
#include "_host/class.hpp"
#include "_host/entry_point.hpp"
#include "_host/error.hpp"
#include "_host/lock.hpp"
#include "_host/memory_view.hpp"
#include "_host/module.hpp"
#include "_host/numpy.hpp"
#include "_host/nursery.hpp"
#include "_host/ref.hpp"
#include "_host/scalar.hpp"
#include "_host/variants.hpp"
