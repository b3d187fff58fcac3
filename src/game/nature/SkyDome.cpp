#include "game/nature/SkyDome.h"

#include "engine/render/Material.h"
#include "engine/render/Primitives.h"

namespace hv {

void SkyDome::build(std::shared_ptr<Material> sky) {
    set_mesh(Primitives::sphere(RADIUS, 24, 12));
    if (sky) {
        // Following the camera in the vertex stage keeps the dome out of the
        // frame's work and its centre exactly on the eye.
        sky->vertex_code = "void vertex(inout vec3 world, inout vec3 normal) { world += u_camera_pos; }\n";
        sky->unshaded = true;
        sky->no_fog = true;
        sky->double_sided = true;
        sky->cast_shadow = false;
        sky->blend = Material::Blend::ALPHA;
        sky->render_priority = PRIORITY;
    }
    set_material_override(std::move(sky));
    set_cast_shadow(false);
    // Wherever the camera is, the dome is around it.
    const float far = 1.0e6f;
    set_custom_aabb(Aabb(glm::vec3(-far), glm::vec3(far)));
}

} // namespace hv
