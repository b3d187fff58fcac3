#include "engine/core/Node3D.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace hv {

void Node3D::mark_dirty() const {
    _dirty = true;
    for (auto& c : children()) {
        // Only Node3D children carry cached transforms; plain nodes pass it through.
        if (c->has_kind(KIND_NODE3D)) {
            auto* n3 = static_cast<const Node3D*>(c.get());
            if (!n3->_dirty) n3->mark_dirty();
        } else {
            struct Walk {
                static void down(const Node* n) {
                    for (auto& cc : n->children()) {
                        if (cc->has_kind(KIND_NODE3D))
                            static_cast<const Node3D*>(cc.get())->mark_dirty();
                        else
                            down(cc.get());
                    }
                }
            };
            Walk::down(c.get());
        }
    }
}

void Node3D::set_visible(bool v) {
    if (_visible == v) return;
    _visible = v;
    ++_visibility_gen;
}

void Node3D::set_transform(const glm::mat4& m) {
    _local = m;
    mark_dirty();
}

void Node3D::set_position(const glm::vec3& p) {
    _local[3] = glm::vec4(p, 1.0f);
    mark_dirty();
}

glm::mat3 Node3D::basis_from_euler(const glm::vec3& e) {
    glm::mat4 r(1.0f);
    r = glm::rotate(r, e.y, glm::vec3(0, 1, 0));
    r = glm::rotate(r, e.x, glm::vec3(1, 0, 0));
    r = glm::rotate(r, e.z, glm::vec3(0, 0, 1));
    return glm::mat3(r);
}

void Node3D::set_rotation_euler(const glm::vec3& euler) { set_basis(basis_from_euler(euler)); }

void Node3D::set_basis(const glm::mat3& b) {
    glm::vec4 origin = _local[3];
    _local = glm::mat4(b);
    _local[3] = origin;
    mark_dirty();
}

void Node3D::set_scale(const glm::vec3& s) {
    glm::mat3 b = basis();
    for (int i = 0; i < 3; ++i) {
        float len = glm::length(b[i]);
        b[i] = len > 0.0f ? b[i] / len * s[i] : glm::vec3(0.0f);
    }
    set_basis(b);
}

Node3D* Node3D::parent3d() const {
    for (Node* p = parent(); p; p = p->parent())
        if (p->has_kind(KIND_NODE3D)) return static_cast<Node3D*>(p);
    return nullptr;
}

const glm::mat4& Node3D::global_transform() const {
    if (_dirty) {
        Node3D* p = parent3d();
        _global = p ? p->global_transform() * _local : _local;
        _dirty = false;
        _global_stamp = ++_next_stamp;
    }
    return _global;
}

void Node3D::set_global_transform(const glm::mat4& m) {
    Node3D* p = parent3d();
    set_transform(p ? glm::inverse(p->global_transform()) * m : m);
}

void Node3D::set_global_position(const glm::vec3& pos) {
    glm::mat4 g = global_transform();
    g[3] = glm::vec4(pos, 1.0f);
    set_global_transform(g);
}

void Node3D::look_at(const glm::vec3& target, const glm::vec3& up) {
    glm::vec3 eye = global_position();
    glm::vec3 fwd = target - eye;
    if (glm::length(fwd) < 1e-6f) return;
    fwd = glm::normalize(fwd);
    glm::vec3 u = std::fabs(glm::dot(fwd, glm::normalize(up))) > 0.999f ? glm::vec3(0, 0, 1) : up;
    glm::vec3 z = -fwd;
    glm::vec3 x = glm::normalize(glm::cross(u, z));
    glm::vec3 y = glm::cross(z, x);
    glm::mat4 g(1.0f);
    g[0] = glm::vec4(x, 0);
    g[1] = glm::vec4(y, 0);
    g[2] = glm::vec4(z, 0);
    g[3] = glm::vec4(eye, 1);
    set_global_transform(g);
}

bool Node3D::is_visible_in_tree() const {
    // Asked for every drawable of every view each frame: kept until a node is
    // shown, hidden, added or taken out anywhere.
    if (_visible_gen != _visibility_gen) {
        const Node3D* p = parent3d();
        _visible_in_tree = _visible && (!p || p->is_visible_in_tree());
        _visible_gen = _visibility_gen;
    }
    return _visible_in_tree;
}

} // namespace hv
