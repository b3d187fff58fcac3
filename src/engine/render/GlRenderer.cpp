#include "engine/render/GlRenderer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include <glm/gtc/packing.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/render/GlApi.h"
#include "engine/render/GlShaderSource.h"
#include "engine/render/GlTexture.h"
#include "engine/render/GpuReleaseQueue.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Skeleton.h"

namespace hv {

namespace {

constexpr int INSTANCE_FLOATS = 24;

bool valid_identifier(const std::string& s) {
    if (s.empty() || s.size() > 64 || !(std::isalpha((unsigned char)s[0]) || s[0] == '_')) return false;
    if (s.compare(0, 3, "gl_") == 0 || s.compare(0, 2, "u_") == 0 || s.compare(0, 2, "v_") == 0) return false;
    for (char c : s)
        if (!(std::isalnum((unsigned char)c) || c == '_')) return false;
    return true;
}

uint32_t compile(GLenum type, const std::string& src, std::string& err) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
        err = log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

uint32_t link(const std::string& vs, const std::string& fs, std::string& err) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, err);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, err);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Detached, the shaders' objects go with the delete instead of living on
    // as long as the program does.
    glDetachShader(p, v);
    glDetachShader(p, f);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetProgramInfoLog(p, sizeof log - 1, nullptr, log);
        err = log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

void drain_release_queue() {
    auto& b = GpuReleaseQueue::buffers();
    if (!b.empty()) glDeleteBuffers(GLsizei(b.size()), b.data());
    b.clear();
    auto& va = GpuReleaseQueue::vertex_arrays();
    if (!va.empty()) glDeleteVertexArrays(GLsizei(va.size()), va.data());
    va.clear();
    auto& t = GpuReleaseQueue::textures();
    if (!t.empty()) glDeleteTextures(GLsizei(t.size()), t.data());
    t.clear();
    auto& f = GpuReleaseQueue::framebuffers();
    if (!f.empty()) glDeleteFramebuffers(GLsizei(f.size()), f.data());
    f.clear();
    auto& r = GpuReleaseQueue::renderbuffers();
    if (!r.empty()) glDeleteRenderbuffers(GLsizei(r.size()), r.data());
    r.clear();
}

} // namespace

int GlRenderer::Program::loc(const std::string& name) {
    auto it = uniforms.find(name);
    if (it != uniforms.end()) return it->second;
    int l = glGetUniformLocation(id, name.c_str());
    uniforms[name] = l;
    return l;
}

GlRenderer::GlRenderer() = default;

GlRenderer::~GlRenderer() {
    if (!_ready) return;
    for (auto& kv : _programs)
        if (kv.second.id) glDeleteProgram(kv.second.id);
    if (_empty_vao) glDeleteVertexArrays(1, &_empty_vao);
    if (_white_tex) glDeleteTextures(1, &_white_tex);
    if (_shadow_tex) glDeleteTextures(1, &_shadow_tex);
    if (_shadow_fbo) glDeleteFramebuffers(1, &_shadow_fbo);
    drain_release_queue();
}

bool GlRenderer::init() {
    int version = 0;
    if (glGetString(GL_VERSION) == nullptr) {
        Log::error("render: no GL context");
        return false;
    }
    version = gl_version();
    _es = !gl_is_desktop();
    if ((_es && version < 30) || (!_es && version < 33)) {
        Log::error(
            strf("render: GL %s %d.%d is too old (need 3.3 or ES 3.0)", _es ? "ES" : "", version / 10, version % 10));
        return false;
    }
    glGenVertexArrays(1, &_empty_vao);
    glGenTextures(1, &_white_tex);
    glBindTexture(GL_TEXTURE_2D, _white_tex);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Attributes a mesh lacks read these constants.
    glVertexAttrib4f(1, 0.0f, 1.0f, 0.0f, 0.0f);
    glVertexAttrib4f(2, 0.0f, 0.0f, 0.0f, 0.0f);
    glVertexAttrib4f(3, 1.0f, 1.0f, 1.0f, 1.0f);
    glVertexAttrib4f(5, 0.0f, 0.0f, 0.0f, 0.0f);
    glVertexAttrib4f(6, 1.0f, 0.0f, 0.0f, 0.0f);
    // A single mesh drawn through the instanced program: one instance, in place,
    // untinted.
    glVertexAttrib4f(7, 1.0f, 0.0f, 0.0f, 0.0f);
    glVertexAttrib4f(8, 0.0f, 1.0f, 0.0f, 0.0f);
    glVertexAttrib4f(9, 0.0f, 0.0f, 1.0f, 0.0f);
    glVertexAttrib4f(10, 0.0f, 0.0f, 0.0f, 1.0f);
    glVertexAttrib4f(11, 1.0f, 1.0f, 1.0f, 1.0f);
    glVertexAttrib4f(12, 0.0f, 0.0f, 0.0f, 0.0f);
    // Clip control maps depth to 0..1, which reversed depth needs to keep its
    // float precision; a float depth buffer is core in GL 3.0 and ES 3.0.
    _clip_control =
        _es ? gl_has_extension("GL_EXT_clip_control") : (version >= 45 || gl_has_extension("GL_ARB_clip_control"));
    _ready = true;
    const char* gl_renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    _split_frames = software_rasteriser(gl_renderer ? gl_renderer : "");
    Log::info(strf("render: %s", gl_renderer ? gl_renderer : "?"));
    return true;
}

