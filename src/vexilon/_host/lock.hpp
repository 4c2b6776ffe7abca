// The interpreter lock.
#pragma once

#include "_host/python.hpp"

namespace vexilon::host {

/// Releases the interpreter lock for a scope, in which no Python object may be touched.
class Unlocked {
public:
    Unlocked() : state_(PyEval_SaveThread()) {}
    ~Unlocked();

    Unlocked(const Unlocked&) = delete;
    Unlocked& operator=(const Unlocked&) = delete;

private:
    PyThreadState* state_;
};

/// An interpreter that is shutting down ends a daemon thread by unwinding its stack when it next
/// asks for the lock. Destructors must not run then, so whoever catches that parks the thread.
[[noreturn]] void park_thread() noexcept;

}  // namespace vexilon::host
