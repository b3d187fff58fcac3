/*
 * Builds a vehicle's add-ons from a JSON look and animates their materials. Applying a look first
 * takes off the earlier fittings, then adds a holder and hangs the new parts under it, except for
 * a flag string that belongs to a moving part and is parented there. Whichever parent a flag has,
 * its material is listed in the holder, and so is the glow's. The frame update finds the holder by
 * name and writes speed, colour and darkness into those materials without touching geometry.
 * Meshes from the extras file, the cord, the shader text and the glow texture are kept in function
 * statics and shared by all vehicles.
 */
#include "game/vehicles/VehicleExtras.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/SceneTree.h"
#include "engine/core/Vfs.h"
#include "engine/render/Image.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Model.h"
#include "engine/render/Texture.h"
#include "game/vehicles/VehicleCatalog.h"

namespace hv {

namespace {

constexpr const char* GLB = "assets/models/extras.glb";
constexpr const char* FLAG_FRAG = "assets/wear/flag.frag.glsl";
constexpr const char* FLAG_VERT = "assets/wear/flag.vert.glsl";
// Flags take these in turn by index modulo five, so a string of nine runs through colours 0 to 4
// and then 0 to 3.
const std::array<glm::vec3, 5> STRING_COLS = {glm::vec3(0.05f, 0.2f, 0.62f), glm::vec3(0.88f, 0.88f, 0.84f),
                                              glm::vec3(0.62f, 0.05f, 0.05f), glm::vec3(0.05f, 0.36f, 0.12f),
                                              glm::vec3(0.8f, 0.6f, 0.04f)};

void collect_extras_on(Node* n, std::vector<Node*>& out) {
    for (const auto& c : n->children()) {
        // rfind with position 0 is a prefix test. A match is not searched further, because
        // removing it takes its subtree along; listing a nested match too would have drop() handle
        // a node whose parent is already going.
        if (c->name().rfind("ExtrasOn", 0) == 0)
            out.push_back(c.get());
        else
            collect_extras_on(c.get(), out);
    }
}

// Detached add-ons go at the end of the frame when the model is in a running
// scene (something may still hold them this frame), at once otherwise.
void drop(Node* n) {
    if (n->is_inside_tree()) {
        // The old node stays among the children until the queue is worked off. Without the new
        // name, update() would meet the old "Extras" before the new one and animate the wrong
        // holder.
        n->set_name(n->name() + "_old");
        if (auto* n3 = dynamic_cast<Node3D*>(n)) n3->set_visible(false);
        n->queue_free();
    } else if (n->parent()) {
        n->parent()->remove_child(n);
    }
}

// The extras file's meshes by object name, read once the file is there.
std::map<std::string, std::shared_ptr<Mesh>>& mesh_cache() {
    static std::map<std::string, std::shared_ptr<Mesh>> cache;
    return cache;
}

void record_meshes(const Node* n, std::map<std::string, std::shared_ptr<Mesh>>& out) {
    // emplace keeps the first mesh recorded under a name, so a later duplicate does not replace
    // it.
    if (auto* mi = dynamic_cast<const MeshInstance*>(n))
        if (mi->mesh()) out.emplace(mi->name(), mi->mesh());
    for (const auto& c : n->children())
        record_meshes(c.get(), out);
}

std::shared_ptr<Mesh> extras_mesh(const std::string& name) {
    auto& cache = mesh_cache();
    // An empty cache is the sign that nothing has been read yet, so a missing file or failed load
    // is tried again at the next request. After a successful read the file is not consulted again.
    if (cache.empty() && Vfs::main().exists(GLB)) {
        if (auto model = Model::load(GLB)) {
            auto inst = model->instantiate();
            // A glTF mesh object may be the node itself or a mesh child under it.
            for (const auto& c : inst->children()) {
                // The key is the name of the top-level object, not of the mesh child. With several
                // meshes under one object the map's order decides, so the name that sorts first
                // wins.
                std::map<std::string, std::shared_ptr<Mesh>> found;
                record_meshes(c.get(), found);
                if (!found.empty()) cache.emplace(c->name(), found.begin()->second);
            }
        }
    }
    auto it = cache.find(name);
    // Null for a name the file did not supply; the carrier branch of apply() tests for this and
    // fits nothing.
    return it == cache.end() ? nullptr : it->second;
}

struct FlagCode {
    bool read = false;
    std::string frag, vert;
};

FlagCode& flag_code() {
    static FlagCode code;
    if (!code.read) {
        // Set before reading, so a missing shader file is not looked for again on every flag; the
        // text then stays empty and flag_mat falls back to the plain material.
        code.read = true;
        Vfs::main().read(FLAG_FRAG, code.frag);
        Vfs::main().read(FLAG_VERT, code.vert);
    }
    return code;
}

// Makes a new material per call because phase and speed are stored in it; flags sharing one
// material would all wave in step. `kind` is 0 for the pennant and 1 for flags on a string. Speed
// starts at zero until update() supplies it.
std::shared_ptr<Material> flag_mat(int kind, const glm::vec3& colour, float phase) {
    const FlagCode& code = flag_code();
    std::shared_ptr<Material> m;
    if (!code.frag.empty()) {
        m = Material::shader("flag", code.frag);
        m->vertex_code = code.vert;
    } else {
        // Without the cloth shader the flag still shows, flat, in its colour.
        m = Material::standard(glm::vec4(colour, 1.0f));
    }
    m->albedo = glm::vec4(colour, 1.0f);
    m->roughness = 0.9f;
    m->double_sided = true;
    m->cast_shadow = false;
    m->set_float("kind", float(kind));
    m->set_color("colour", glm::vec4(colour, 1.0f));
    m->set_float("phase", phase);
    m->set_float("speed", 0.0f);
    return m;
}

// A cloth strip of nx by ny cells in its xy plane, facing +z; u runs from the
// attached side, v from the top edge down. Hanging: from the middle of its top
// edge; streaming: attached along its left edge.
std::shared_ptr<Mesh> strip(float w, float h, int nx, int ny, bool hanging) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = hanging ? "FlagStrip" : "PennantStrip";
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            // Rows run from the top down, each with nx + 1 points. The 14 by 2 pennant thus has 15
            // * 3 = 45 vertices.
            const float u = float(i) / float(nx), v = float(j) / float(ny);
            const float x = hanging ? (u - 0.5f) * w : u * w;
            const float y = hanging ? -v * h : h * 0.5f - v * h;
            mesh->positions.emplace_back(x, y, 0.0f);
            mesh->normals.emplace_back(0.0f, 0.0f, 1.0f);
            mesh->uvs.emplace_back(u, v);
        }
    // Must match the order in which the vertices were pushed, i fastest. With nx = 3 a row holds 4
    // points, so at(1, 2) is 2 * 4 + 1 = 9.
    auto at = [&](int i, int j) { return uint32_t(j * (nx + 1) + i); };
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // Cells (0,0) (1,0) (1,1) and (0,0) (1,1) (0,1), counted with y up.
            const uint32_t a = at(i, j + 1), b = at(i + 1, j + 1), c = at(i + 1, j), d = at(i, j);
            // Both triangles run counter-clockwise seen from +z, in agreement with the normals
            // above.
            mesh->indices.insert(mesh->indices.end(), {a, b, c, a, c, d});
        }
    mesh->finalize();
    return mesh;
}