GlRenderer::Program* GlRenderer::program_for(const Material& m, bool instanced, bool skinned, bool shadow,
                                             bool local_lights, bool flat_normals) {
    bool custom = m.kind == Material::Kind::SHADER && !shadow;
    // A single mesh of a standard material draws through the instanced program
    // too, as one instance standing where its node does (the instance
    // attributes' constants): one program fewer for the driver to keep, with
    // every variant it compiles for it.
    if (!custom && !skinned) instanced = true;
    const bool low = _low_detail && !shadow;
    // A draw asks for the program its material was last given: found by the
    // material's layout number and the pass's flags, its code compared in
    // place, with no text built and nothing hashed.
    const bool flat = flat_normals && !shadow;
    // A shader material's program leaves out the texture and the vertex colours
    // its material never has: each corner then carries fewer values to every
    // pixel, and a software rasteriser keeps fewer of them for each triangle it
    // has binned (the ground's triangles, most of a frame's).
    const bool no_texture = custom && !m.albedo_texture;
    const bool no_colors = custom && !m.vertex_color && !instanced;
    const uint64_t flags = (instanced ? 1u : 0u) | (skinned ? 2u : 0u) | (shadow ? 4u : 0u) | (low ? 8u : 0u) |
                           (local_lights || shadow ? 0u : 16u) | (flat ? 32u : 0u) | (no_texture ? 64u : 0u) |
                           (no_colors ? 128u : 0u);
    const uint64_t slot_key = (custom ? m.layout_version() : 0u) * 256u + flags;
    auto slot = _program_slots.find(slot_key);
    if (slot != _program_slots.end() &&
        (!custom || (*slot->second.fragment == m.fragment_code && *slot->second.vertex == m.vertex_code)))
        return slot->second.program->ok ? slot->second.program : nullptr;

    std::string layout, decls;
    if (custom) {
        for (const auto& kv : m.params()) {
            if (!valid_identifier(kv.first)) continue;
            const MaterialParam& p = kv.second;
            switch (p.type) {
            case MaterialParam::Type::FLOAT:
                decls += "uniform float " + kv.first + ";\n";
                break;
            case MaterialParam::Type::VEC4:
                decls += "uniform vec4 " + kv.first + ";\n";
                break;
            case MaterialParam::Type::TEXTURE:
                decls += "uniform sampler2D " + kv.first + ";\n";
                break;
            case MaterialParam::Type::FLOAT_ARRAY:
                if (p.array.empty() || p.array.size() > 256) continue;
                decls += "uniform float " + kv.first + "[" + std::to_string(p.array.size()) + "];\n";
                break;
            }
        }
        layout = std::to_string(std::hash<std::string>()(decls + "\n" + m.fragment_code + "\n" + m.vertex_code));
    }
    std::string key = std::string(custom ? "c" + layout : "s") + (instanced ? "I" : "") + (skinned ? "K" : "") +
                      (shadow ? "S" : "") + (low ? "L" : "") + (local_lights || shadow ? "" : "N") + (flat ? "F" : "") +
                      (no_texture ? "T" : "") + (no_colors ? "V" : "");
    auto remember = [&](Program* p) {
        // Only a cache: materials made and dropped over a long run would otherwise grow it for ever.
        if (_program_slots.size() > 16384) _program_slots.clear();
        ProgramSlot& to = _program_slots[slot_key];
        to.program = p;
        to.fragment = &*_shader_codes.insert(custom ? m.fragment_code : std::string()).first;
        to.vertex = &*_shader_codes.insert(custom ? m.vertex_code : std::string()).first;
    };
    auto it = _programs.find(key);
    if (it != _programs.end()) {
        // Another material (or this one before a change) built it already.
        remember(&it->second);
        return it->second.ok ? &it->second : nullptr;
    }

    std::string defs = GlShaderSource::prefix(_es);
    defs += "#define MAX_JOINTS " + std::to_string(MAX_JOINTS) + "\n";
    if (instanced) defs += "#define INSTANCED\n";
    if (skinned) defs += "#define SKINNED\n";
    if (shadow) defs += "#define SHADOW\n";
    if (custom) defs += "#define CUSTOM\n";
    if (low) defs += "#define LOW_DETAIL\n";
    if (!local_lights && !shadow) defs += "#define NO_LOCAL_LIGHTS\n";
    if (flat) defs += "#define FLAT_NORMALS\n";
    if (no_texture) defs += "#define NO_ALBEDO_TEXTURE\n";
    if (no_colors) defs += "#define NO_VERTEX_COLORS\n";
    std::string vs = defs + GlShaderSource::COMMON + GlShaderSource::VERTEX;
    if (custom && !m.vertex_code.empty()) {
        vs = defs + "#define CUSTOM_VERTEX\n" + GlShaderSource::COMMON + GlShaderSource::VERTEX;
        size_t at = vs.find("CUSTOM_UNIFORMS");
        vs.replace(at, std::strlen("CUSTOM_UNIFORMS"), decls);
        at = vs.find("CUSTOM_VERTEX_CODE");
        vs.replace(at, std::strlen("CUSTOM_VERTEX_CODE"), m.vertex_code);
    }
    std::string fs;
    if (shadow) {
        fs = defs + GlShaderSource::SHADOW_FRAGMENT;
    } else {
        fs = defs + GlShaderSource::COMMON + GlShaderSource::FRAGMENT;
        if (custom) {
            size_t at = fs.find("CUSTOM_UNIFORMS");
            fs.replace(at, std::strlen("CUSTOM_UNIFORMS"), decls);
            at = fs.find("CUSTOM_CODE");
            fs.replace(at, std::strlen("CUSTOM_CODE"), m.fragment_code);
        }
    }
    std::string err;
    Program& p = _programs[key];
    p.id = link(vs, fs, err);
    p.ok = p.id != 0;
    ++_programs_built;
    remember(&p);
    if (!p.ok) {
        std::string what = custom ? "shader material '" + m.name + "'" : "built-in shader " + key;
        Log::error("render: " + what + " failed to build; it draws nothing: " + err);
        return nullptr;
    }
    glUseProgram(p.id);
    glUniform1i(p.loc("u_albedo_tex"), 0);
    glUniform1i(p.loc("u_shadow_map"), 1);
    return &p;
}

