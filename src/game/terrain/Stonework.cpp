/*
 * Collects boxes, ground-following walls and loose triangles into growing vertex batches and turns
 * them into mesh objects. box and add_triangles append to a batch found by key, and ground_wall
 * lays its wall through box. Material descriptions come from one cache shared by the three makers,
 * while each Stonework keeps its own binding from key to description. commit empties the batches
 * into plain meshes, and its overload with a parent runs those through render_material and hangs
 * them in the scene. Bindings are read at commit, so the last one set for a key applies to its
 * whole batch.
 */
#include "game/terrain/Stonework.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/Vfs.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Texture.h"

namespace hv {

std::unordered_map<std::string, Stonework::MaterialRef>& Stonework::_shared() {
    // One cache for the whole process, so every place asking for a name shares one material.
    static std::unordered_map<std::string, MaterialRef> cache;
    return cache;
}

// The key alone decides the result: stone_mat, flat_mat and paint_mat look in the same cache, so
// whichever first uses a key fixes its material and later arguments are ignored. After
// flat_mat("rail", red), both flat_mat("rail", blue) and stone_mat("rail") return the red one.
Stonework::MaterialRef Stonework::stone_mat(const std::string& key) {
    auto& cache = _shared();
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    auto m = std::make_shared<StoneMaterial>();
    m->name = key;
    m->roughness = 0.92f;
    m->triplanar_world = true;
    if (key == "paving") {
        m->texture = PAVING;
        m->albedo = {0.86f, 0.84f, 0.80f, 1.0f};
        m->texture_repeat = 2.4f;
    } else if (key == "step") {
        m->texture = PAVING;
        m->albedo = {0.95f, 0.93f, 0.90f, 1.0f};
        m->texture_repeat = 2.4f;
    } else {
        m->texture = MASONRY;
        m->albedo = {0.80f, 0.78f, 0.74f, 1.0f};
        m->texture_repeat = 1.6f;
    }
    cache[key] = m;
    return m;
}

Stonework::MaterialRef Stonework::flat_mat(const std::string& key, const glm::vec4& col, float rough, float emit,
                                           float metal) {
    auto& cache = _shared();
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    auto m = std::make_shared<StoneMaterial>();
    m->name = key;
    m->albedo = col;
    m->roughness = rough;
    m->metallic = metal;
    // Zero or negative emit leaves emission off; otherwise the glow takes the colour's red, green
    // and blue and drops its alpha.
    if (emit > 0.0f) {
        m->emission_enabled = true;
        m->emission = glm::vec3(col);
        m->emission_energy = emit;
    }
    cache[key] = m;
    return m;
}

Stonework::MaterialRef Stonework::paint_mat(const std::string& key, float rough) {
    auto& cache = _shared();
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    auto m = std::make_shared<StoneMaterial>();
    m->name = key;
    m->roughness = rough;
    m->vertex_color = true;
    cache[key] = m;
    return m;
}

void Stonework::use(const std::string& key, MaterialRef m) { _mats[key] = std::move(m); }

Stonework::MaterialRef Stonework::material_of(const std::string& key) const {
    auto it = _mats.find(key);
    return it == _mats.end() ? nullptr : it->second;
}

// The reference points into _tools, so it holds only until a new key is added, which may move the
// vector's elements. Callers fetch it once and finish with it before another batch is asked for.
Stonework::Geometry& Stonework::_batch(const std::string& key) {
    for (auto& t : _tools)
        if (t.first == key) return t.second;
    // A key nobody bound is drawn in stone named after it (paving, step or masonry).
    if (!_mats.count(key)) _mats[key] = stone_mat(key);
    _tools.emplace_back(key, Geometry{});
    return _tools.back().second;
}

void Stonework::box(const std::string& key, const glm::vec3& size, const glm::vec3& at, float yaw) {
    // Wall blocks and their caps are noted too, since ground_wall lays them through here;
    // add_triangles notes nothing.
    if (solids) solids->push_back({size, at, yaw});
    Geometry& g = _batch(key);
    const glm::vec3 h = size * 0.5f;
    const float c = std::cos(yaw), s = std::sin(yaw);
    // A quarter turn (yaw of pi/2) takes +x to -z; ground_wall picks its yaw to match this sense.
    auto turn = [&](const glm::vec3& v) { return glm::vec3(v.x * c + v.z * s, v.y, -v.x * s + v.z * c); };
    const glm::vec3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    // Each face as (normal, u, v) with u x v = normal, so the corners below run
    // counter-clockwise seen from outside.
    struct Face {
        glm::vec3 n, u, v;
    };
    const Face faces[6] = {{Y, Z, X}, {-Y, X, Z}, {X, Y, Z}, {-X, Z, Y}, {Z, X, Y}, {-Z, Y, X}};
    for (const Face& f : faces) {
        // Only the normal needs abs, because u and v are always positive axes while n may be
        // negative, which would give a negative half extent.
        const float hn = glm::dot(glm::abs(f.n), h), hu = glm::dot(f.u, h), hv = glm::dot(f.v, h);
        const glm::vec3 centre = f.n * hn;
        const glm::vec3 corners[4] = {centre - f.u * hu - f.v * hv, centre + f.u * hu - f.v * hv,
                                      centre + f.u * hu + f.v * hv, centre - f.u * hu + f.v * hv};
        // Faces share no vertices, as each needs its own normal: a box adds 24 vertices and 36
        // indices.
        const uint32_t base = static_cast<uint32_t>(g.positions.size());
        const glm::vec3 n = turn(f.n);
        for (const glm::vec3& p : corners) {
            g.positions.push_back(at + turn(p));
            g.normals.push_back(n);
        }
        // Colours once any box of the batch was tinted, white for the others.
        if (_tinted && g.colors.size() + 4 < g.positions.size()) g.colors.resize(g.positions.size() - 4, glm::vec4(1.0f));
        // Keeps colours either empty or one per vertex. When the first tinted box follows one
        // plain box, positions stand at 28 after its first face: the line above pads 24 whites,
        // then this adds 4 tinted ones.
        if (_tinted || !g.colors.empty()) g.colors.resize(g.positions.size(), _tinted ? _tint : glm::vec4(1.0f));
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            g.indices.push_back(base + i);
    }
}

void Stonework::add_triangles(const std::string& key, const std::vector<glm::vec3>& positions,
                              const std::vector<glm::vec3>& normals, const std::vector<glm::vec4>& colors,
                              const std::vector<uint32_t>& indices, const glm::mat4& xf, bool two_sided) {
    if (positions.empty()) return;
    Geometry& g = _batch(key);
    // The inverse transpose keeps normals perpendicular under uneven scale: with x doubled, a
    // slope's normal (1, 1, 0) becomes (0.5, 1, 0) before it is normalised.
    const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(xf)));
    const bool coloured = !g.colors.empty() || !colors.empty();
    // Earlier boxes of the batch without colours are white.
    if (coloured) g.colors.resize(g.positions.size(), glm::vec4(1.0f));
    for (int side = 0; side < (two_sided ? 2 : 1); ++side) {
        const uint32_t base = static_cast<uint32_t>(g.positions.size());
        // The second side repeats the vertices with reversed normals, and the swapped b and c
        // below reverse the winding to match.
        const float flip = side ? -1.0f : 1.0f;
        for (size_t i = 0; i < positions.size(); ++i) {
            g.positions.push_back(glm::vec3(xf * glm::vec4(positions[i], 1.0f)));
            const glm::vec3 n = nm * (i < normals.size() ? normals[i] : glm::vec3(0.0f, 1.0f, 0.0f));
            const float len = glm::length(n);
            g.normals.push_back(len > 1e-8f ? flip * n / len : glm::vec3(0.0f, 1.0f, 0.0f));
            if (coloured) g.colors.push_back(i < colors.size() ? colors[i] : glm::vec4(1.0f));
        }
        // One or two indices left over after the last whole triangle are dropped.
        const size_t n = indices.size() - indices.size() % 3;
        for (size_t t = 0; t < n; t += 3) {
            const uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
            if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
            g.indices.push_back(base + a);
            g.indices.push_back(base + (side ? c : b));
            g.indices.push_back(base + (side ? b : c));
        }
    }
}

