// Walks over boxes of lattice positions.
#pragma once

#include "_shared/view.hpp"

namespace vexilon::restoration {

/// Calls `visit(position)`, in C order, from `begin` up to but without `end` along every axis.
template <std::size_t N, class Visit, std::size_t Axis = 0>
void for_each_position(Shape<N> begin, const Shape<N>& end, const Visit& visit) {
    for (; begin[Axis] < end[Axis]; ++begin[Axis]) {
        if constexpr (Axis + 1 == N) {
            visit(begin);
        } else {
            for_each_position<N, Visit, Axis + 1>(begin, end, visit);
        }
    }
}

}  // namespace vexilon::restoration