GlRenderer::Program* GlRenderer::sky_program() {
    auto it = _programs.find("sky");
    if (it != _programs.end()) return it->second.ok ? &it->second : nullptr;
    std::string defs = GlShaderSource::prefix(_es);
    std::string err;
    Program& p = _programs["sky"];
    p.id = link(defs + GlShaderSource::SKY_VERTEX, defs + GlShaderSource::COMMON + GlShaderSource::SKY_FRAGMENT, err);
    p.ok = p.id != 0;
    if (!p.ok) Log::error("render: sky shader failed to build: " + err);
    return p.ok ? &p : nullptr;
}

void GlRenderer::upload_mesh(Mesh& m) {
    if (m.gpu_vao && m.gpu_version == m.version()) return;
    // Marked changed with its arrays already given up: what is up stays.
    if (m.gpu_vao && m.arrays_dropped()) {
        m.gpu_version = m.version();
        return;
    }
    // A flat-shaded mesh goes up with its corners shared, drawn with each face's
    // normal worked out per pixel. Only the first time: a mesh refilled as it
    // changes goes up as it is, with nothing worked out again per refill.
    Mesh welded;
    const Mesh* src = !m.gpu_vao && m.weld_flat_into(welded) ? &welded : &m;
    if (!m.gpu_vao) {
        glGenVertexArrays(1, &m.gpu_vao);
        glGenBuffers(1, &m.gpu_vbo);
        glGenBuffers(1, &m.gpu_ibo);
    }
    const Mesh& g = *src;
    const size_t n = g.positions.size();
    uint8_t layout = uint8_t((g.normals.empty() ? 0 : Mesh::GPU_NORMALS) | (g.uvs.empty() ? 0 : Mesh::GPU_UVS));
    auto within = [](const auto& values, float lo, float hi) {
        for (const auto& v : values)
            for (int c = 0; c < v.length(); ++c)
                if (!(v[c] >= lo && v[c] <= hi)) return false;
        return true;
    };
    if (!g.normals.empty() && within(g.normals, -1.0f, 1.0f)) layout |= Mesh::GPU_NORMALS_PACKED;
    if (!g.colors.empty()) layout |= within(g.colors, 0.0f, 1.0f) ? Mesh::GPU_COLOR_BYTES : Mesh::GPU_COLOR_HALVES;
    if (!g.indices.empty() && n <= 65536) layout |= Mesh::GPU_INDEX16;
    m.gpu_vertices = uint32_t(n);
    m.gpu_indices = uint32_t(g.indices.size());
    m.gpu_flat = g.flat_normals;
    m.gpu_attributes = layout;

    // One array after another, each packed as small as it reads the same.
    std::vector<uint8_t>& bytes = _upload_bytes;
    bytes.clear();
    auto append = [&](const void* data, size_t size) {
        const uint8_t* b = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), b, b + size);
    };
    append(g.positions.data(), n * 12);
    if (layout & Mesh::GPU_NORMALS_PACKED) {
        for (const glm::vec3& v : g.normals) {
            const uint32_t p = glm::packSnorm3x10_1x2(glm::vec4(v, 0.0f));
            append(&p, 4);
        }
    } else if (layout & Mesh::GPU_NORMALS) {
        append(g.normals.data(), n * 12);
    }
    if (layout & Mesh::GPU_UVS) append(g.uvs.data(), n * 8);
    if (layout & Mesh::GPU_COLOR_BYTES) {
        for (const glm::vec4& c : g.colors) {
            const uint32_t p = glm::packUnorm4x8(c);
            append(&p, 4);
        }
    } else if (layout & Mesh::GPU_COLOR_HALVES) {
        for (const glm::vec4& c : g.colors) {
            const glm::u16vec4 h = glm::packHalf(c);
            append(&h, 8);
        }
    }
    if (!g.joints.empty()) {
        append(g.joints.data(), n * 8);
        append(g.weights.data(), n * 16);
    }
    glBindVertexArray(m.gpu_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.gpu_vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes.size()), bytes.data(), GL_STATIC_DRAW);
    for (GLuint l = 0; l <= 6; ++l)
        glDisableVertexAttribArray(l);
    size_t off = point_vertex_arrays(m);
    if (!g.joints.empty()) {
        glEnableVertexAttribArray(5);
        glVertexAttribPointer(5, 4, GL_UNSIGNED_SHORT, GL_FALSE, 0, reinterpret_cast<const void*>(off));
        glEnableVertexAttribArray(6);
        glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(off + n * 8));
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.gpu_ibo);
    if (layout & Mesh::GPU_INDEX16) {
        bytes.resize(g.indices.size() * 2);
        uint16_t* d = reinterpret_cast<uint16_t*>(bytes.data());
        for (size_t i = 0; i < g.indices.size(); ++i)
            d[i] = uint16_t(g.indices[i]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(bytes.size()), bytes.data(), GL_STATIC_DRAW);
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(g.indices.size() * 4), g.indices.data(), GL_STATIC_DRAW);
    }
    glBindVertexArray(0);
    // A big mesh's staging copy goes; a small one's stays for the next.
    if (bytes.capacity() > (1u << 20)) std::vector<uint8_t>().swap(bytes);
    m.gpu_version = m.version();
    if (m.drops_arrays()) m.drop_arrays();
}

