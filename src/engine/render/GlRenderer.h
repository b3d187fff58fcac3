#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/Renderer.h"

namespace hv {

class Mesh;
class Texture;
class InstancedBatch;

// Draws through the current GL context (OpenGL 3.3 core or OpenGL ES 3.0; make
// the context current before `init`). A 6 cm near plane and a 40 km far plane
// share one depth buffer without any shader writing depth (which would stop the
// early depth test): where the context has clip control, depth is reversed
// (1 at the near plane, 0 far away) in a float buffer, which keeps its
// precision at every distance; elsewhere (WebGL 2, older ES) the scene is
// drawn in two depth ranges, beyond DEPTH_SPLIT first, then the depth is
// cleared and the near range drawn over it. Colour is
// lit in linear light, fogged, tone mapped (ACES) and written as sRGB-like
// 8-bit. Meshes, textures and instance buffers upload the first time they draw
// (meshes that give up their arrays sooner, with `set_uploads_ahead`); what they
// held on the GPU is freed at the next frame after they are destroyed.
class GlRenderer : public Renderer {
public:
    static constexpr int MAX_JOINTS = 64;
    static constexpr int SHADOW_MAP_SIZE = 2048;
    // Where the two depth ranges meet, in metres from the camera.
    static constexpr float DEPTH_SPLIT = 250.0f;

    enum class DepthMode { REVERSED_Z, TWO_RANGES };

    GlRenderer();
    ~GlRenderer() override;

    // False (and a log line) when the context is missing or too old.
    bool init() override;
    std::string name() const override { return "gl"; }
    bool is_es() const { return _es; }
    DepthMode depth_mode() const {
        return _clip_control && !_force_two_ranges ? DepthMode::REVERSED_Z : DepthMode::TWO_RANGES;
    }
    // Draws in two depth ranges even where clip control exists (tests of that path).
    void force_two_ranges(bool on) { _force_two_ranges = on; }

    // Size of the window's drawable area; the main view fills it.
    void set_screen_size(glm::ivec2 s) {
        _screen = glm::max(s, glm::ivec2(1));
        _main.size = _screen;
    }
    // Drawn over the 3D picture into the window's frame buffer (the UI).
    void set_overlay(std::function<void(glm::ivec2)> fn) { _overlay = std::move(fn); }

    // Shader programs linked so far (each once, however many materials share it).
    uint64_t programs_built() const { return _programs_built; }

protected:
    void draw_view(RenderView& v, RenderList& list, bool is_main) override;
    void clear_main_view() override;
    Image read_main_view() override;
    void upload_ahead(size_t bytes) override;

private:
    struct Program {
        uint32_t id = 0;
        bool ok = false;
        std::map<std::string, int> uniforms;
        // By material layout number: each parameter's location, in the parameters' order.
        std::unordered_map<uint64_t, std::vector<int>> param_locs;
        int loc(const std::string& name);
    };
    // Without lamps or headlights in the frame the shaders are built without
    // the loop over them, which software GL pays per pixel even when it is empty.
    Program* program_for(const Material& m, bool instanced, bool skinned, bool shadow, bool local_lights = true,
                         bool flat_normals = false);
    Program* sky_program();
    bool ensure_targets(RenderView& v);
    bool ensure_shadow_map();
    void upload_mesh(Mesh& m);
    void bind_geometry(const RenderList::Item& it);
    // Points the bound vertex array's positions, normals, uvs and colours into
    // the mesh's buffer as `upload_mesh` laid them out; returns where they end.
    static size_t point_vertex_arrays(const Mesh& m);
    void set_frame_uniforms(Program& p, RenderView& v, RenderList& list);
    // The local lights of `list` whose bit is set in `mask`, packed from the first slot.
    void set_light_uniforms(Program& p, const RenderList& list, uint8_t mask);
    void set_material_uniforms(Program& p, const Material& m, int& unit);
    void draw_item(Program& p, const RenderList::Item& it, bool shadow);
    void draw_items(RenderView& v, RenderList& list, std::vector<RenderList::Item>& items, bool shadow);
    // The items that reach into [from, to) metres from the camera.
    static void items_in_range(const std::vector<RenderList::Item>& all, float from, float to,
                               std::vector<RenderList::Item>& out);
    void set_clip_zero_to_one(bool on);
    void draw_sky(RenderView& v, RenderList& list, bool behind_scene);
    void apply_state(const Material& m, bool shadow);

    bool _es = false;
    bool _ready = false;
    bool _clip_control = false; // the context can map depth to 0..1
    bool _force_two_ranges = false;
    bool _reversed_z = false; // this frame draws reversed depth
    // A software rasteriser gets the frame's draws in batches (see draw_items).
    static constexpr int FLUSH_EVERY_DRAWS = 20;
    bool _split_frames = false;
    int _draws_unflushed = 0;
    glm::mat4 _proj{1.0f};    // the projection the shaders get this pass
    std::vector<RenderList::Item> _pass_items;
    // Kept between frames so a batch refilled every frame, or a skin posed every
    // frame, allocates nothing on its way to the GPU.
    std::vector<float> _instance_floats;
    std::vector<uint8_t> _upload_bytes;
    std::vector<glm::mat4> _joints;
    std::vector<glm::vec4> _joint_rows;
    glm::ivec2 _screen{1280, 720};
    std::function<void(glm::ivec2)> _overlay;
    std::map<std::string, Program> _programs;
    // What a draw finds its program by: a material's layout number and the
    // pass's flags (the built-in shaders under number 0), with the code the
    // program was built from, kept once in `_shader_codes`.
    struct ProgramSlot {
        Program* program = nullptr;
        const std::string* fragment = nullptr;
        const std::string* vertex = nullptr;
    };
    std::unordered_map<uint64_t, ProgramSlot> _program_slots;
    std::set<std::string> _shader_codes;
    uint64_t _programs_built = 0;
    std::map<std::string, bool> _reported; // shader failures already logged
    uint32_t _empty_vao = 0;
    uint32_t _white_tex = 0;
    uint32_t _shadow_fbo = 0, _shadow_tex = 0;
    uint64_t _draws = 0, _tris = 0;
};

} // namespace hv
