#pragma once
#include <memory>

#include <glm/glm.hpp>

namespace hv {

class Material;
class MeshInstance;

// The hair of one figure: its own shader that sways with the airflow around
// the head and hides what a worn hat's rim plane covers.
class Hair {
public:
    // Null unless the mesh has a surface with a textured standard material.
    static std::unique_ptr<Hair> attach(MeshInstance* hair_mesh);

    void set_air(const glm::mat4& head_world, const glm::vec3& airflow, float dt);
    // Hides the hair where n . p + d > 0 (world space).
    void set_hat(const glm::vec3& n, float d);

    MeshInstance* mesh = nullptr;
    std::shared_ptr<Material> material;
    glm::vec3 wind{0.0f};
    float air_speed = 0.0f;
};

} // namespace hv
