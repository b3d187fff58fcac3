#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/render/Renderer.h"

namespace hv {

class Mesh;
class Texture;
class InstancedBatch;

// Draws through the current GL context (OpenGL 3.3 core or OpenGL ES 3.0; make
// the context current before `init`). Depth is written logarithmically, so a
// 6 cm near plane and a 40 km far plane share one 24-bit depth buffer. Colour is
// lit in linear light, fogged, tone mapped (ACES) and written as sRGB-like
// 8-bit. Meshes, textures and instance buffers upload the first time they draw;
// what they held on the GPU is freed at the next frame after they are destroyed.
class GlRenderer : public Renderer {
public:
    static constexpr int MAX_JOINTS = 64;
    static constexpr int SHADOW_MAP_SIZE = 2048;

    GlRenderer();
    ~GlRenderer() override;

    // False (and a log line) when the context is missing or too old.
    bool init() override;
    std::string name() const override { return "gl"; }
    bool is_es() const { return _es; }

    // Size of the window's drawable area; the main view fills it.
    void set_screen_size(glm::ivec2 s) {
        _screen = glm::max(s, glm::ivec2(1));
        _main.size = _screen;
    }
    // Drawn over the 3D picture into the window's frame buffer (the UI).
    void set_overlay(std::function<void(glm::ivec2)> fn) { _overlay = std::move(fn); }

    // GL texture name for a texture (uploading it if needed); 0 when empty.
    uint32_t texture_id(Texture& tex);

protected:
    void draw_view(RenderView& v, RenderList& list, bool is_main) override;
    Image read_main_view() override;

private:
    struct Program {
        uint32_t id = 0;
        bool ok = false;
        std::map<std::string, int> uniforms;
        int loc(const std::string& name);
    };
    Program* program_for(const Material& m, bool instanced, bool skinned, bool shadow);
    Program* sky_program();
    bool ensure_targets(RenderView& v);
    bool ensure_shadow_map();
    void upload_mesh(Mesh& m);
    void bind_geometry(const RenderList::Item& it);
    void set_frame_uniforms(Program& p, RenderView& v, RenderList& list);
    void set_material_uniforms(Program& p, const Material& m, int& unit);
    void draw_item(Program& p, const RenderList::Item& it, bool shadow);
    void draw_items(RenderView& v, RenderList& list, std::vector<RenderList::Item>& items, bool shadow);
    void apply_state(const Material& m, bool shadow);

    bool _es = false;
    bool _ready = false;
    glm::ivec2 _screen{1280, 720};
    std::function<void(glm::ivec2)> _overlay;
    std::map<std::string, Program> _programs;
    std::map<std::string, bool> _reported; // shader failures already logged
    uint32_t _empty_vao = 0;
    uint32_t _white_tex = 0;
    uint32_t _shadow_fbo = 0, _shadow_tex = 0;
    uint64_t _draws = 0, _tris = 0;
};

} // namespace hv