void GlRenderer::upload_ahead(size_t bytes) {
    size_t sent = 0;
    while (sent < bytes) {
        Mesh* m = Mesh::next_waiting_for_gpu();
        if (!m) break;
        if (m->positions.empty() || (m->gpu_vao && m->gpu_version == m->version())) continue;
        sent += m->positions.size() * 48 + m->indices.size() * 4;
        upload_mesh(*m);
    }
}

size_t GlRenderer::point_vertex_arrays(const Mesh& m) {
    // Laid out as the mesh went up (its CPU arrays may be gone by now).
    const size_t n = m.gpu_vertices;
    const uint8_t layout = m.gpu_attributes;
    size_t off = 0;
    auto put = [&](GLuint loc, size_t each, GLint comps, GLenum type, bool normalized) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, comps, type, normalized ? GL_TRUE : GL_FALSE, 0,
                              reinterpret_cast<const void*>(off));
        off += each * n;
    };
    put(0, 12, 3, GL_FLOAT, false);
    if (layout & Mesh::GPU_NORMALS_PACKED)
        put(1, 4, 4, GL_INT_2_10_10_10_REV, true);
    else if (layout & Mesh::GPU_NORMALS)
        put(1, 12, 3, GL_FLOAT, false);
    if (layout & Mesh::GPU_UVS) put(2, 8, 2, GL_FLOAT, false);
    if (layout & Mesh::GPU_COLOR_BYTES)
        put(3, 4, 4, GL_UNSIGNED_BYTE, true);
    else if (layout & Mesh::GPU_COLOR_HALVES)
        put(3, 8, 4, GL_HALF_FLOAT, false);
    return off;
}

void GlRenderer::bind_geometry(const RenderList::Item& it) {
    Mesh& m = *it.mesh;
    upload_mesh(m);
    if (!it.batch) {
        glBindVertexArray(m.gpu_vao);
        return;
    }
    InstancedBatch& b = *it.batch;
    if (!b.gpu_buffer) glGenBuffers(1, &b.gpu_buffer);
    if (b.gpu_version != b.version()) {
        // The store keeps its size while the instances fit (a batch that once
        // grew gets half as much again), and the whole store is handed over each
        // time: a new store of the same size, which the driver may take in place
        // of the old one while earlier draws still read it, never one of another
        // size, so a batch refilled every frame allocates nothing.
        const size_t need = b.instance_count() * INSTANCE_FLOATS * 4;
        size_t bytes = b.gpu_bytes;
        if (need > bytes) bytes = bytes == 0 ? need : need + need / 2;
        _instance_floats.resize(bytes / 4);
        float* d = _instance_floats.data();
        for (const auto& in : b.instances()) {
            std::memcpy(d, glm::value_ptr(in.transform), 64);
            std::memcpy(d + 16, glm::value_ptr(in.color), 16);
            std::memcpy(d + 20, glm::value_ptr(in.custom), 16);
            d += INSTANCE_FLOATS;
        }
        glBindBuffer(GL_ARRAY_BUFFER, b.gpu_buffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), bytes ? _instance_floats.data() : nullptr, GL_DYNAMIC_DRAW);
        b.gpu_bytes = bytes;
        b.gpu_version = b.version();
    }
    if (!b.gpu_vao || b.gpu_vao_mesh != &m || b.gpu_vao_mesh_version != m.version()) {
        if (!b.gpu_vao) glGenVertexArrays(1, &b.gpu_vao);
        glBindVertexArray(b.gpu_vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.gpu_vbo);
        for (GLuint l = 0; l <= 12; ++l)
            glDisableVertexAttribArray(l);
        point_vertex_arrays(m);
        glBindBuffer(GL_ARRAY_BUFFER, b.gpu_buffer);
        for (GLuint k = 0; k < 6; ++k) {
            glEnableVertexAttribArray(7 + k);
            glVertexAttribPointer(7 + k, 4, GL_FLOAT, GL_FALSE, INSTANCE_FLOATS * 4,
                                  reinterpret_cast<const void*>(uintptr_t(k * 16)));
            glVertexAttribDivisor(7 + k, 1);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.gpu_ibo);
        b.gpu_vao_mesh = &m;
        b.gpu_vao_mesh_version = m.version();
    }
    glBindVertexArray(b.gpu_vao);
}