// The strips are flat, so their own bounds have no depth. The margin leaves room for vertices that
// a vertex shader moves out of the plane, which bounds taken from the mesh cannot know about.
Aabb grown(const Aabb& b, float by) {
    Aabb out = b;
    out.min -= glm::vec3(by);
    out.max += glm::vec3(by);
    return out;
}

// One material for the cords of all vehicles; a change made to it for one string shows on every
// other.
std::shared_ptr<Material>& cord_mat() {
    static std::shared_ptr<Material> m;
    if (!m) {
        m = Material::standard({0.55f, 0.5f, 0.4f, 1.0f});
        m->roughness = 1.0f;
        m->cast_shadow = false;
    }
    return m;
}

std::shared_ptr<Mesh>& cord_mesh() {
    static std::shared_ptr<Mesh> m;
    if (!m) {
        m = std::make_shared<Mesh>();
        // A unit box along z; each piece is scaled to its length.
        const glm::vec3 lo(-0.0025f, -0.0025f, -0.5f), hi(0.0025f, 0.0025f, 0.5f);
        const glm::vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                                {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        // Each row lists a face's corners counter-clockwise as seen from outside the box.
        const int f[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
        for (const auto& q : f) {
            // Faces do not share vertices: four new ones per face, 24 in all, let each side carry
            // its own normal.
            const uint32_t base = uint32_t(m->positions.size());
            for (int k : q) {
                m->positions.push_back(c[k]);
                m->uvs.emplace_back(0.0f, 0.0f);
            }
            m->indices.insert(m->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        m->generate_normals();
        m->finalize();
    }
    return m;
}

// A transform whose columns are x along `x_axis`, y the parent's up, made
// orthonormal, placed at `at`.
glm::mat4 frame_at(const glm::vec3& at, const glm::vec3& x_axis) {
    glm::vec3 x = glm::length(x_axis) > 1e-6f ? glm::normalize(x_axis) : glm::vec3(1.0f, 0.0f, 0.0f);
    glm::vec3 y(0.0f, 1.0f, 0.0f);
    glm::vec3 z = glm::cross(x, y);
    // The cross product vanishes when x points straight up or down, and normalising it would give
    // NaN. Any z at right angles to x will do then.
    if (glm::length(z) < 1e-6f) z = glm::vec3(0.0f, 0.0f, 1.0f);
    z = glm::normalize(z);
    // Recomputed from z and x, so y is exactly up only when x is level; on a sloping x it tilts to
    // stay perpendicular.
    y = glm::normalize(glm::cross(z, x));
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(x, 0.0f);
    m[1] = glm::vec4(y, 0.0f);
    m[2] = glm::vec4(z, 0.0f);
    m[3] = glm::vec4(at, 1.0f);
    return m;
}

void string_of_flags(Node3D* parent, const glm::vec3& a, const glm::vec3& b, int count,
                     std::vector<std::shared_ptr<Material>>& mats) {
    if (count <= 0) return;
    const float span = glm::length(b - a);
    // The cord is a parabola: 4 * t * (1 - t) is 0 at both ends and 1 in the middle, so the drop
    // there is exactly `sag`. The SUV's ends are 1.58 apart, which gives a sag of about 0.11.
    const float sag = 0.07f * span;
    auto point = [&](float t, float extra) {
        return a + (b - a) * t - glm::vec3(0.0f, 4.0f * sag * t * (1.0f - t) + extra, 0.0f);
    };
    // Two pieces per gap, so the flags hang at joints of the cord. With 9 flags there are 20
    // pieces, and flag 0 at t = 0.1 sits at the start of piece 2.
    const int n = 2 * count + 2;
    for (int i = 0; i < n; ++i) {
        const glm::vec3 p0 = point(float(i) / float(n), 0.0f), p1 = point(float(i + 1) / float(n), 0.0f);
        // The 2 mm extra makes neighbouring pieces overlap at the bends. It also means a length of
        // 0.0021 or less stands for points practically on top of each other, which have no
        // direction to normalise.
        const float len = glm::length(p1 - p0) + 0.002f;
        auto* piece = parent->add<MeshInstance>("Cord" + std::to_string(i), cord_mesh());
        piece->set_material_override(cord_mat());
        const glm::vec3 dir = len > 0.0021f ? glm::normalize(p1 - p0) : glm::vec3(1.0f, 0.0f, 0.0f);
        // z of the unit box along the piece.
        glm::mat4 m = frame_at(0.5f * (p0 + p1), dir);
        glm::mat4 along(1.0f);
        along[0] = m[2];
        along[1] = m[1];
        // frame_at puts the direction into x, while the box is long in z, so those columns trade
        // places. Scaling this one alone keeps the cord's thickness the same for any length.
        along[2] = m[0] * len;
        along[3] = m[3];
        piece->set_transform(along);
        piece->set_cast_shadow(false);
        piece->set_visibility_range(0.0f, 120.0f);
    }
    const float gap = span / float(count + 1);
    // A flag fills at most 78 % of its gap, so neighbours do not touch. For the SUV the gap is
    // 1.58 / 10 = 0.158 and the width about 0.123; the cap of 0.15 takes over on longer spans.
    const float w = std::min(0.78f * gap, 0.15f);
    auto cloth = strip(w, 1.25f * w, 3, 5, true);
    for (int k = 0; k < count; ++k) {
        const float t = float(k + 1) / float(count + 1);
        auto* flag = parent->add<MeshInstance>("Flag" + std::to_string(k), cloth);
        auto mat = flag_mat(1, STRING_COLS[size_t(k) % STRING_COLS.size()], 1.7f * float(k));
        flag->set_material_override(mat);
        // The x axis follows the straight line between the ends, not the local slope of the cord,
        // so all flags of a string face the same way. They hang 4 mm below the cord's centre line.
        flag->set_transform(frame_at(point(t, 0.004f), b - a));
        flag->set_custom_aabb(grown(cloth->aabb(), 0.2f));
        flag->set_cast_shadow(false);
        flag->set_visibility_range(0.0f, 160.0f);
        mats.push_back(mat);
    }
}

glm::vec3 hsv(float h, float s, float v) {
    // Wraps the hue into one turn: 1.25 becomes 0.25 and -0.1 becomes 0.9.
    h = h - std::floor(h);
    // For h = 0.25, s = 0.85, v = 1: c is 0.85, h * 6 is 1.5, x is 0.425 and m is 0.15. Sector 1
    // then gives (0.575, 1.0, 0.15).
    const float c = v * s, x = c * (1.0f - std::fabs(std::fmod(h * 6.0f, 2.0f) - 1.0f)), m = v - c;
    glm::vec3 rgb;
    switch (int(h * 6.0f) % 6) {
    case 0:
        rgb = {c, x, 0};
        break;
    case 1:
        rgb = {x, c, 0};
        break;
    case 2:
        rgb = {0, c, x};
        break;
    case 3:
        rgb = {0, x, c};
        break;
    case 4:
        rgb = {x, 0, c};
        break;
    default:
        rgb = {c, 0, x};
        break;
    }
    return rgb + glm::vec3(m);
}

glm::vec3 col_of(const json& rec, const glm::vec3& fallback) {
    // A record of the wrong shape gives the fallback as a whole, whereas a single bad component
    // below becomes 0: [2, "x", 0.5] reads as (1, 0, 0.5).
    if (!rec.is_object() || !rec.contains("col") || !rec["col"].is_array() || rec["col"].size() != 3) return fallback;
    glm::vec3 c;
    for (int i = 0; i < 3; ++i) {
        const json& v = rec["col"][size_t(i)];
        const float f = v.is_number() ? v.get<float>() : 0.0f;
        c[i] = std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
    }
    return c;
}

bool empty_rec(const json& rec) { return !rec.is_object() || rec.empty(); }

} // namespace

std::shared_ptr<Texture> VehicleExtras::glow_texture() {
    static std::shared_ptr<Texture> tex;
    if (tex) return tex;
    const int n = 128;
    Image img;
    img.width = img.height = n;
    img.pixels.assign(size_t(n) * n * 4, 255);
    // Pairs of radius and alpha, in rising radius. At r = 0.575, halfway between 0.45 and 0.7,
    // alpha is 0.65 and is stored as 166. Corners beyond r = 1 match no pair and stay transparent.
    const float stops[5][2] = {{0.0f, 0.0f}, {0.45f, 0.55f}, {0.7f, 0.75f}, {0.8f, 0.35f}, {1.0f, 0.0f}};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = (float(x) + 0.5f) / float(n) * 2.0f - 1.0f,
                        dy = (float(y) + 0.5f) / float(n) * 2.0f - 1.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            float a = 0.0f;
            for (int s = 0; s < 4; ++s)
                if (r >= stops[s][0] && r <= stops[s + 1][0]) {
                    const float t = (r - stops[s][0]) / (stops[s + 1][0] - stops[s][0]);
                    a = stops[s][1] + (stops[s + 1][1] - stops[s][1]) * t;
                }
            img.pixels[(size_t(y) * n + size_t(x)) * 4 + 3] = uint8_t(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f));
        }
    tex = std::make_shared<Texture>(std::move(img));
    return tex;
}

VehicleExtras::Holder* VehicleExtras::apply(Node3D* model, const std::string& model_id, const json& look) {
    if (!model) return nullptr;
    // Collected first and dropped afterwards, since dropping can alter the child lists that are
    // being walked here.
    std::vector<Node*> old;
    for (const auto& c : model->children())
        if (c->name() == "Extras") old.push_back(c.get());
    collect_extras_on(model, old);
    for (Node* n : old)
        drop(n);
    Holder* h = model->add<Holder>();
    const auto row_it = VehicleCatalog::MODELS.find(model_id);
    const VehicleCatalog::Row& row = row_it != VehicleCatalog::MODELS.end()
                                         ? row_it->second
                                         : VehicleCatalog::spec(VehicleCatalog::default_for("car"));
    const bool bike = row.slot == "bike";
    const json none = json::object();
    // Returns a reference into `look` or to `none`, so both must outlive its uses. A missing key
    // or a value that is not an object reads as an empty record, meaning no such fitting.
    auto part = [&](const char* key) -> const json& {
        return look.is_object() && look.contains(key) && look[key].is_object() ? look[key] : none;
    };

    // Carrier.
    if (!empty_rec(part("carrier")))
        if (auto mesh = extras_mesh(bike ? "TailBox" : "RoofCarrier")) {
            auto* c = h->add<MeshInstance>("Carrier", mesh);
            // A "RoofRack" object inside the model decides the place; the table's position serves
            // models without one.
            c->set_position(VehicleCatalog::marker(model, "RoofRack", row.rack));
            c->set_scale(row.rack_scale);
            c->set_visibility_range(0.0f, 260.0f);
        }

    // Flag.
    const json& flag = part("flag");
    const std::string kind = flag.contains("kind") && flag["kind"].is_string() ? flag["kind"].get<std::string>() : "";
    if (kind == "pennant") {
        auto* pole = h->add<MeshInstance>("FlagPole", extras_mesh("FlagPole"));
        pole->set_position(VehicleCatalog::marker(model, "FlagMount", row.flag));
        pole->set_visibility_range(0.0f, 200.0f);
        auto cloth = strip(0.36f, 0.2f, 14, 2, false);
        auto* pen = pole->add<MeshInstance>("Pennant", cloth);
        auto mat = flag_mat(0, {0.02f, 0.3f, 0.3f}, 0.0f);
        pen->set_material_override(mat);
        pen->set_position({0.0f, 0.66f, 0.016f});
        // Streams toward the vehicle's back (+z).
        pen->set_rotation_euler({0.0f, -float(M_PI) * 0.5f, 0.0f});
        pen->set_custom_aabb(grown(cloth->aabb(), 0.3f));
        pen->set_cast_shadow(false);
        h->flag_mats.push_back(mat);
    } else if (kind == "string") {
        const VehicleCatalog::FlagString& s = row.string;
        Node3D* parent = h;
        glm::vec3 a = s.a, b = s.b;
        if (!s.host.empty())
            if (auto* host = dynamic_cast<Node3D*>(VehicleCatalog::find_below(model, s.host))) {
                // The ends are in model space, but children of the host are placed in its space.
                // Undoing the host's transform puts the string where the table says, and from then
                // on it moves with the part. If the host is not found, the holder and the
                // unchanged points are used.
                const glm::mat4 inv = glm::inverse(VehicleCatalog::node_xf(model, host));
                a = glm::vec3(inv * glm::vec4(a, 1.0f));
                b = glm::vec3(inv * glm::vec4(b, 1.0f));
                // The prefix is what collect_extras_on looks for; under another name the string
                // would survive the next apply().
                parent = host->add<Node3D>("ExtrasOn" + s.host);
            }
        string_of_flags(parent, a, b, s.count, h->flag_mats);
    }

    // Underglow.
    const json& glow = part("glow");
    if (!empty_rec(glow)) {
        auto quad = std::make_shared<Mesh>();
        const float gx = row.glow.x * 0.5f, gz = row.glow.y * 0.5f;
        quad->positions = {{-gx, 0, -gz}, {gx, 0, -gz}, {gx, 0, gz}, {-gx, 0, gz}};
        quad->normals.assign(4, glm::vec3(0.0f, 1.0f, 0.0f));
        quad->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // Wound to face up, like the normals.
        quad->indices = {0, 2, 1, 0, 3, 2};
        quad->finalize();
        auto* g = h->add<MeshInstance>("Underglow", quad);
        g->set_position({0.0f, 0.035f, 0.0f});
        auto mat = Material::standard(glm::vec4(1.0f));
        mat->unshaded = true;
        mat->blend = Material::Blend::ADDITIVE;
        mat->double_sided = true;
        mat->no_fog = true;
        mat->cast_shadow = false;
        mat->albedo_texture = glow_texture();
        h->glow_col = col_of(glow, {0.1f, 0.35f, 1.0f});
        // Needs a real JSON true; a number such as 1 does not switch the cycle on.
        h->glow_cycle = glow.contains("cycle") && glow["cycle"].is_boolean() && glow["cycle"].get<bool>();
        mat->albedo = glm::vec4(h->glow_col, 1.0f);
        mat->set_color("colour", mat->albedo);
        g->set_material_override(mat);
        g->set_cast_shadow(false);
        g->set_visibility_range(0.0f, 300.0f);
        h->glow_mat = mat;
    }
    return h;
}

json VehicleExtras::record(const ShopCatalog::Item& item) {
    json j = json::object();
    if (item.empty()) return j;
    j["id"] = item.id;
    j["cat"] = item.cat;
    // An array of exactly three numbers, the form col_of accepts.
    j["col"] = json::array({item.col.r, item.col.g, item.col.b});
    j["kind"] = item.kind;
    j["cycle"] = item.cycle;
    return j;
}

glm::vec3 VehicleExtras::glow_colour(const glm::vec3& base, float darkness) {
    // At darkness 0.5 the factor is 0.65. The finite test is needed because clamp lets NaN
    // through; such a value counts as day.
    return base * (0.3f + 0.7f * std::clamp(std::isfinite(darkness) ? darkness : 0.0f, 0.0f, 1.0f));
}

// The remainder is taken in double before narrowing, so the hue stays smooth at large times. 1000
// ms gives hue 0.12.
glm::vec3 VehicleExtras::cycle_colour(double msec) { return hsv(float(std::fmod(msec * 0.00012, 1.0)), 0.85f, 1.0f); }

void VehicleExtras::update(Node3D* model, float speed, float darkness) {
    if (!model) return;
    Holder* h = nullptr;
    for (const auto& c : model->children())
        if (c->name() == "Extras" && (h = dynamic_cast<Holder*>(c.get()))) break;
    if (!h) return;
    // Reversing moves the cloth like driving forward, and a speed that is not finite counts as
    // standing still.
    const float s = std::isfinite(speed) ? std::fabs(speed) : 0.0f;
    for (auto& m : h->flag_mats)
        m->set_float("speed", s);
    if (h->glow_mat) {
        glm::vec3 base = h->glow_col;
        if (h->glow_cycle) {
            SceneTree* t = model->tree();
            base = cycle_colour(t ? t->game_time() * 1000.0 : 0.0);
        }
        // Darkness dims the cycling colour too, since the base is chosen first. Albedo and the
        // "colour" parameter are kept equal, as apply() set them.
        const glm::vec4 c(glow_colour(base, darkness), 1.0f);
        h->glow_mat->albedo = c;
        h->glow_mat->set_color("colour", c);
    }
}

} // namespace hv
