// The state of one topology-preserving extraction: the current cube and the mesh so far.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "_shared/view.hpp"
#include "measure/lut.hpp"

namespace vexilon::measure {

/// An absolute tolerance, whatever the scale of the volume: NumPy's spacing of 1.0, which the
/// module sets once, when it is imported.
inline double EPSILON = 0;

struct Vertex {
    std::array<float, 3> position;     // (x, y, z)
    std::array<float, 3> normal = {};  // a sum of gradients
    float value = 0;

    /// A zero normal stays zero.
    std::array<float, 3> unit_normal() const;
};

/// A cube's corners are known by number, counted around its bottom and then its top face, or by
/// slot, which is dx + 2 dy + 4 dz. Edge codes 0 to 11 name its edges and 12 its centre.
///
/// Tables that hold anything else make the operations throw std::invalid_argument.
class Cell {
public:
    /// Prepares for a volume whose planes have `nx` by `ny` voxels.
    void allocate_layers(int nx, int ny);

    void set_luts(Luts luts);
    const Luts& luts() const { return luts_; }

    /// Moves up by one layer of cubes.
    void new_z_value();

    /// `values` goes by corner number. The cube must lie within the planes.
    void set_cube(double isovalue, int x, int y, int z, int step,
                  const std::array<double, 8>& values);

    /// The values less the iso value, by corner number.
    const std::array<double, 8>& corners() const { return c_; }

    /// Has bit k set where corner number k lies above the iso value.
    int index() const { return index_; }

    /// Adds the first `nt` triangles of a row of edge codes.
    void add_triangles(const Lut& lut, int lut_index, int nt);
    void add_triangles2(const Lut& lut, int lut_index, int lut_index2, int nt);

    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<std::int32_t>& faces() const { return faces_; }

    // The steps of adding triangles, which the class's method table also offers.
    void _increase_size_vertices();
    void _increase_size_faces();
    int add_vertex(float x, float y, float z);
    void add_gradient(int vertex, float gx, float gy, float gz);
    void add_gradient_from_index(int vertex, int slot, float strength);
    void add_face(int vertex);
    void _add_face_from_edge_index(int edge);
    int get_index_in_facelayer(int edge);
    void prepare_for_adding_triangles();
    void calculate_center_vertex();

private:
    using Vector = std::array<double, 3>;

    /// For each voxel of a plane, the vertices on its x, y and z edge and at its cube's centre.
    /// Clearing is free: indices only grow, so those below `first_valid` are known to be stale.
    struct FaceLayer {
        std::vector<std::int32_t> vertices;
        Index first_valid = 0;
    };

    /// The slots of an edge's corners, read from the tables on first use.
    std::array<int, 2> edge_ends(int edge);

    int add_edge_vertex(int slot_a, int slot_b);

    Luts luts_;
    std::array<std::optional<std::array<int, 2>>, 12> edge_ends_;

    std::array<int, 3> origin_{};
    int step_ = 0;
    std::array<double, 8> c_{};
    int index_ = 0;

    std::array<double, 8> corner_weights_{};  // by slot, as are the gradients
    std::array<Vector, 8> corner_gradients_{};
    double value_range_ = 0;
    std::array<float, 3> center_{}, center_gradient_{};
    bool center_calculated_ = false;

    int nx_ = 0;
    std::array<FaceLayer, 2> face_layers_;  // at the bottom and the top of the current cubes
    int face_layer_ = 0;                    // the one that get_index_in_facelayer chose

    std::vector<Vertex> vertices_;
    std::vector<std::int32_t> faces_;
};

}  // namespace vexilon::measure
