#include "_host/lock.hpp"

#include <unistd.h>

namespace vexilon::host {

Unlocked::~Unlocked() {
    try {
        PyEval_RestoreThread(state_);
    } catch (...) {
        park_thread();
    }
}

void park_thread() noexcept {
    for (;;) pause();
}

}  // namespace vexilon::host