void GlRenderer::set_frame_uniforms(Program& p, RenderView& v, RenderList& list) {
    const Environment& e = v.environment;
    glUniformMatrix4fv(p.loc("u_view"), 1, GL_FALSE, glm::value_ptr(list.view));
    glUniformMatrix4fv(p.loc("u_proj"), 1, GL_FALSE, glm::value_ptr(_proj));
    glUniform3fv(p.loc("u_camera_pos"), 1, glm::value_ptr(list.camera_pos));
    glUniform1f(p.loc("u_time"), float(_time));
    glUniform3fv(p.loc("u_sky_top"), 1, glm::value_ptr(e.sky_top));
    glUniform3fv(p.loc("u_sky_horizon"), 1, glm::value_ptr(e.sky_horizon));
    glUniform3fv(p.loc("u_ground"), 1, glm::value_ptr(e.ground_color));
    glUniform4f(p.loc("u_sky_params"), e.sky_curve, e.sun_disc_size, e.sky_energy, 0.0f);
    glm::vec3 sun_dir(0, 1, 0), sun_col(0.0f);
    if (list.sun) {
        sun_dir = -list.sun->direction();
        sun_col = list.sun->color * list.sun->energy;
    }
    glUniform3fv(p.loc("u_sun_dir"), 1, glm::value_ptr(sun_dir));
    glUniform3fv(p.loc("u_sun_color"), 1, glm::value_ptr(sun_col));
    glm::vec3 amb = glm::pow(glm::max(e.ambient_color, 0.0f), glm::vec3(2.2f)) * e.ambient_energy;
    glUniform3fv(p.loc("u_ambient"), 1, glm::value_ptr(amb));
    glUniform4f(p.loc("u_fog"), e.fog_enabled ? 1.0f : 0.0f, e.fog_density, e.fog_sky_tint, 0.0f);
    glUniform3fv(p.loc("u_fog_color"), 1, glm::value_ptr(e.fog_color));
    glUniform4f(p.loc("u_post"), e.tonemap_aces ? 1.0f : 0.0f, e.exposure, 0.0f, 0.0f);
    glUniformMatrix4fv(p.loc("u_shadow_vp"), 1, GL_FALSE, glm::value_ptr(list.sun_view_proj));
    glUniform1f(p.loc("u_shadow_on"), list.sun_shadows ? 1.0f : 0.0f);
    set_light_uniforms(p, list, 0xFF);
}

void GlRenderer::set_light_uniforms(Program& p, const RenderList& list, uint8_t mask) {
    glm::vec4 pos[4], col[4], dir[4];
    float inner[4] = {0, 0, 0, 0};
    int count = 0;
    for (size_t k = 0; k < list.local_lights.size() && k < 4; ++k) {
        if (!(mask & (1u << k))) continue;
        const Light* l = list.local_lights[k];
        const int i = count++;
        pos[i] = glm::vec4(l->global_position(), l->range);
        col[i] = glm::vec4(l->color * l->energy, l->type == Light::Type::SPOT ? 2.0f : 1.0f);
        float outer = std::cos(l->spot_angle);
        inner[i] = std::cos(l->spot_angle * (1.0f - std::clamp(l->spot_softness, 0.01f, 1.0f)));
        dir[i] = glm::vec4(l->direction(), outer);
    }
    glUniform4fv(p.loc("u_light_pos"), 4, glm::value_ptr(pos[0]));
    glUniform4fv(p.loc("u_light_color"), 4, glm::value_ptr(col[0]));
    glUniform4fv(p.loc("u_light_dir"), 4, glm::value_ptr(dir[0]));
    glUniform1fv(p.loc("u_light_inner"), 4, inner);
    glUniform1i(p.loc("u_light_count"), count);
}

void GlRenderer::set_material_uniforms(Program& p, const Material& m, int& unit) {
    glActiveTexture(GL_TEXTURE0);
    uint32_t tex = m.albedo_texture ? upload_texture(*m.albedo_texture) : 0;
    glBindTexture(GL_TEXTURE_2D, tex ? tex : _white_tex);
    glUniform4fv(p.loc("u_albedo"), 1, glm::value_ptr(m.albedo));
    const float textured = !tex ? 0.0f : m.albedo_texture->is_coverage() ? 2.0f : 1.0f;
    glUniform4f(p.loc("u_flags"), textured, m.vertex_color ? 1.0f : 0.0f, m.unshaded ? 1.0f : 0.0f,
                m.no_fog ? 1.0f : 0.0f);
    glUniform1f(p.loc("u_triplanar"), m.triplanar_scale > 0.0f ? m.triplanar_scale : 0.0f);
    glUniform4f(p.loc("u_surface"), m.roughness, m.metallic, m.emission_strength,
                m.blend == Material::Blend::ADDITIVE ? 1.0f : 0.0f);
    glUniform3fv(p.loc("u_emission"), 1, glm::value_ptr(m.emission));
    unit = 2;
    if (m.kind != Material::Kind::SHADER) return;
    // The locations of a layout's parameters, in their order, looked up by
    // name once. Materials made and dropped over a long run leave layouts
    // behind; past a few thousand the list starts afresh.
    if (p.param_locs.size() > 4096) p.param_locs.clear();
    std::vector<int>& locs = p.param_locs[m.layout_version()];
    if (locs.size() != m.params().size()) {
        locs.clear();
        for (const auto& kv : m.params())
            locs.push_back(p.loc(kv.first));
    }
    size_t index = 0;
    for (const auto& kv : m.params()) {
        const int l = locs[index++];
        if (l < 0) continue;
        const MaterialParam& mp = kv.second;
        switch (mp.type) {
        case MaterialParam::Type::FLOAT:
            glUniform1f(l, mp.f);
            break;
        case MaterialParam::Type::VEC4:
            glUniform4fv(l, 1, glm::value_ptr(mp.v));
            break;
        case MaterialParam::Type::TEXTURE: {
            // Select the unit first: a first upload binds on the active unit and
            // would otherwise replace the texture bound there just before.
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            uint32_t id = mp.texture ? upload_texture(*mp.texture) : 0;
            glBindTexture(GL_TEXTURE_2D, id ? id : _white_tex);
            glUniform1i(l, unit);
            ++unit;
            break;
        }
        case MaterialParam::Type::FLOAT_ARRAY:
            if (!mp.array.empty()) glUniform1fv(l, GLsizei(std::min<size_t>(mp.array.size(), 256)), mp.array.data());
            break;
        }
    }
}

