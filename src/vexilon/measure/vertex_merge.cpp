#include "measure/vertex_merge.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "_host/nursery.hpp"

namespace vexilon::measure {
namespace {

using namespace host;

bool is_list_or_tuple(PyObject* object) {
    return PyList_CheckExact(object) || PyTuple_CheckExact(object);
}

// The usual points, tuples of three ordinary numbers, are equal exactly if their coordinates are
// as doubles. Those are much cheaper to compare and to hash.

using Coordinates = std::array<double, 3>;

struct CoordinateHash {
    std::size_t operator()(const Coordinates& point) const noexcept {
        std::uint64_t hash = 0;
        for (const double value : point) {
            // Adding zero makes -0.0 positive. The factor is 2^64 over the golden ratio.
            hash = (std::rotl(hash, 32) ^ std::bit_cast<std::uint64_t>(value + 0.0)) *
                   0x9e3779b97f4a7c15;
        }
        return hash;
    }
};

/// NaN for anything but a float, or an int that a double holds exactly.
double exact_value(PyObject* number) {
    if (PyFloat_CheckExact(number)) return PyFloat_AS_DOUBLE(number);
    if (!PyLong_CheckExact(number)) return NAN;
    int overflow = 0;
    const auto value = static_cast<double>(PyLong_AsLongAndOverflow(number, &overflow));
    return overflow == 0 && std::abs(value) < 0x1p53 ? value : NAN;
}

bool read_coordinates(PyObject* point, Coordinates& out) {
    if (!PyTuple_CheckExact(point) || PyTuple_GET_SIZE(point) != 3) return false;
    for (int axis = 0; axis < 3; ++axis) {
        out[axis] = exact_value(PyTuple_GET_ITEM(point, axis));
        if (std::isnan(out[axis])) return false;
    }
    return true;
}

/// Gives up at the first unusual triangle or point. No Python code runs while it reads the input.
std::optional<IndexedMesh> merge_by_coordinates(const Ref& trilist) {
    IndexedMesh mesh;
    const Index n_tris = trilist.size();
    std::unordered_map<Coordinates, Ref, CoordinateHash> numbers(n_tris);
    std::vector<std::array<PyObject*, 3>> faces;
    for (Index i = 0; i < n_tris; ++i) {
        PyObject* triangle = PyList_GET_ITEM(trilist.get(), i);
        if (!is_list_or_tuple(triangle) || Py_SIZE(triangle) < 3) return std::nullopt;
        PyObject* const* points = PySequence_Fast_ITEMS(triangle);
        std::array<Coordinates, 3> at;
        for (int k = 0; k < 3; ++k) {
            if (!read_coordinates(points[k], at[k])) return std::nullopt;
        }
        if (at[0] == at[1] || at[0] == at[2] || at[1] == at[2]) continue;

        const auto number = [&](int k) {
            const auto [entry, is_new] = numbers.try_emplace(at[k]);
            if (is_new) {
                entry->second = mesh.vert_list.size();
                append(mesh.vert_list, Ref::borrow(points[k]));
            }
            return entry->second.get();
        };
        faces.push_back({number(0), number(1), number(2)});
    }

    Nursery nursery;
    for (const auto [a, b, c] : faces) {
        append(mesh.face_list, nursery.make_list({Ref::borrow(a), Ref::borrow(b), Ref::borrow(c)}));
    }
    return mesh;
}

// Any other points are left to Python.

/// Comparing or hashing a point may run code that changes the triangle, so each read is checked.
class Triangle {
public:
    explicit Triangle(PyObject* object)
        : object_(Ref::borrow(object)), is_plain_(is_list_or_tuple(object)) {}

    Ref operator[](Index corner) const {
        if (!is_plain_) return object_[corner];
        check_length();
        return Ref::borrow(PySequence_Fast_GET_ITEM(object_.get(), corner));
    }

    void check_length() const {
        require(!is_plain_ || Py_SIZE(object_.get()) >= 3, PyExc_IndexError,
                "a triangle must have three points");
    }

    bool is_degenerate() const { return coincide(0, 1) || coincide(0, 2) || coincide(1, 2); }

private:
    bool coincide(Index a, Index b) const { return (*this)[a].compare(Py_EQ, (*this)[b]); }

    Ref object_;
    bool is_plain_;
};

/// Numbers points in the order of their first appearance, and lists them in that order.
class Numbering {
public:
    explicit Numbering(Ref vert_list) : vert_list_(std::move(vert_list)) {}

    Ref operator()(const Ref& point) {
        Ref number = Ref::borrow(PyDict_SetDefault(vert_index_.get(), point.get(), next_.get()));
        if (number.is_null()) throw PythonError();
        if (number.is(next_)) {
            append(vert_list_, point);
            next_ = vert_list_.size();
        }
        return number;
    }

private:
    Ref vert_list_;
    Ref vert_index_ = make_dict();
    Ref next_ = 0;
};

IndexedMesh merge_by_equality(const Ref& trilist) {
    const Index n_tris = trilist.size();
    IndexedMesh mesh;
    Nursery nursery;
    Numbering number(mesh.vert_list);
    const auto check_unchanged = [&] {
        require(PyList_GET_SIZE(trilist.get()) == n_tris, PyExc_ValueError,
                "trilist changed size during the merge");
    };

    for (Index i = 0; i < n_tris; ++i) {
        check_unchanged();
        const Triangle triangle(PyList_GET_ITEM(trilist.get(), i));
        if (!triangle.is_degenerate()) {
            append(mesh.face_list, nursery.make_list({number(triangle[0]), number(triangle[1]),
                                                      number(triangle[2])}));
        }
        triangle.check_length();
    }
    check_unchanged();
    return mesh;
}

}  // namespace

IndexedMesh merge_vertices(const Ref& trilist) {
    if (auto mesh = merge_by_coordinates(trilist)) return *std::move(mesh);
    return merge_by_equality(trilist);
}

}  // namespace vexilon::measure
