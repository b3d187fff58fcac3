#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Camera.h"
#include "engine/render/FrameStats.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderView.h"

namespace hv {

class MeshInstance;
class InstancedBatch;

// What one view draws this frame, gathered from its world on the CPU: the
// same list feeds the GL renderer and the null renderer, so both agree on
// culling and statistics.
struct RenderList {
    struct Item {
        Mesh* mesh = nullptr;
        Material* material = nullptr; // never null (a default white material)
        const MeshInstance* mesh_instance = nullptr;
        InstancedBatch* batch = nullptr;
        glm::mat4 model{1.0f};
        size_t instances = 1;
        float distance = 0.0f;
        // Camera to the nearest and the farthest point of the world bounds
        // (both `distance` when the bounds are unknown).
        float near_distance = 0.0f;
        float far_distance = 0.0f;
        // Which of `local_lights` reach the world bounds (bit i for light i);
        // every one of them when the bounds are unknown.
        uint8_t lights = 0xFF;
    };

    // Opaque draws go front to back in bands of distance, each band ordered by
    // material, so a run of items with one material binds it once while the
    // nearer ground still hides what lies behind it (a lower material
    // `render_priority` goes first within its band). Band k ends at
    // SORT_BAND * 4^k metres.
    static constexpr float SORT_BAND = 40.0f;
    static int sort_band(float distance);

    Camera fallback_camera;
    const Camera* camera = nullptr;
    glm::mat4 view{1.0f}, projection{1.0f};
    glm::vec3 camera_pos{0.0f};
    float aspect = 1.0f;

    std::vector<Item> opaque;      // front to back by band, by material within a band
    std::vector<Item> transparent; // by priority, then back to front
    std::vector<Item> shadow_casters;
    const Light* sun = nullptr;
    bool sun_shadows = false;
    glm::mat4 sun_view_proj{1.0f};
    std::vector<const Light*> local_lights;
    bool draws_sky = false;

    FrameStats stats; // what drawing this list costs

    // Fills the list from the view's world.
    void build(RenderView& view, const Material& default_material);
    void clear();
};

} // namespace hv
