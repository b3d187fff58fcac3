#pragma once
#include <glm/glm.hpp>

#include "engine/core/Node3D.h"

namespace hv {

// A perspective camera looking along its -Z. `fov` is the vertical field of
// view in radians. The view offset shifts the picture by a fraction of the
// screen without moving the camera (so aiming and culling are unchanged).
class Camera : public Node3D {
public:
    explicit Camera(std::string name = "Camera") : Node3D(std::move(name)) { add_kind(KIND_CAMERA); }

    float fov = 1.2f;
    float near = 0.06f;
    float far = 40000.0f;
    glm::vec2 view_offset{0.0f}; // in screen fractions, +x right, +y up

    glm::mat4 view_matrix() const { return glm::inverse(global_transform()); }
    // The GL projection (depth -1..1) culling uses; the GL renderer replaces its
    // depth rows with reversed depth or with one of its two depth ranges.
    glm::mat4 projection(float aspect) const;
    // Direction through a screen point given in 0..1 (y down).
    glm::vec3 ray_direction(glm::vec2 screen01, float aspect) const;
};

} // namespace hv
