#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Aabb.h"

namespace hv {

class Material;

// Triangle geometry on the CPU. Every attribute array is either empty or has one
// entry per position; indices (optional) must point inside the positions. The
// GL renderer uploads it lazily and again after `mark_dirty`.
class Mesh {
public:
    Mesh() = default;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    ~Mesh();

    std::string name;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> colors;
    std::vector<glm::vec4> tangents;
    std::vector<glm::u16vec4> joints;
    std::vector<glm::vec4> weights;
    std::vector<uint32_t> indices;
    // The material it was made with (a glTF primitive's); instances may override.
    std::shared_ptr<Material> material;

    // Checks array sizes and indices and recomputes the bounds. A mesh that fails
    // is cleared, so it draws nothing and reads nothing out of range.
    bool finalize();
    const Aabb& aabb() const { return _aabb; }
    void set_aabb(const Aabb& box) { _aabb = box; }
    bool empty() const { return positions.empty() && !_dropped; }
    size_t triangle_count() const {
        if (_dropped && positions.empty()) return _kept_triangles;
        return (indices.empty() ? positions.size() : indices.size()) / 3;
    }
    bool skinned() const { return !joints.empty() && joints.size() == weights.size(); }
    void generate_normals();
    // Flat-shaded: no corner is shared by faces that turn, and each corner's
    // normal is its face's as the winding gives it (within a few degrees).
    bool flat_shaded() const;
    // A flat-shaded mesh gets one vertex per distinct corner once the normals
    // are set aside: drawn with `flat_normals`, each face's normal is worked out
    // per pixel, and a corner met by six faces is shaded once, not six times.
    // The normals left are the faces' averages, for vertex code that bends along
    // them. False, and the mesh untouched, when it is not flat-shaded, carries
    // tangents, or would keep most of its vertices anyway.
    bool weld_flat();
    // The same into `out` (its arrays replaced), this mesh left as it was built:
    // what the GL renderer uploads. False, and `out` untouched, as above.
    bool weld_flat_into(Mesh& out) const;
    // Draw with each face's own normal (set by `weld_flat`).
    bool flat_normals = false;
    void mark_dirty() { ++_version; }
    uint64_t version() const { return _version; }

    // A mesh nothing reads on the CPU once it is built (the ground's merged
    // regions, a village's painted work, the road's pieces) gives its arrays up
    // once the GL renderer has them: the GPU copy is the one that draws. Its
    // bounds and triangle count stay, and it is not `empty`. Set by whoever
    // builds it; a skinned mesh keeps its arrays. New arrays written into it
    // later go up again as usual.
    bool drops_arrays() const { return _drops_arrays; }
    void set_drops_arrays(bool on);
    // The meshes that give their arrays up and may not be on the GPU yet, for a
    // renderer that sends them up ahead of their first draw: each call hands one
    // over (and forgets it), null when there are none. A mesh leaves the queue
    // when it goes, or stops giving its arrays up.
    static Mesh* next_waiting_for_gpu();
    bool arrays_dropped() const { return _dropped && positions.empty(); }
    // Frees the arrays, keeping the bounds and counts; only the GL renderer
    // calls this, right after uploading them.
    void drop_arrays();

    // The renderer's handles. Only renderers touch these.
    uint32_t gpu_vao = 0, gpu_vbo = 0, gpu_ibo = 0;
    uint64_t gpu_version = 0;
    // What went up: vertices, indices (0: drawn unindexed), and whether it was welded flat.
    uint32_t gpu_vertices = 0, gpu_indices = 0;
    bool gpu_flat = false;
    // Which of normals, uvs and colours went up and how they were packed:
    // normals in ten bits a component while every component lies within -1..1,
    // colours in a byte a channel within 0..1 and as half floats beyond it (no
    // colours: neither bit); indices in 16 bits while the mesh has few enough
    // vertices.
    enum : uint8_t {
        GPU_NORMALS = 1,
        GPU_UVS = 2,
        GPU_NORMALS_PACKED = 8,
        GPU_COLOR_BYTES = 16,
        GPU_COLOR_HALVES = 32,
        GPU_INDEX16 = 64,
    };
    uint8_t gpu_attributes = 0;

private:
    Aabb _aabb;
    uint64_t _version = 1;
    bool _drops_arrays = false, _dropped = false;
    size_t _waiting_at = SIZE_MAX; // where it is in the queue for the GPU
    void _leave_queue();
    size_t _kept_triangles = 0;
};

} // namespace hv
