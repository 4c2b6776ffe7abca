#include "restoration/unwrap_line.hpp"

#include "_shared/grid.hpp"
#include "restoration/phase.hpp"

namespace vexilon::restoration {

void unwrap_line(View<const double, 1> wrapped, View<double, 1> unwrapped) {
    if (wrapped.empty()) return;
    // Writing in place is safe; writing ahead of the reading is not.
    if (may_overlap(wrapped, unwrapped) && unwrapped.data() > wrapped.data()) {
        return unwrap_line(Grid<double, 1>::copy_of(wrapped), unwrapped);
    }

    double previous = unwrapped[0] = wrapped[0];
    Index periods = 0;
    for (Index i = 1; i < wrapped.size(); ++i) {
        const double value = wrapped[i];
        periods += find_wrap(value, previous);
        unwrapped[i] = value + period * static_cast<double>(periods);
        previous = value;
    }
}

}  // namespace vexilon::restoration