void GlRenderer::apply_state(const Material& m, bool shadow) {
    if (m.double_sided || shadow)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
    if (shadow || m.blend == Material::Blend::OPAQUE) {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    } else {
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        if (m.blend == Material::Blend::ADDITIVE)
            glBlendFunc(GL_ONE, GL_ONE);
        else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
}

void GlRenderer::draw_items(RenderView& v, RenderList& list, std::vector<RenderList::Item>& items, bool shadow) {
    Program* current = nullptr;
    // Many items in a row share one material (a hillside of ground chunks): its
    // uniforms and textures stay bound until the program or the material changes.
    const Material* bound = nullptr;
    const uint8_t all_lights = uint8_t((1u << std::min<size_t>(list.local_lights.size(), 4)) - 1u);
    uint8_t bound_lights = all_lights;
    float bound_mesh_colors = -1.0f;
    std::vector<glm::mat4>& joints = _joints;
    std::vector<glm::vec4>& rows = _joint_rows;
    for (const RenderList::Item& it : items) {
        const MeshInstance* mi = it.mesh_instance;
        bool skinned =
            mi && mi->skeleton() && mi->skin() && it.mesh->skinned() && mi->skin()->bones.size() <= size_t(MAX_JOINTS);
        if (mi && mi->skeleton() && mi->skin() && !skinned && it.mesh->skinned()) {
            std::string key = "joints:" + it.mesh->name;
            if (!_reported[key]) {
                _reported[key] = true;
                Log::warning(strf("render: mesh '%s' has more than %d joints; drawn unposed", it.mesh->name.c_str(),
                                  MAX_JOINTS));
            }
        }
        // Only the lamps that reach the item light it; with none, it takes the
        // program without the lamps' loop.
        const uint8_t lights = uint8_t(it.lights & all_lights);
        // Up first: how the mesh went up (welded flat or not) picks the program.
        upload_mesh(*it.mesh);
        Program* p = program_for(*it.material, it.batch != nullptr, skinned, shadow, lights != 0, it.mesh->gpu_flat);
        if (!p) continue;
        if (p != current) {
            glUseProgram(p->id);
            set_frame_uniforms(*p, v, list);
            current = p;
            bound = nullptr;
            bound_lights = all_lights;
            bound_mesh_colors = -1.0f;
        }
        // A batch's instances tint its mesh's colours; a single mesh shows its
        // colours only when its material asks for them (a program without the
        // uniform ignores it).
        const float mesh_colors = it.batch || it.material->vertex_color ? 1.0f : 0.0f;
        if (!shadow && mesh_colors != bound_mesh_colors) {
            glUniform1f(p->loc("u_mesh_colors"), mesh_colors);
            bound_mesh_colors = mesh_colors;
        }
        if (lights && lights != bound_lights) {
            set_light_uniforms(*p, list, lights);
            bound_lights = lights;
        }
        int unit = 0;
        if (!shadow && it.material != bound) {
            set_material_uniforms(*p, *it.material, unit);
            bound = it.material;
        }
        apply_state(*it.material, shadow);
        glm::mat4 model = it.model;
        if (skinned) {
            mi->skeleton()->skin_matrices(mi->skin()->bones, mi->skin()->inverse_binds, joints);
            rows.resize(joints.size() * 3);
            for (size_t j = 0; j < joints.size(); ++j)
                for (int r = 0; r < 3; ++r)
                    rows[j * 3 + size_t(r)] =
                        glm::vec4(joints[j][0][r], joints[j][1][r], joints[j][2][r], joints[j][3][r]);
            if (!rows.empty()) glUniform4fv(p->loc("u_joints"), GLsizei(rows.size()), glm::value_ptr(rows[0]));
        } else if (mi && mi->skeleton() && mi->skin() && it.mesh->skinned()) {
            model = mi->global_transform();
        }
        glUniformMatrix4fv(p->loc("u_model"), 1, GL_FALSE, glm::value_ptr(model));
        bind_geometry(it);
        const bool indexed = it.mesh->gpu_indices > 0;
        const GLenum index_type = (it.mesh->gpu_attributes & Mesh::GPU_INDEX16) ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
        GLsizei count = GLsizei(indexed ? it.mesh->gpu_indices : it.mesh->gpu_vertices);
        if (it.batch) {
            if (!indexed)
                glDrawArraysInstanced(GL_TRIANGLES, 0, count, GLsizei(it.instances));
            else
                glDrawElementsInstanced(GL_TRIANGLES, count, index_type, nullptr, GLsizei(it.instances));
        } else if (!indexed) {
            glDrawArrays(GL_TRIANGLES, 0, count);
        } else {
            glDrawElements(GL_TRIANGLES, count, index_type, nullptr);
        }
        ++_draws;
        _tris += uint64_t(it.mesh->triangle_count()) * it.instances;
        // A software rasteriser bins on this thread and shades the binned draws
        // on its own threads only once they are flushed: handing them over every
        // few draws lets it shade one batch while this thread sets up the next,
        // instead of the whole frame's set-up and then the whole frame's pixels.
        // (On a tiling GPU a flush mid-frame would cost a store and a reload of
        // the frame, so only a software one is told.)
        if (_split_frames && !shadow && ++_draws_unflushed >= FLUSH_EVERY_DRAWS) {
            glFlush();
            _draws_unflushed = 0;
        }
    }
    glBindVertexArray(0);
}

bool GlRenderer::ensure_shadow_map() {
    if (_shadow_fbo) return true;
    glGenTextures(1, &_shadow_tex);
    glBindTexture(GL_TEXTURE_2D, _shadow_tex);
    // 24-bit: at 16 (half the bytes) the map's 8 x shadow-distance depth range
    // comes in 4 cm steps at High, and the shadows visibly pull away from walls,
    // benches and tents (still shifting edges by a pixel with the polygon offset
    // scaled to match).
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, SHADOW_MAP_SIZE, SHADOW_MAP_SIZE, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &_shadow_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _shadow_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _shadow_tex, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!ok) Log::error("render: shadow map frame buffer is incomplete; shadows off");
    return ok;
}

