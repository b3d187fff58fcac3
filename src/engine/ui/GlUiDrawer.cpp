/*
 * Draws a DrawList with OpenGL, using one shader program and one set of buffers. init has to
 * succeed first, as draw does nothing until then. draw uploads the whole list, then for each batch
 * sets the scissor, asks texture_for for a handle and issues one call. The destructor makes no GL
 * calls, so release must run while the context is still current.
 */
#include "engine/ui/GlUiDrawer.h"

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/GlApi.h"
#include "engine/render/GlTexture.h"

namespace hv {

namespace {
// Turns window pixels into clip space and flips y, which GL counts upward: on an 800 by 600 screen
// (0, 0) becomes (-1, 1) and (800, 600) becomes (1, -1).
const char* VERTEX_BODY = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    vec2 ndc = a_pos / u_screen * 2.0 - 1.0;
    gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
}
)";
// The texel multiplies the vertex colour, so a white texture leaves the plain colour.
const char* FRAGMENT_BODY = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_tex;
uniform float u_coverage; // 1: the texture holds coverage in .r, white with that alpha
out vec4 o_color;
void main() {
    vec4 t = texture(u_tex, v_uv);
    if (u_coverage > 0.5) t = vec4(1.0, 1.0, 1.0, t.r);
    o_color = t * v_color;
}
)";

// Shaders are written once in GLSL ES 3.00; desktop GL gets its own first line.
std::string prefix() { return gl_is_desktop() ? "#version 330 core\n" : "#version 300 es\nprecision mediump float;\n"; }

// Returns 0 after logging when compilation fails; otherwise the caller owns the shader and must
// delete it.
GLuint compile(GLenum kind, const std::string& src) {
    GLuint s = glCreateShader(kind);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {0};
        glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
        Log::error(std::string("ui: shader did not compile: ") + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}
} // namespace

GlUiDrawer::~GlUiDrawer() = default;

bool GlUiDrawer::init() {
    if (_ready) return true;
    // The version directive must come before the rest of the source, so the prefix goes in front
    // of each body.
    GLuint vs = compile(GL_VERTEX_SHADER, prefix() + VERTEX_BODY);
    GLuint fs = compile(GL_FRAGMENT_SHADER, prefix() + FRAGMENT_BODY);
    // One of the two may have compiled, and it would leak if it were not deleted here.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    _program = glCreateProgram();
    glAttachShader(_program, vs);
    glAttachShader(_program, fs);
    glLinkProgram(_program);
    // Deleting an attached shader only marks it; GL frees it together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(_program, GL_LINK_STATUS, &ok);
    if (!ok) {
        Log::error("ui: shader did not link");
        glDeleteProgram(_program);
        _program = 0;
        return false;
    }
    _u_screen = glGetUniformLocation(_program, "u_screen");
    _u_tex = glGetUniformLocation(_program, "u_tex");
    _u_coverage = glGetUniformLocation(_program, "u_coverage");
    glGenVertexArrays(1, &_vao);
    glGenBuffers(1, &_vbo);
    glGenBuffers(1, &_ibo);
    // The vertex array remembers the attribute layout and the index buffer, so draw only has to
    // bind it. Each attribute also remembers the vertex buffer bound while it was set, which is
    // why _vbo is bound first.
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glBindVertexArray(0);
    // Batches without a texture sample this single white texel, so they need no shader of their
    // own.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &_white);
    glBindTexture(GL_TEXTURE_2D, _white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter wants mipmaps, and without them the texture would count as
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    _ready = true;
    return true;
}

void GlUiDrawer::release() {
    for (auto& [k, t] : _textures)
        if (t.id) glDeleteTextures(1, &t.id);
    _textures.clear();
    if (_white) glDeleteTextures(1, &_white);
    if (_vbo) glDeleteBuffers(1, &_vbo);
    if (_ibo) glDeleteBuffers(1, &_ibo);
    if (_vao) glDeleteVertexArrays(1, &_vao);
    if (_program) glDeleteProgram(_program);
    // Clearing the handles and the flag lets init build everything anew, and a second release
    // finds nothing to delete.
    _white = _vbo = _ibo = _vao = _program = 0;
    _ready = false;
}

// Picks the handle for a batch: the render target's own, the shared upload, a copy kept here, or
// the white texel when there is nothing to show.
uint32_t GlUiDrawer::texture_for(const std::shared_ptr<Texture>& tex) {
    // An off-screen view's picture is already on the GPU, drawn there by the
    // renderer in this same context; until its first frame it shows as plain colour.
    if (tex && tex->is_render_target()) return tex->gpu_id ? tex->gpu_id : _white;
    // A picture only ever drawn goes up once into its own handle, shared with the
    // 3D renderer, and lets its CPU pixels go (the minimap's 4 MB among them);
    // one either of them already let go of draws from that same copy.
    if (tex && (tex->drops_pixels() || tex->pixels_dropped())) {
        const uint32_t id = upload_texture(*tex);
        return id ? id : _white;
    }
    // Kept pictures (a glyph page among them) go up here, again after each edit.
    const bool coverage = tex && tex->is_coverage();
    // Coverage pictures are uploaded from packed_bytes, so an empty image does not mean they have
    // no content.
    if (!tex || (tex->image().empty() && !coverage)) return _white;
    GpuTexture& g = _textures[tex.get()];
    // The map is keyed by address, which a later texture may reuse; the weak owner tells the two
    // apart.
    if (g.owner.lock() != tex) {
        // A new texture at the address of a freed one.
        if (g.id) glDeleteTextures(1, &g.id);
        g = GpuTexture{};
        g.owner = tex;
    }
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    // Pixels go up again only when the version has moved on since the last upload.
    if (g.version != tex->version()) {
        // Rows are packed without padding. Under GL's default alignment of 4, a coverage row 5
        // texels wide would be read as 8 bytes and the picture would shear.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (coverage) {
            // A byte a texel, as kept: the shader draws it as white with that alpha.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, tex->width(), tex->height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                         tex->packed_bytes().data());
        } else {
            const Image& img = tex->image();
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         img.pixels.data());
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        const GLint wrap = tex->repeat() ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        g.version = tex->version();
    }
    return g.id;
}

