// Results made of very many small containers. While such a result grows, the garbage collector
// would go over all of it again and again, which takes longer than building it.
#pragma once

#include <initializer_list>
#include <type_traits>
#include <vector>

#include "_host/ref.hpp"

namespace vexilon::host {

/// A tuple of numbers. It can be part of no cycle, so the collector never needs to see it.
template <class... Numbers>
    requires(sizeof...(Numbers) > 0 && (... && std::is_arithmetic_v<Numbers>))
Ref make_number_tuple(Numbers... numbers) {
    Ref tuple = make_tuple({numbers...});
    PyObject_GC_UnTrack(tuple.get());
    return tuple;
}

/// Makes lists that the collector does not see until the nursery goes.
class Nursery {
public:
    Nursery() = default;
    Nursery(const Nursery&) = delete;
    Nursery& operator=(const Nursery&) = delete;

    ~Nursery() {
        for (const Ref& list : lists_) PyObject_GC_Track(list.get());
    }

    Ref make_list(std::initializer_list<Ref> items) {
        const Ref& list = lists_.emplace_back(host::make_list(items));
        PyObject_GC_UnTrack(list.get());
        return list;
    }

private:
    std::vector<Ref> lists_;
};

}  // namespace vexilon::host