bool GlRenderer::ensure_targets(RenderView& v) {
    glm::ivec2 s = v.render_size();
    int samples = std::max(1, v.msaa);
    if (samples > 1) {
        GLint max_samples = 1;
        glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
        samples = std::min(samples, int(max_samples));
    }
    if (v.gpu_fbo && v.gpu_size == s && v.gpu_samples == samples && v.gpu_float_depth == _reversed_z) return true;
    GpuReleaseQueue::framebuffer(v.gpu_fbo);
    GpuReleaseQueue::framebuffer(v.gpu_msaa_fbo);
    GpuReleaseQueue::texture(v.gpu_color);
    GpuReleaseQueue::renderbuffer(v.gpu_depth);
    GpuReleaseQueue::renderbuffer(v.gpu_msaa_color);
    GpuReleaseQueue::renderbuffer(v.gpu_msaa_depth);
    drain_release_queue();
    v.gpu_fbo = v.gpu_msaa_fbo = v.gpu_color = v.gpu_depth = v.gpu_msaa_color = v.gpu_msaa_depth = 0;

    glGenTextures(1, &v.gpu_color);
    glBindTexture(GL_TEXTURE_2D, v.gpu_color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s.x, s.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &v.gpu_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, v.gpu_depth);
    const GLenum depth_format = _reversed_z ? GL_DEPTH_COMPONENT32F : GL_DEPTH_COMPONENT24;
    glRenderbufferStorage(GL_RENDERBUFFER, depth_format, s.x, s.y);
    glGenFramebuffers(1, &v.gpu_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, v.gpu_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, v.gpu_color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, v.gpu_depth);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok && samples > 1) {
        glGenRenderbuffers(1, &v.gpu_msaa_color);
        glBindRenderbuffer(GL_RENDERBUFFER, v.gpu_msaa_color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, s.x, s.y);
        glGenRenderbuffers(1, &v.gpu_msaa_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, v.gpu_msaa_depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, depth_format, s.x, s.y);
        glGenFramebuffers(1, &v.gpu_msaa_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, v.gpu_msaa_fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, v.gpu_msaa_color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, v.gpu_msaa_depth);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (!ok) {
        Log::error(strf("render: could not make a %dx%d frame buffer", s.x, s.y));
        return false;
    }
    v.gpu_size = s;
    v.gpu_samples = samples;
    v.gpu_float_depth = _reversed_z;
    if (v.target) {
        v.target->gpu_id = v.gpu_color;
        v.target->make_render_target(s.x, s.y);
    }
    return true;
}

void GlRenderer::set_clip_zero_to_one(bool on) {
    if (!_clip_control) return;
#ifdef __EMSCRIPTEN__
    (void)on; // WebGL 2 has no clip control: the renderer keeps the plain depth range
#else
    const GLenum depth = on ? GL_ZERO_TO_ONE : GL_NEGATIVE_ONE_TO_ONE;
    if (_es)
        glClipControlEXT(GL_LOWER_LEFT, depth);
    else
        glClipControl(GL_LOWER_LEFT, depth);
#endif
}

void GlRenderer::items_in_range(const std::vector<RenderList::Item>& all, float from, float to,
                                std::vector<RenderList::Item>& out) {
    out.clear();
    for (const RenderList::Item& it : all)
        if (it.far_distance >= from && it.near_distance < to) out.push_back(it);
}

namespace {

// A GL projection (depth -1..1) with its depth rows replaced: `near`..`far`
// mapped to -1..1 as usual, or, reversed, to 1..0 for a 0..1 clip space.
glm::mat4 with_depth(glm::mat4 p, float near, float far, bool reversed) {
    if (reversed) {
        // depth = (A z + B) / -z with A = n / (f - n), B = f n / (f - n): 1 at the
        // near plane, 0 at the far one, closest to zero where float is finest.
        p[2][2] = near / (far - near);
        p[3][2] = far * near / (far - near);
    } else {
        p[2][2] = -(far + near) / (far - near);
        p[3][2] = -2.0f * far * near / (far - near);
    }
    return p;
}

} // namespace

