#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Node.h"

namespace hv {

// A node with a place in the 3D world: a local transform relative to the nearest
// Node3D ancestor, and a visibility flag that hides the whole subtree.
class Node3D : public Node {
public:
    explicit Node3D(std::string name = "Node3D") : Node(std::move(name)) { add_kind(KIND_NODE3D); }

    const glm::mat4& transform() const { return _local; }
    void set_transform(const glm::mat4& m);
    glm::vec3 position() const { return glm::vec3(_local[3]); }
    void set_position(const glm::vec3& p);
    // Rotation from Euler angles applied Y, then X, then Z (yaw, pitch, roll).
    void set_rotation_euler(const glm::vec3& euler);
    void set_basis(const glm::mat3& basis);
    glm::mat3 basis() const { return glm::mat3(_local); }
    void set_scale(const glm::vec3& s);

    const glm::mat4& global_transform() const;
    // A stamp that changes whenever global_transform() comes out different (and
    // no two nodes share), so a cache of anything worked out from it can tell
    // when it is stale. Read after global_transform().
    uint64_t global_stamp() const { return _global_stamp; }
    glm::vec3 global_position() const { return glm::vec3(global_transform()[3]); }
    void set_global_transform(const glm::mat4& m);
    void set_global_position(const glm::vec3& p);
    // Turns -Z towards `target` with `up` as the up direction.
    void look_at(const glm::vec3& target, const glm::vec3& up = glm::vec3(0, 1, 0));

    bool visible() const { return _visible; }
    void set_visible(bool v);
    bool is_visible_in_tree() const;

    // Nearest Node3D ancestor, or null.
    Node3D* parent3d() const;

    static glm::mat3 basis_from_euler(const glm::vec3& euler);

private:
    void mark_dirty() const;
    glm::mat4 _local{1.0f};
    mutable glm::mat4 _global{1.0f};
    mutable bool _dirty = true;
    mutable uint64_t _global_stamp = 0;
    static inline uint64_t _next_stamp = 0;
    bool _visible = true;
    mutable bool _visible_in_tree = true;
    mutable uint64_t _visible_gen = 0;
};

} // namespace hv
