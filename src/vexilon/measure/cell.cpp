#include "measure/cell.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "measure/level_crossing.hpp"

namespace vexilon::measure {
namespace {

constexpr int center_code = 12;
constexpr int places_per_voxel = 4;

/// From a corner's number to its slot, and back.
constexpr std::array<int, 8> corner_slots{0, 1, 3, 2, 4, 5, 7, 6};

/// Where the vertex of each edge code is remembered, relative to the cube's lowest corner.
constexpr struct {
    int layer, dx, dy, place;
} edge_homes[] = {
    {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 1},  // bottom
    {1, 0, 0, 0}, {1, 1, 0, 1}, {1, 0, 1, 0}, {1, 0, 0, 1},  // top
    {0, 0, 0, 2}, {0, 1, 0, 2}, {0, 1, 1, 2}, {0, 0, 1, 2},  // upright
    {0, 0, 0, 3},                                            // centre
};

constexpr int offset(int slot, int axis) { return slot >> axis & 1; }

template <class T>
void double_capacity(std::vector<T>& buffer, std::size_t limit) {
    if (buffer.size() >= limit) throw std::length_error("mesh too large for 32-bit indices");
    buffer.reserve(std::max<std::size_t>(2 * buffer.capacity(), 8));
}

}  // namespace

std::array<float, 3> Vertex::unit_normal() const {
    const double x = normal[0], y = normal[1], z = normal[2];
    const double square = x * x + y * y + z * z;
    const double factor = square > 0 ? 1 / std::sqrt(square) : square;
    return {static_cast<float>(x * factor), static_cast<float>(y * factor),
            static_cast<float>(z * factor)};
}

void Cell::allocate_layers(int nx, int ny) {
    const Index voxels = Index{nx} * ny;
    if (voxels > std::numeric_limits<int>::max() / places_per_voxel) {
        throw std::invalid_argument("the planes of the volume are too large");
    }
    const auto new_layer = [&] {
        return FaceLayer{std::vector<std::int32_t>(voxels * places_per_voxel, -1)};
    };
    face_layers_ = {new_layer(), new_layer()};
    nx_ = nx;
}

void Cell::set_luts(Luts luts) {
    luts_ = std::move(luts);
    edge_ends_ = {};
}

void Cell::new_z_value() {
    std::swap(face_layers_[0], face_layers_[1]);
    face_layers_[1].first_valid = std::ssize(vertices_);
}

void Cell::set_cube(double isovalue, int x, int y, int z, int step,
                    const std::array<double, 8>& values) {
    origin_ = {x, y, z};
    step_ = step;
    for (int k = 0; k < 8; ++k) c_[k] = values[k] - isovalue;
    index_ = static_cast<int>(corner_pattern(c_, 0));
    center_calculated_ = false;
}

void Cell::add_triangles(const Lut& lut, int lut_index, int nt) {
    prepare_for_adding_triangles();
    for (int i = 0; i < 3 * nt; ++i) _add_face_from_edge_index(lut.get2(lut_index, i));
}

void Cell::add_triangles2(const Lut& lut, int lut_index, int lut_index2, int nt) {
    prepare_for_adding_triangles();
    for (int i = 0; i < 3 * nt; ++i) _add_face_from_edge_index(lut.get3(lut_index, lut_index2, i));
}

void Cell::prepare_for_adding_triangles() {
    const auto value = [&](int slot) { return c_[corner_slots[slot]]; };
    double low = 0, high = 0;
    for (int slot = 0; slot < 8; ++slot) {
        low = std::min(low, value(slot));
        high = std::max(high, value(slot));
        corner_weights_[slot] = 1 / (EPSILON + std::abs(value(slot)));
        for (int axis = 0; axis < 3; ++axis) {
            corner_gradients_[slot][axis] = value(slot & ~(1 << axis)) - value(slot | 1 << axis);
        }
    }
    value_range_ = high - low;
}

void Cell::calculate_center_vertex() {
    for (int axis = 0; axis < 3; ++axis) {
        double total = 0, pull = 0, gradient = 0;
        for (const int slot : corner_slots) {
            const double weight = corner_weights_[slot];
            total += weight;
            pull += weight * offset(slot, axis);
            gradient += weight * corner_gradients_[slot][axis];
        }
        center_[axis] = static_cast<float>(pull * step_ / total + origin_[axis]);
        center_gradient_[axis] = static_cast<float>(gradient);
    }
    center_calculated_ = true;
}

int Cell::get_index_in_facelayer(int edge) {
    if (edge < 0 || edge > center_code) [[unlikely]]
        throw std::invalid_argument("edge codes must lie between 0 and 12");
    const auto [layer, dx, dy, place] = edge_homes[edge];
    face_layer_ = layer;
    return ((origin_[1] + dy * step_) * nx_ + origin_[0] + dx * step_) * places_per_voxel + place;
}

void Cell::_add_face_from_edge_index(int edge) {
    const int index = get_index_in_facelayer(edge);
    FaceLayer& layer = face_layers_[face_layer_];
    std::int32_t& vertex = layer.vertices[index];
    const bool is_new = vertex < layer.first_valid;

    if (edge == center_code) {
        if (!center_calculated_) calculate_center_vertex();
        if (is_new) vertex = add_vertex(center_[0], center_[1], center_[2]);
        add_gradient(vertex, center_gradient_[0], center_gradient_[1], center_gradient_[2]);
    } else {
        const auto [a, b] = edge_ends(edge);
        if (is_new) vertex = add_edge_vertex(a, b);
        add_gradient_from_index(vertex, a, static_cast<float>(corner_weights_[a]));
        add_gradient_from_index(vertex, b, static_cast<float>(corner_weights_[b]));
    }
    add_face(vertex);
}

std::array<int, 2> Cell::edge_ends(int edge) {
    const auto read_slot = [&](int end) {
        const int dx = luts_["EDGESRELX"].get2(edge, end);
        const int dy = luts_["EDGESRELY"].get2(edge, end);
        const int dz = luts_["EDGESRELZ"].get2(edge, end);
        if (((dx | dy | dz) & ~1) != 0)
            throw std::invalid_argument("corner offsets must be 0 or 1");
        return dx + 2 * dy + 4 * dz;
    };
    auto& ends = edge_ends_[edge];
    if (!ends) [[unlikely]]
        ends = {read_slot(0), read_slot(1)};
    return *ends;
}

int Cell::add_edge_vertex(int slot_a, int slot_b) {
    const double wa = corner_weights_[slot_a], wb = corner_weights_[slot_b];
    const auto coordinate = [&](int axis) {
        const double pull = offset(slot_a, axis) * wa + offset(slot_b, axis) * wb;
        return static_cast<float>(pull * step_ / (wa + wb) + origin_[axis]);
    };
    return add_vertex(coordinate(0), coordinate(1), coordinate(2));
}

int Cell::add_vertex(float x, float y, float z) {
    if (vertices_.size() == vertices_.capacity()) _increase_size_vertices();
    vertices_.push_back({{x, y, z}});
    return static_cast<int>(vertices_.size() - 1);
}

void Cell::add_face(int vertex) {
    if (faces_.size() == faces_.capacity()) _increase_size_faces();
    faces_.push_back(vertex);
    float& value = vertices_[vertex].value;
    value = std::max(value, static_cast<float>(value_range_));
}

void Cell::add_gradient(int vertex, float gx, float gy, float gz) {
    auto& normal = vertices_[vertex].normal;
    normal = {normal[0] + gx, normal[1] + gy, normal[2] + gz};
}

void Cell::add_gradient_from_index(int vertex, int slot, float strength) {
    const auto [gx, gy, gz] = corner_gradients_[slot];
    add_gradient(vertex, static_cast<float>(strength * gx), static_cast<float>(strength * gy),
                 static_cast<float>(strength * gz));
}

void Cell::_increase_size_vertices() { double_capacity(vertices_, 1 << 29); }

void Cell::_increase_size_faces() { double_capacity(faces_, 1 << 30); }

}  // namespace vexilon::measure
