/*
 * Grows boxes point by point: the inverted default corners make the first expand set both to that
 * point, and merge and transformed build on it.
 */
#pragma once
#include <cfloat>

#include <glm/glm.hpp>

namespace hv {

// Axis-aligned box; an empty box has min > max.
struct Aabb {
    glm::vec3 min{FLT_MAX};
    glm::vec3 max{-FLT_MAX};

    Aabb() = default;
    Aabb(const glm::vec3& lo, const glm::vec3& hi) : min(lo), max(hi) {}
    bool empty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
    void expand(const glm::vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    void merge(const Aabb& o) {
        // A default box's corners, at plus and minus FLT_MAX, would stretch this one over the
        // whole float range.
        if (o.empty()) return;
        expand(o.min);
        expand(o.max);
    }
    glm::vec3 center() const { return (min + max) * 0.5f; }
    glm::vec3 size() const { return max - min; }
    // The box around this box after a transform.
    Aabb transformed(const glm::mat4& m) const {
        if (empty()) return *this;
        Aabb r;
        for (int i = 0; i < 8; ++i) {
            // Bits of i pick the corner: 5 gives max.x, min.y, max.z.
            glm::vec3 c((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
            r.expand(glm::vec3(m * glm::vec4(c, 1.0f)));
        }
        return r;
    }
};

} // namespace hv