void Stonework::ground_wall(const std::string& key, const std::string& cap_key, glm::vec2 a, glm::vec2 b, float floor_y,
                            const GroundFn& ground, float thick, float above, float seg) {
    const float L = glm::length(b - a);
    // Written as a negated comparison so that a NaN length is turned away as well.
    if (!(L >= 0.05f) || !ground) return;
    // Rounds up so no piece is longer than seg: 3 m at 1.25 gives 2.4, hence 3 pieces of 1 m.
    const int n = std::max(1, static_cast<int>(std::ceil(L / std::max(seg, 0.01f))));
    const glm::vec2 d = (b - a) / L;
    const float yaw = std::atan2(-d.y, d.x);
    for (int i = 0; i < n; ++i) {
        const glm::vec2 p0 = a + (b - a) * (static_cast<float>(i) / n);
        const glm::vec2 p1 = a + (b - a) * (static_cast<float>(i + 1) / n);
        const float g0 = ground(p0), g1 = ground(p1);
        // The wall clears the higher end of the piece by 0.15 plus above. With floor_y 0, ground
        // 0.3 and 0.5 and above 0.8, raw_top is 1.45.
        const float raw_top = std::max(floor_y, std::max(g0, g1) + 0.15f) + above;
        // Snaps to the nearest quarter metre, so tops on sloping ground step instead of creeping:
        // 1.45 becomes 1.5.
        const float top = std::floor(raw_top / 0.25f + 0.5f) * 0.25f;
        // Reaches a metre below the lowest of floor and ground, so no gap shows under the wall
        // where the ground dips.
        const float bottom = std::min({floor_y, g0, g1}) - 1.0f;
        const float len = glm::length(p1 - p0);
        const glm::vec2 mid = (p0 + p1) * 0.5f;
        // The extra 0.02 makes neighbouring pieces overlap slightly at their joints.
        box(key, {len + 0.02f, top - bottom, thick}, {mid.x, (top + bottom) * 0.5f, mid.y}, yaw);
        box(cap_key, {len + 0.04f, 0.1f, thick + 0.12f}, {mid.x, top + 0.05f, mid.y}, yaw);
    }
}

