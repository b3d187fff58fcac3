#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/Texture.h"
#include "engine/ui/DrawList.h"

namespace hv {

// Draws a UI draw list with OpenGL (the 3.3 core / ES 3.0 common subset) over
// whatever the frame holds. Needs a current context; keeps its own copies of the
// textures it has drawn and drops them when the texture is gone. Render targets
// (off-screen views) are shown straight from the renderer's texture, upright.
class GlUiDrawer {
public:
    GlUiDrawer() = default;
    ~GlUiDrawer();
    GlUiDrawer(const GlUiDrawer&) = delete;
    GlUiDrawer& operator=(const GlUiDrawer&) = delete;

    // False (and a log line) when the shader cannot be built.
    bool init();
    void draw(const DrawList& list, glm::ivec2 framebuffer);
    // Frees the GL objects; call while the context is still current.
    void release();

private:
    uint32_t texture_for(const std::shared_ptr<Texture>& tex);
    struct GpuTexture {
        std::weak_ptr<Texture> owner;
        uint32_t id = 0;
        uint64_t version = 0;
    };
    std::map<const Texture*, GpuTexture> _textures;
    // The frame's vertices with render-target pictures turned upright (reused each frame).
    std::vector<UiVertex> _flipped;
    std::vector<uint8_t> _flip_done;
    uint32_t _program = 0, _vao = 0, _vbo = 0, _ibo = 0, _white = 0;
    int _u_screen = -1, _u_tex = -1, _u_coverage = -1;
    bool _ready = false;
};

} // namespace hv
