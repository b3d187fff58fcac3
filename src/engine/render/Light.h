#pragma once
#include "engine/core/Node3D.h"

namespace hv {

// A light. The first visible DIRECTIONAL light in a view is its sun (shining
// along its -Z, with shadows up to `shadow_distance` from the camera when
// `shadows` is on); up to MAX_LOCAL_LIGHTS POINT and SPOT lights nearest the
// camera light the scene, without shadows.
class Light : public Node3D {
public:
    enum class Type { DIRECTIONAL, POINT, SPOT };
    static constexpr int MAX_LOCAL_LIGHTS = 4;

    explicit Light(std::string name = "Light", Type type = Type::DIRECTIONAL) : Node3D(std::move(name)), type(type) {
        add_kind(KIND_LIGHT);
    }

    Type type;
    glm::vec3 color{1.0f};
    float energy = 1.0f;
    bool shadows = false;
    float shadow_distance = 200.0f;
    float range = 10.0f;        // POINT, SPOT
    float spot_angle = 0.6f;    // SPOT: half angle in radians
    float spot_softness = 0.1f; // SPOT: fraction of the cone that fades

    glm::vec3 direction() const { return -glm::normalize(glm::vec3(global_transform()[2])); }
};

} // namespace hv