std::vector<Stonework::Mesh> Stonework::commit(float visible_to) {
    std::vector<Mesh> out;
    out.reserve(_tools.size());
    for (auto& t : _tools) {
        Mesh m;
        m.name = "Stone_" + t.first;
        m.key = t.first;
        m.material = material_of(t.first);
        m.visible_to = visible_to;
        m.geometry = std::move(t.second);
        out.push_back(std::move(m));
    }
    // The moved-from batches must go, or the next box with the same key would append to them.
    _tools.clear();
    return out;
}

std::shared_ptr<Material> Stonework::render_material(const MaterialRef& m) {
    // Keyed by the description's address, so two descriptions with the same name still get their
    // own materials.
    static std::map<const StoneMaterial*, std::shared_ptr<Material>> made;
    static std::map<std::string, std::shared_ptr<Texture>> textures;
    if (!m) return nullptr;
    auto it = made.find(m.get());
    if (it != made.end()) return it->second;
    auto r = Material::standard(m->albedo);
    r->name = m->name;
    r->roughness = m->roughness;
    r->metallic = m->metallic;
    r->vertex_color = m->vertex_color;
    if (m->emission_enabled) {
        r->emission = m->emission;
        r->emission_strength = m->emission_energy;
    }
    if (!m->texture.empty()) {
        auto t = textures.find(m->texture);
        if (t == textures.end()) {
            // A missing texture leaves the stone in its tint alone.
            std::shared_ptr<Texture> tex = Vfs::main().exists(m->texture) ? Texture::load(m->texture) : nullptr;
            // A null is stored too, so a missing file is looked for only once.
            t = textures.emplace(m->texture, tex).first;
        }
        r->albedo_texture = t->second;
        if (m->triplanar_world && m->texture_repeat > 0.0f) r->triplanar_scale = m->texture_repeat;
    }
    made[m.get()] = r;
    return r;
}

std::vector<MeshInstance*> Stonework::commit(Node3D* parent, float visible_to) {
    std::vector<MeshInstance*> out;
    for (Mesh& m : commit(visible_to)) {
        // The batches are already emptied by this point, so a null parent discards the geometry.
        if (!parent || m.geometry.positions.empty()) continue;
        auto mesh = std::make_shared<hv::Mesh>();
        mesh->name = m.name;
        mesh->positions = std::move(m.geometry.positions);
        mesh->normals = std::move(m.geometry.normals);
        if (m.geometry.colors.size() == mesh->positions.size()) mesh->colors = std::move(m.geometry.colors);
        mesh->indices = std::move(m.geometry.indices);
        mesh->material = render_material(m.material);
        if (!mesh->finalize()) continue;
        // A place's masonry is only drawn once it is laid.
        mesh->set_drops_arrays(true);
        auto mi = std::make_unique<MeshInstance>(m.name, mesh);
        mi->set_visibility_range(0.0f, m.visible_to);
        // The parent takes ownership; the returned pointers only refer to its children.
        out.push_back(static_cast<MeshInstance*>(parent->add_child(std::move(mi))));
    }
    return out;
}

} // namespace hv
