#pragma once
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Node.h"
#include "engine/render/Environment.h"
#include "engine/render/Texture.h"

namespace hv {

class Camera;

// One picture of one world: the renderer's main view is the screen; off-screen
// views (a minimap, a garage preview) draw into `target`, a texture the UI can
// show. Each view has its own world root, environment and camera; its sun and
// lights are the Light nodes under its world.
class RenderView {
public:
    RenderView() = default;
    RenderView(const RenderView&) = delete;
    RenderView& operator=(const RenderView&) = delete;
    ~RenderView();

    Node* world = nullptr;
    // Null: the first Camera found under `world` (a default one at the origin if none).
    Camera* camera = nullptr;
    Environment environment;
    glm::ivec2 size{1280, 720};
    // The 3D picture is drawn at size * render_scale, then scaled to the view.
    float render_scale = 1.0f;
    // Samples per pixel for the 3D picture (1 = off).
    int msaa = 1;
    bool enabled = true;

    // Off-screen views only: the texture drawn into (made by `make_offscreen`).
    std::shared_ptr<Texture> target;
    void make_offscreen(int w, int h) {
        size = {w, h};
        target = std::make_shared<Texture>();
        target->make_render_target(w, h);
    }
    bool offscreen() const { return target != nullptr; }
    glm::ivec2 render_size() const {
        glm::ivec2 s(glm::vec2(size) * glm::clamp(render_scale, 0.1f, 2.0f));
        return glm::max(s, glm::ivec2(1));
    }

    // The renderer's frame buffers. Only renderers touch these.
    uint32_t gpu_fbo = 0, gpu_msaa_fbo = 0, gpu_color = 0, gpu_depth = 0, gpu_msaa_color = 0, gpu_msaa_depth = 0;
    glm::ivec2 gpu_size{0};
    int gpu_samples = 0;
    bool gpu_float_depth = false;
};

} // namespace hv