void GlUiDrawer::draw(const DrawList& list, glm::ivec2 fb) {
    if (!_ready || list.batches().empty() || fb.x <= 0 || fb.y <= 0) return;
    // Forget the copies of textures nobody holds any more.
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (it->second.owner.expired()) {
            if (it->second.id) glDeleteTextures(1, &it->second.id);
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
    glViewport(0, 0, fb.x, fb.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up in the frame buffer: 0.5 over 0.5 gives
    // 0.75, where the colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(_program);
    glUniform2f(_u_screen, static_cast<float>(fb.x), static_cast<float>(fb.y));
    glUniform1i(_u_tex, 0);
    glUniform1f(_u_coverage, 0.0f);
    // Mirrors the u_coverage uniform, so it is set only when a batch differs from the one before.
    bool covering = false;
    glActiveTexture(GL_TEXTURE0);
    // Frame buffers hold their bottom row first, pictures their top row: what the
    // UI shows of a render target is turned upright here, by its texture rows.
    const std::vector<UiVertex>* verts = &list.vertices();
    for (const DrawBatch& b : list.batches()) {
        if (!b.texture || !b.texture->is_render_target() || b.count == 0) continue;
        // The list is const, so the flip works on a copy, made only once a render target batch
        // turns up.
        if (verts != &_flipped) {
            _flipped = list.vertices();
            _flip_done.assign(_flipped.size(), 0);
            verts = &_flipped;
        }
        for (uint32_t i = b.first; i < b.first + b.count && i < list.indices().size(); ++i) {
            const uint32_t v = list.indices()[i];
            // A quad's six indices name four vertices, and flipping a shared one twice would undo
            // it.
            if (v >= _flipped.size() || _flip_done[v]) continue;
            _flipped[v].uv.y = 1.0f - _flipped[v].uv.y;
            _flip_done[v] = 1;
        }
    }
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // Replaces the whole buffer with this frame's vertices, either the list's own or the flipped
    // copy. The indices fit both, as flipping changes no vertex order.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts->size() * sizeof(UiVertex)), verts->data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices().size() * sizeof(uint32_t)),
                 list.indices().data(), GL_STREAM_DRAW);
    for (const DrawBatch& b : list.batches()) {
        if (b.count == 0) continue;
        if (b.clipped) {
            glEnable(GL_SCISSOR_TEST);
            // The position is cut to whole pixels and the size rounded up: x 10.6 with width 20.2
            // becomes 10 and 21.
            const int x = static_cast<int>(b.clip.x), w = static_cast<int>(b.clip.z + 0.999f);
            const int h = static_cast<int>(b.clip.w + 0.999f);
            // GL measures the scissor box from the bottom: in a 600 high buffer, y 100 with height
            // 50 starts at 450.
            glScissor(x, fb.y - static_cast<int>(b.clip.y) - h, w, h);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        // texture_for may bind other textures while uploading, so the batch's own is bound after
        // it returns.
        glBindTexture(GL_TEXTURE_2D, texture_for(b.texture));
        const bool coverage = b.texture && b.texture->is_coverage();
        if (coverage != covering) {
            glUniform1f(_u_coverage, coverage ? 1.0f : 0.0f);
            covering = coverage;
        }
        // The start is given in bytes, not indices: a batch whose first index is 6 begins at byte
        // 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(b.first) * sizeof(uint32_t)));
    }
    // Scissor, vertex array and program are reset, but blending stays on and depth test and
    // culling stay off for whatever draws next.
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    glUseProgram(0);
}

} // namespace hv