void GlRenderer::draw_sky(RenderView& v, RenderList& list, bool behind_scene) {
    if (!list.draws_sky) return;
    Program* sky = sky_program();
    if (!sky) return;
    glUseProgram(sky->id);
    set_frame_uniforms(*sky, v, list);
    glm::mat4 inv = glm::inverse(list.projection * list.view);
    glUniformMatrix4fv(sky->loc("u_inv_view_proj"), 1, GL_FALSE, glm::value_ptr(inv));
    if (behind_scene) {
        // Depth 0 is the far plane: it passes only where the clear left it.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_GEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(_empty_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    ++_draws;
}

void GlRenderer::draw_view(RenderView& v, RenderList& list, bool is_main) {
    drain_release_queue();
    if (is_main) v.size = glm::max(_screen, glm::ivec2(1));
    _draws = 0;
    _tris = 0;
    _reversed_z = _clip_control && !_force_two_ranges;
    if (!ensure_targets(v)) return;
    glm::ivec2 s = v.render_size();

    // With nothing near enough to cast, the map would be all clear and every
    // lookup lit: the same picture without four shadow samples per pixel.
    bool shadows = list.sun_shadows && !list.shadow_casters.empty() && ensure_shadow_map();
    set_clip_zero_to_one(false);
    if (shadows) {
        glBindFramebuffer(GL_FRAMEBUFFER, _shadow_fbo);
        glViewport(0, 0, SHADOW_MAP_SIZE, SHADOW_MAP_SIZE);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 2.0f);
        draw_items(v, list, list.shadow_casters, true);
        glDisable(GL_POLYGON_OFFSET_FILL);
    } else {
        list.sun_shadows = false;
    }

    glBindFramebuffer(GL_FRAMEBUFFER, v.gpu_msaa_fbo ? v.gpu_msaa_fbo : v.gpu_fbo);
    glViewport(0, 0, s.x, s.y);
    glm::vec3 cc = v.environment.clear_color;
    glClearColor(cc.r, cc.g, cc.b, 1.0f);
    glDepthMask(GL_TRUE);
    gl_clear_depth(_reversed_z ? 0.0f : 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // With reversed depth the sky is drawn after the opaque scene, at the far
    // plane, where the depth test lets it colour only the pixels nothing else
    // covered; the two depth ranges clear the depth between them, so there it
    // goes first, under everything.
    if (!_reversed_z) draw_sky(v, list, false);
    glEnable(GL_DEPTH_TEST);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadows ? _shadow_tex : 0);
    const float near = std::max(list.camera->near, 1e-4f);
    const float far = std::max(list.camera->far, near * 1.001f);
    if (_reversed_z) {
        set_clip_zero_to_one(true);
        glDepthFunc(GL_GEQUAL);
        _proj = with_depth(list.projection, near, far, true);
        draw_items(v, list, list.opaque, false);
        draw_sky(v, list, true);
        draw_items(v, list, list.transparent, false);
        set_clip_zero_to_one(false);
    } else {
        glDepthFunc(GL_LEQUAL);
        const float split = std::clamp(DEPTH_SPLIT, near * 4.0f, far * 0.5f);
        // Far range first; its depth is then cleared, and the near range drawn
        // over it reaches a little past the split so no seam of sky shows.
        _proj = with_depth(list.projection, split, far, false);
        items_in_range(list.opaque, split, far * 2.0f, _pass_items);
        draw_items(v, list, _pass_items, false);
        items_in_range(list.transparent, split, far * 2.0f, _pass_items);
        draw_items(v, list, _pass_items, false);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        _proj = with_depth(list.projection, near, split * 1.002f, false);
        items_in_range(list.opaque, 0.0f, split * 1.002f, _pass_items);
        draw_items(v, list, _pass_items, false);
        items_in_range(list.transparent, 0.0f, split * 1.002f, _pass_items);
        draw_items(v, list, _pass_items, false);
        _pass_items.clear();
    }
    glDepthMask(GL_TRUE);
    gl_clear_depth(1.0f);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);

    if (v.gpu_msaa_fbo) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, v.gpu_msaa_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, v.gpu_fbo);
        glBlitFramebuffer(0, 0, s.x, s.y, 0, 0, s.x, s.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    if (is_main) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, v.gpu_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, s.x, s.y, 0, 0, v.size.x, v.size.y, GL_COLOR_BUFFER_BIT,
                          s == v.size ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, v.size.x, v.size.y);
        if (_overlay) _overlay(v.size);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // What was really drawn, so a frame's figures can be checked against the null renderer.
    list.stats.draw_calls = _draws;
    list.stats.triangles = _tris;
}

void GlRenderer::clear_main_view() {
    drain_release_queue();
    const glm::ivec2 size = glm::max(_screen, glm::ivec2(1));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size.x, size.y);
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (_overlay) _overlay(size);
}

Image GlRenderer::read_main_view() {
    Image img;
    RenderView& v = _main;
    if (!v.gpu_fbo) return img;
    glm::ivec2 s = v.gpu_size;
    img.create(s.x, s.y);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, v.gpu_fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> rows(size_t(s.x) * s.y * 4);
    glReadPixels(0, 0, s.x, s.y, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    size_t stride = size_t(s.x) * 4;
    for (int y = 0; y < s.y; ++y)
        std::memcpy(&img.pixels[size_t(y) * stride], &rows[size_t(s.y - 1 - y) * stride], stride);
    for (size_t i = 3; i < img.pixels.size(); i += 4)
        img.pixels[i] = 255;
    return img;
}

} // namespace hv
