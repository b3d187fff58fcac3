// Placing the road furniture along the baked roads and batching it: stones,
// studs, posts, signs and boards here; the street lamps and the night in
// RoadFurniture_lamps.cpp.
#include "game/terrain/RoadFurniture.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/render/Image.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Primitives.h"
#include "engine/render/Texture.h"
#include "game/terrain/TerrainData.h"

namespace hv {

// The position in this list picks the picture: the sign atlas holds these as 256-pixel tiles, four
// to a row. Reordering the names without redrawing the atlas would put the wrong picture on a
// sign. _place_signs uses the names with "sign_" in front.
const std::array<const char*, 8> RoadFurniture::SQUARE = {"hairpin_right", "hairpin_left", "curve_right",
                                                          "curve_left",    "limit_30",     "limit_40",
                                                          "chevron_right", "chevron_left"};
// The wide pictures follow the square ones in the same atlas, two to a row and 512 by 256 pixels
// each, starting at pixel row 512. Here too the position picks the tile, and the kind is named
// with "board_" in front.
const std::array<const char*, 12> RoadFurniture::WIDE = {"sound_horn",   "keep_left",  "drive_slow",  "low_gear",
                                                         "sharp_curves", "no_hurry",   "nainital_34", "welcome",
                                                         "naini_lake",   "dip_lights", "kathgodam",   "falling_rocks"};

namespace {

using F = TerrainData::Field;

// These colours are baked into the vertices by _merge, so they rely on the paint and metal
// materials having vertex_color switched on.
const glm::vec4 WHITE{0.86f, 0.86f, 0.83f, 1.0f};
const glm::vec4 YELLOW{0.92f, 0.66f, 0.05f, 1.0f};
const glm::vec4 BLACK{0.03f, 0.03f, 0.03f, 1.0f};
const glm::vec4 CONCRETE{0.55f, 0.54f, 0.51f, 1.0f};
const glm::vec4 STEEL{0.42f, 0.44f, 0.46f, 1.0f};
const glm::vec4 SIGN_BACK{0.36f, 0.38f, 0.40f, 1.0f};

glm::mat4 at(const glm::vec3& p) { return glm::translate(glm::mat4(1.0f), p); }

bool finite3(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

// Rounding down rather than toward zero keeps a slightly negative distance in chunk -1 instead of
// doubling up chunk 0. A non-finite distance goes to chunk 0, since casting it to int would be
// undefined.
int RoadFurniture::chunk_of(float filing_dist) {
    if (!std::isfinite(filing_dist)) return 0;
    return static_cast<int>(std::floor(filing_dist / CHUNK_M));
}

// The turn about the y axis that brings a mesh's +z front to look along f: f = (1, 0, 0) gives a
// quarter turn. Height is ignored and f need not be of unit length.
float RoadFurniture::yaw_toward(const glm::vec3& f) { return std::atan2(f.x, f.z); }

// A missing shader is not fatal: the caller gets empty text and the build goes on after a warning.
std::string RoadFurniture::shader_text(const std::string& path) {
    std::string text;
    if (!Vfs::main().read(path, text)) {
        Log::warning("road furniture: shader " + path + " missing — drawn without it");
        return "";
    }
    return text;
}

// --- lookups ----------------------------------------------------------------

int RoadFurniture::_main_first() const {
    // Each entry of _starts holds a road's first section and its section count. Without a main
    // road this gives 0, which is also a valid section, so _main_count is the one to test.
    auto it = _starts.find("main");
    return it == _starts.end() ? 0 : it->second.first;
}

int RoadFurniture::_main_count() const {
    auto it = _starts.find("main");
    return it == _starts.end() ? 0 : it->second.second;
}

// An index outside the baked sections reads as distance 0, as it also does before terrain is set.
float RoadFurniture::_dist(int i) const {
    if (!terrain || i < 0 || i >= terrain->section_count()) return 0.0f;
    return terrain->section(i)[F::DIST];
}

// Relies on distances never falling along the main road, as the search halves the range each time.
// With sections at 0, 5 and 10 m, 6 m gives the third and 5 m the second. Distances off either end
// give the end section, and a non-finite one gives the first.
int RoadFurniture::main_index(float dist) const {
    const int first = _main_first(), n = _main_count();
    if (n <= 0) return first;
    if (!std::isfinite(dist) || dist <= _dist(first)) return first;
    int lo = first, hi = first + n - 1;
    if (dist > _dist(hi)) return hi;
    // The first section whose distance is at least dist.
    while (lo < hi) {
        // The section at hi is at or past dist throughout, and mid stays below hi, so the range
        // shrinks on each pass and ends on the first match.
        const int mid = lo + (hi - lo) / 2;
        if (_dist(mid) >= dist)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// The road's heading on the level, toward growing distance, with the slope left out so that
// furniture stands upright. A bad index gives -z, which keeps yaw_toward meaningful.
glm::vec3 RoadFurniture::dir_at(int i) const {
    if (!terrain || i < 0 || i >= terrain->section_count()) return {0.0f, 0.0f, -1.0f};
    const float* s = terrain->section(i);
    return {s[F::TX], 0.0f, s[F::TZ]};
}

// A quarter turn of the heading: looking along -z, right is +x. Side 1 elsewhere means this way
// and side -1 the opposite.
glm::vec3 RoadFurniture::_right(int i) const {
    const glm::vec3 d = dir_at(i);
    return {-d.z, 0.0f, d.x};
}

// The sign carries the direction of the bend: the code here treats a positive radius as bending
// right and a negative one as bending left. Take the absolute value when only the tightness
// matters.
float RoadFurniture::_radius(int i) const {
    if (!terrain || i < 0 || i >= terrain->section_count()) return 0.0f;
    return terrain->section(i)[F::RADIUS];
}

// Measures from the centre line by the half width of that side plus beyond, so a 3 m half width
// and 1.25 give 4.25 m. A negative beyond lands on the road itself, as the edge studs need. The
// height is the terrain's at the final spot, not the section's.
glm::vec3 RoadFurniture::side_point(int i, int side, float beyond) const {
    if (!terrain || i < 0 || i >= terrain->section_count()) return glm::vec3(0.0f);
    const float* s = terrain->section(i);
    const float half = side < 0 ? s[F::HW_LEFT] : s[F::HW_RIGHT];
    const glm::vec3 r = _right(i) * float(side < 0 ? -1 : 1) * (half + beyond);
    const float x = s[F::CX] + r.x, z = s[F::CZ] + r.z;
    return {x, terrain->height_at(x, z), z};
}

// The margin widens each span at both ends, and a distance exactly on the widened limit does not
// count as inside.
bool RoadFurniture::_in_hairpin(float dist, float margin) const {
    for (const HairpinSpan& h : hairpin_spans)
        if (h.start - margin < dist && dist < h.end + margin) return true;
    return false;
}

int RoadFurniture::count_of(const std::string& kind) const {
    for (const auto& c : counts)
        if (c.first == kind) return c.second;
    return 0;
}

// --- meshes -------------------------------------------------------------------

std::shared_ptr<Mesh> RoadFurniture::face_quad(float w, float h, bool back, const glm::vec4& uv) {
    auto m = std::make_shared<Mesh>();
    const float x = w * 0.5f, y = h * 0.5f;
    const float z = back ? -1.0f : 1.0f;
    // Front: seen from +z, u grows to the right and v (image rows) downward.
    // Back: seen from -z, so the picture is mirrored there.
    m->positions = {{-x, -y, 0}, {x, -y, 0}, {x, y, 0}, {-x, y, 0}};
    m->normals.assign(4, {0.0f, 0.0f, z});
    const float u0 = uv.x, u1 = uv.x + uv.z, v0 = uv.y, v1 = uv.y + uv.w;
    m->uvs = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
    // Each order runs counter-clockwise as seen from its own side, so the winding agrees with the
    // normal. A sign needs both quads because one alone faces a single way.
    if (back)
        m->indices = {0, 2, 1, 0, 3, 2};
    else
        m->indices = {0, 1, 2, 0, 2, 3};
    m->finalize();
    return m;
}

// Parts that name the same material are welded into one mesh, with their transforms and colours
// baked into the vertices. A kind therefore costs one surface for each material, however many
// boxes it is made of.
RoadFurniture::Kind RoadFurniture::_merge(const std::vector<Part>& parts, float range) {
    Kind k;
    k.range = range;
    // The map sorts by name, so this list remembers the order in which materials first appear.
    // That order becomes the surface order, and _commit numbers its batches by it.
    std::vector<std::string> order;
    std::map<std::string, std::shared_ptr<Mesh>> by_mat;
    for (const Part& p : parts) {
        if (!p.mesh) continue;
        auto& m = by_mat[p.mat];
        if (!m) {
            m = std::make_shared<Mesh>();
            order.push_back(p.mat);
        }
        // Indices of each part count from its own first vertex, so they are shifted by what is
        // already in the mesh: after a part of 24 vertices, index 0 of the next becomes 24.
        const uint32_t base = static_cast<uint32_t>(m->positions.size());
        // The inverse transpose keeps normals perpendicular to their faces even under uneven
        // scaling. It needs a transform that can be inverted, so no part may be scaled to zero.
        const glm::mat3 nm = glm::mat3(glm::transpose(glm::inverse(p.xf)));
        for (size_t v = 0; v < p.mesh->positions.size(); ++v) {
            m->positions.push_back(glm::vec3(p.xf * glm::vec4(p.mesh->positions[v], 1.0f)));
            // A mesh without normals gets upward ones, and missing picture coordinates become
            // zero, so the vertex arrays stay equally long.
            const glm::vec3 n = v < p.mesh->normals.size() ? p.mesh->normals[v] : glm::vec3(0, 1, 0);
            m->normals.push_back(glm::normalize(nm * n));
            m->uvs.push_back(v < p.mesh->uvs.size() ? p.mesh->uvs[v] : glm::vec2(0.0f));
            m->colors.push_back(p.color);
        }
        // A mesh without indices is taken as plain triangles in vertex order.
        if (p.mesh->indices.empty()) {
            for (uint32_t v = 0; v < p.mesh->positions.size(); ++v)
                m->indices.push_back(base + v);
        } else {
            for (uint32_t ix : p.mesh->indices)
                m->indices.push_back(base + ix);
        }
    }
    for (const std::string& key : order) {
        auto& m = by_mat[key];
        m->name = key;
        m->finalize();
        // Materials are looked up now, not at drawing time, so a material must be in _mats before
        // the kind that uses it is merged. An unknown key leaves the surface with a null material.
        auto it = _mats.find(key);
        k.surfaces.push_back({m, it == _mats.end() ? nullptr : it->second});
    }
    return k;
}

std::shared_ptr<Material> RoadFurniture::retro_material(const std::string& name, const glm::vec4& tint, float gain,
                                                        std::shared_ptr<Texture> tex, bool any_angle,
                                                        bool tile_from_instance) {
    auto m = Material::shader(name, shader_text(RETRO_SHADER));
    m->roughness = 0.6f;
    m->cast_shadow = false;
    m->set_color("tint", tint);
    m->set_float("retro_gain", gain);
    // Every uniform the shader reads is declared from the start, so nothing
    // rebuilds it later: a plain white texel stands in for "no picture".
    if (!tex) {
        Image blank;
        blank.create(1, 1, {255, 255, 255, 255});
        tex = std::make_shared<Texture>(std::move(blank), false);
        m->set_float("has_tex", 0.0f);
    } else {
        m->set_float("has_tex", 1.0f);
    }
    m->set_texture("tex", tex);
    m->set_float("any_angle", any_angle ? 1.0f : 0.0f);
    m->set_float("tile_from_instance", tile_from_instance ? 1.0f : 0.0f);
    m->set_vec("lamp_pos", glm::vec4(0.0f));
    m->set_vec("lamp_dir", glm::vec4(0.0f, 0.0f, -1.0f, 0.0f));
    m->set_float("lamp_power", 0.0f);
    // Every material made here is also listed in _retro_mats, with its lamp uniforms starting at
    // zero power.
    _retro_mats.push_back(m);
    return m;
}

// Fills _mats first and _kinds after, because _merge resolves the materials at once. The sign
// texture has to be loaded before this runs, since sign_face takes it here.
void RoadFurniture::_make_kinds() {
    // Plain colours share one vertex-coloured surface per finish, so a stone of
    // three colours is one draw; the reflective parts are surfaces of their own.
    auto paint = Material::standard(glm::vec4(1.0f));
    paint->vertex_color = true;
    paint->roughness = 0.9f;
    paint->cast_shadow = false;
    auto metal = Material::standard(glm::vec4(1.0f));
    metal->vertex_color = true;
    metal->roughness = 0.55f;
    metal->metallic = 0.5f;
    metal->cast_shadow = false;
    _mats["paint"] = paint;
    _mats["metal"] = metal;
    // Parts find these materials by the key in _mats, not by the name given to the material: the
    // studs ask for "retro_edge", though that material is called "retro_stud_edge".
    _mats["retro_post"] = retro_material("retro_post", {1.0f, 0.78f, 0.05f, 1.0f}, 5.0f, nullptr, false, false);
    _mats["retro_edge"] = retro_material("retro_stud_edge", {1.0f, 0.72f, 0.05f, 1.0f}, 10.0f, nullptr, true, false);
    _mats["retro_mid"] = retro_material("retro_stud_mid", {0.95f, 0.95f, 0.90f, 1.0f}, 7.0f, nullptr, true, false);
    _mats["sign_face"] = retro_material("sign_face", glm::vec4(1.0f), 0.55f, _sign_tex, false, false);

    // The second argument is the box's centre, so a piece standing on the ground is centred at
    // half its height.
    auto box = [](glm::vec3 size, glm::vec3 c, glm::vec4 col, const char* mat) {
        return Part{Primitives::box(size), at(c), col, mat};
    };
    // The pieces stack from the ground: the foot reaches 0.10 m, the body 0.56 m, and the disc
    // centred there with a radius of 0.26 m tops out at 0.82 m. The cylinder is tipped a quarter
    // turn so its flat ends look along z.
    _kinds["km_stone"] = _merge(
        {box({0.62f, 0.10f, 0.30f}, {0, 0.05f, 0}, CONCRETE, "paint"),
         box({0.52f, 0.46f, 0.17f}, {0, 0.33f, 0}, WHITE, "paint"),
         // The head: a disc facing the way the stone faces.
         Part{Primitives::cylinder(0.26f, 0.26f, 0.164f, 20),
              at({0, 0.56f, 0}) * glm::rotate(glm::mat4(1.0f), 1.5707963f, glm::vec3(1, 0, 0)), YELLOW, "paint"}},
        260.0f);
    // The kilometre texts: one quad a face, its tile from the instance, only near.
    {
        // Without the picture the quads fall back to the plain white texel. The size read here is
        // what _place_km_stones divides by to turn pixels into fractions, so it must be known
        // before any stone is placed.
        std::shared_ptr<Texture> km = Vfs::main().exists(KM_TEX) ? Texture::load(KM_TEX) : nullptr;
        if (km) _km_size = glm::vec2(float(km->width()), float(km->height()));
        _mats["km_text"] = retro_material("km_text", glm::vec4(1.0f), 0.0f, km, false, true);
        _kinds["km_text"] = _merge({Part{face_quad(0.5f, 0.72f, false, {0.0f, 0.0f, 1.0f, 1.0f}), glm::mat4(1.0f),
                                         glm::vec4(1.0f), "km_text"}},
                                   70.0f);
    }
    _kinds["hm_stone"] = _merge({box({0.24f, 0.36f, 0.12f}, {0, 0.18f, 0}, WHITE, "paint"),
                                 box({0.24f, 0.04f, 0.12f}, {0, 0.38f, 0}, BLACK, "paint")},
                                140.0f);
    // The reflector is narrower than the black band but deeper, 0.085 m against 0.07 m, so it
    // stands out on both faces instead of being buried in the post.
    _kinds["post"] = _merge({box({0.11f, 0.62f, 0.07f}, {0, 0.31f, 0}, WHITE, "paint"),
                             box({0.11f, 0.24f, 0.07f}, {0, 0.74f, 0}, BLACK, "paint"),
                             box({0.115f, 0.05f, 0.075f}, {0, 0.89f, 0}, WHITE, "paint"),
                             box({0.09f, 0.20f, 0.085f}, {0, 0.74f, 0}, glm::vec4(1.0f), "retro_post")},
                            220.0f);
    _kinds["stud_edge"] = _merge({box({0.15f, 0.045f, 0.13f}, {0, 0.04f, 0}, glm::vec4(1.0f), "retro_edge")}, 200.0f);
    _kinds["stud_mid"] = _merge({box({0.13f, 0.04f, 0.12f}, {0, 0.04f, 0}, glm::vec4(1.0f), "retro_mid")}, 200.0f);

    // Signs: the pole first, then the face's two sides.
    for (size_t i = 0; i < SQUARE.size(); ++i) {
        const std::string name = SQUARE[i];
        const bool chevron = name.rfind("chevron", 0) == 0;
        // Chevrons stand lower than the other square signs, with their centre at 1.35 m.
        const float size = 0.95f, cy = chevron ? 1.35f : 2.15f;
        // The pole stops behind the face: for a centre of 2.15 m it ends at 2.435 m, while the
        // face reaches 2.625 m.
        const float top = cy + 0.3f * size;
        // The tile's corner and size as fractions of the atlas. Number 5, limit_40, is column 1 of
        // row 1, so its corner lies at pixel 256, 256.
        const glm::vec4 uv(256.0f * float(i % 4) / ATLAS_W, 256.0f * float(i / 4) / ATLAS_H, 256.0f / ATLAS_W,
                           256.0f / ATLAS_H);
        // The two faces sit 12 mm either side of the middle so they do not share a plane, and the
        // pole is set back so that it stays behind the picture.
        _kinds["sign_" + name] =
            _merge({Part{Primitives::cylinder(0.04f, 0.04f, top, 8), at({0, top * 0.5f, -0.05f}), STEEL, "metal"},
                    Part{face_quad(size, size, false, uv), at({0, cy, 0.012f}), glm::vec4(1.0f), "sign_face"},
                    Part{face_quad(size, size, true, uv), at({0, cy, -0.012f}), SIGN_BACK, "metal"}},
                   260.0f);
    }
    for (size_t i = 0; i < WIDE.size(); ++i) {
        const std::string name = WIDE[i];
        // Number 7, welcome, is column 1 of row 3, so its corner lies at pixel 512, 1280.
        const glm::vec4 uv(512.0f * float(i % 2) / ATLAS_W, (512.0f + 256.0f * float(i / 2)) / ATLAS_H,
                           512.0f / ATLAS_W, 256.0f / ATLAS_H);
        std::vector<Part> parts;
        // The poles end at 2.95 m, hidden behind a board that spans 1.80 to 3.10 m.
        for (float x : {-0.85f, 0.85f})
            parts.push_back({Primitives::cylinder(0.05f, 0.05f, 2.95f, 8), at({x, 1.475f, -0.06f}), STEEL, "metal"});
        // Size and centre height equal BOARD_W, BOARD_H and CENTRE_Y of PlaceSigns, so a change
        // here alone would make the two sorts of board differ.
        parts.push_back({face_quad(2.6f, 1.3f, false, uv), at({0, 2.45f, 0.012f}), glm::vec4(1.0f), "sign_face"});
        parts.push_back({face_quad(2.6f, 1.3f, true, uv), at({0, 2.45f, -0.012f}), SIGN_BACK, "metal"});
        _kinds["board_" + name] = _merge(parts, 320.0f);
    }
    _make_lamp_kinds();
}

// --- filing and batching --------------------------------------------------------

void RoadFurniture::_add(const std::string& kind, float filing_dist, const glm::vec3& pos, float yaw) {
    // The yaw has to be tested here, because _add_xf looks only at the position and a bad angle
    // would spoil the rest of the matrix.
    if (!finite3(pos) || !std::isfinite(yaw)) return;
    // The turn is applied before the move, so the mesh spins about its own foot and not about the
    // world's origin.
    _add_xf(kind, filing_dist, at(pos) * glm::rotate(glm::mat4(1.0f), yaw, glm::vec3(0, 1, 0)));
}

// Only files the placement; nothing is drawn until _commit. After that, calls are ignored and not
// counted. The kind is not checked here, so a misspelt one is counted but never drawn.
void RoadFurniture::_add_xf(const std::string& kind, float filing_dist, const glm::mat4& xf, const glm::vec4& custom) {
    if (_built || !finite3(glm::vec3(xf[3]))) return;
    auto& chunks = _filed[kind];
    if (chunks.empty() && std::find(_kind_order.begin(), _kind_order.end(), kind) == _kind_order.end())
        _kind_order.push_back(kind);
    // The chunk comes from the filing distance the caller gives, not from the position, so pieces
    // filed together should also stand near each other.
    chunks[chunk_of(filing_dist)].push_back({xf, custom});
    bool found = false;
    for (auto& c : counts)
        if (c.first == kind) {
            ++c.second;
            found = true;
        }
    if (!found) counts.push_back({kind, 1});
}

// Makes one batch for each kind, chunk and surface, so all stones of a stretch share their draws
// and far stretches can be hidden separately.
void RoadFurniture::_commit() {
    for (const std::string& kind : _kind_order) {
        auto kit = _kinds.find(kind);
        if (kit == _kinds.end()) continue;
        const Kind& k = kit->second;
        for (const auto& chunk : _filed[kind]) {
            const std::vector<Placement>& list = chunk.second;
            if (list.empty()) continue;
            // The first placement serves as the batch's origin and the others are stored relative
            // to it, which keeps the instance numbers small along a long road.
            const glm::vec3 origin(list.front().xf[3]);
            // The distance to the farthest piece is added to the kind's range, so that piece is
            // still shown at full range when the range is counted from the origin: 260 m with a
            // reach of 200 m gives 460 m.
            float reach = 0.0f;
            for (const Placement& p : list)
                reach = std::max(reach, glm::distance(origin, glm::vec3(p.xf[3])));
            const glm::mat4 to_local = at(-origin);
            for (size_t s = 0; s < k.surfaces.size(); ++s) {
                // Chunk 3 of the posts gives "post_3" for the first surface and "post_3_1" for the
                // second.
                const std::string name = kind + "_" + std::to_string(chunk.first) + (s ? "_" + std::to_string(s) : "");
                auto* b = add<InstancedBatch>(name, k.surfaces[s].mesh);
                b->set_material(k.surfaces[s].material);
                b->set_position(origin);
                b->set_cast_shadow(false);
                b->set_visibility_range(0.0f, k.range + reach);
                b->set_instance_count(list.size());
                for (size_t i = 0; i < list.size(); ++i) {
                    InstancedBatch::Instance inst;
                    inst.transform = to_local * list[i].xf;
                    inst.custom = list[i].custom;
                    b->set_instance(i, inst);
                }
                // The lamps' pools and halos are remembered apart from the other batches, as they
                // belong to the night.
                if (kind == "lamp_pool" || kind == "lamp_halo") _night_batches.push_back(b);
            }
        }
    }
    _filed.clear();
    // From here on _add_xf refuses new placements and build returns at once.
    _built = true;
}

// --- build ----------------------------------------------------------------------

void RoadFurniture::_hairpin_spans(const json& hairpins) {
    // Hairpins are given as numbers of road points. The main_point_section table turns a point
    // into a section, whose distance is then stored. Without that table there are no spans, and
    // the bends get no hairpin signs.
    hairpin_spans.clear();
    if (!terrain || !hairpins.is_array()) return;
    const json& meta = terrain->road_meta;
    if (!meta.is_object() || !meta.contains("main_point_section") || !meta["main_point_section"].is_array()) return;
    const json& mps = meta["main_point_section"];
    const long long points = static_cast<long long>(mps.size());
    for (const json& h : hairpins) {
        if (!h.is_object()) continue;
        const json* a = h.contains("start_idx") ? &h["start_idx"] : nullptr;
        const json* b = h.contains("end_idx") ? &h["end_idx"] : nullptr;
        if (!a || !b || !a->is_number_integer() || !b->is_number_integer()) continue;
        const long long sa = a->get<long long>(), sb = b->get<long long>();
        if (sa < 0 || sb >= points || sb < 0) continue;
        if (!mps[size_t(sa)].is_number_integer() || !mps[size_t(sb)].is_number_integer()) continue;
        const long long ia = mps[size_t(sa)].get<long long>(), ib = mps[size_t(sb)].get<long long>();
        // The table's own entries are checked too, because _dist would quietly turn a section out
        // of range into distance 0.
        if (ia < 0 || ib < 0 || ia >= terrain->section_count() || ib >= terrain->section_count()) continue;
        const bool right = !(h.contains("side") && h["side"].is_string()) || h["side"].get<std::string>() == "right";
        hairpin_spans.push_back({_dist(int(ia)), _dist(int(ib)), right});
    }
}

// Runs once and needs terrain set beforehand. The order matters: road ranges, then hairpin spans
// and kinds, then the placing, then _commit, which closes the filing. The early returns leave
// _built unset, so a later call can try again.
void RoadFurniture::build(const json& hairpins) {
    if (_built) return;
    if (!terrain || terrain->section_count() == 0) {
        Log::warning("road furniture: no baked road surface");
        return;
    }
    const int n = terrain->section_count();
    for (const json& r : Json::array(terrain->road_meta, "roads")) {
        if (!r.is_object()) continue;
        const long long start = Json::integer(r, "start", -1), count = Json::integer(r, "count", 0);
        // A road must lie wholly within the baked sections: with 100 sections, start 90 and count
        // 10 pass, but count 11 does not.
        if (start < 0 || count < 1 || start + count > n) continue;
        const std::string name = Json::str(r, "name");
        // The first valid record of a name wins; later ones are ignored.
        if (!name.empty() && !_starts.count(name)) _starts[name] = {int(start), int(count)};
    }
    if (_main_count() == 0) {
        Log::warning("road furniture: no baked road surface");
        return;
    }
    total_length = _dist(_main_first() + _main_count() - 1);
    // The placing steps round this to whole kilometres and loop up to it, so a bad value becomes a
    // road of no length.
    if (!std::isfinite(total_length) || total_length < 0.0f) total_length = 0.0f;
    if (Vfs::main().exists(SIGN_TEX))
        _sign_tex = Texture::load(SIGN_TEX);
    else
        Log::warning(std::string("road furniture: missing asset ") + SIGN_TEX);

    _hairpin_spans(hairpins);
    _make_kinds();
    _place_km_stones();
    _place_studs_and_posts();
    _place_signs();
    _place_street_lights();
    _commit();
    _make_lamp_lights();
    set_night(0.0f);

    std::string line = "road furniture: {";
    for (size_t i = 0; i < counts.size(); ++i)
        line += strf("%s\"%s\": %d", i ? ", " : "", counts[i].first.c_str(), counts[i].second);
    Log::info(line + "}");
}

// Stones are counted back from the road's end, so k is the distance left in kilometres. On a road
// of 34200 m, k = 34 stands at 200 m and k = 0 at the very end.
void RoadFurniture::_place_km_stones() {
    const float total = total_length;
    const int last_k = static_cast<int>(std::floor(total / 1000.0f));
    for (int k = 0; k <= last_k; ++k) {
        const float dist = total - 1000.0f * float(k);
        // Leaves out a stone that would crowd the road's start, and its small stones with it.
        if (dist < 30.0f) continue;
        const int i = main_index(dist);
        const glm::vec3 p = side_point(i, -1, 1.25f);
        const glm::vec3 d = dir_at(i), r = _right(i);
        // Faces against the direction of climbing, turned about 14 degrees toward the road, which
        // lies to the right of a stone on the left verge.
        _add("km_stone", dist, p, yaw_toward(-d + r * 0.25f));
        solids.push_back({p.x, p.z, 0.22f});
        // Both faces carry their distances, painted dark on the stone: toward
        // Nainital on the front, from Kathgodam on the back.
        const glm::mat4 stone = at(p) * glm::rotate(glm::mat4(1.0f), yaw_toward(-d + r * 0.25f), glm::vec3(0, 1, 0));
        const int to_go = std::clamp(k, 0, KM_MAX - 1);
        // On a road of 34200 m the stone with 10 km to go stands at 24200 m, so its back shows 24.
        // Both numbers are held below KM_MAX, so a front number cannot run into the tiles of the
        // back.
        const int done = std::clamp(int(std::lround(dist / 1000.0f)), 0, KM_MAX - 1);
        for (int face = 0; face < 2; ++face) {
            // The first KM_MAX tiles are the fronts and the next KM_MAX the backs.
            const int tile = face * KM_MAX + (face == 0 ? to_go : done);
            const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), face == 0 ? 0.0f : 3.1415927f, glm::vec3(0, 1, 0));
            const glm::vec4 uv(float((tile % KM_COLS) * KM_TILE_W), float((tile / KM_COLS) * KM_TILE_H),
                               float(KM_TILE_W), float(KM_TILE_H));
            // The stone's body ends 0.085 m from its middle, so at 0.088 m the text sits 3 mm
            // clear of it. The instance carries the tile as corner and size in fractions of the
            // picture.
            _add_xf("km_text", dist, stone * turn * at({0.0f, 0.44f, 0.088f}),
                    uv / glm::vec4(_km_size.x, _km_size.y, _km_size.x, _km_size.y));
        }
        for (int h = 1; h <= 4; ++h) {
            const float hd = dist + 200.0f * float(h);
            // Nothing is set in the last 20 m, so the stone at the road's end gets no small ones
            // after it.
            if (hd > total - 20.0f) break;
            const int j = main_index(hd);
            _add("hm_stone", hd, side_point(j, -1, 1.15f), yaw_toward(-dir_at(j)));
        }
    }
}

void RoadFurniture::_place_studs_and_posts() {
    std::vector<std::pair<std::string, std::pair<int, int>>> roads;
    for (const json& r : Json::array(terrain->road_meta, "roads")) {
        if (!r.is_object()) continue;
        auto it = _starts.find(Json::str(r, "name"));
        if (it != _starts.end()) roads.push_back(*it);
    }
    for (const auto& road : roads) {
        const bool main = road.first == "main";
        const int first = road.second.first, count = road.second.second;
        float next_post = 0.0f;
        for (int n = 0; n < count; ++n) {
            const int i = first + n;
            const float dist = _dist(i);
            // Chunks are chosen by distance alone, so without this offset another road's studs
            // could share a batch with main road studs that stand far away, and stretch its reach.
            const float filing = main ? dist : MALL_FILING + dist;
            const float yaw = yaw_toward(dir_at(i));
            // Every second section gets a pair of studs, 0.16 m inside the road's edges.
            if (n % 2 == 0)
                for (int side : {-1, 1})
                    _add("stud_edge", filing, side_point(i, side, -0.16f), yaw);
            if (!main) continue;
            // Centre studs fall on odd sections, between the pairs at the edges. They take the
            // section's own height, not the terrain's.
            if (n % 4 == 1) {
                const float* s = terrain->section(i);
                _add("stud_mid", filing, {s[F::CX], s[F::CY], s[F::CZ]}, yaw);
            }
            if (dist >= next_post) {
                const float r = std::fabs(_radius(i));
                // Tighter bends get closer posts: a radius of 50 m gives 12 m, 150 m gives 26 m
                // and 500 m gives 70 m. The gap counts from the section where a post really
                // stands, so posts are never closer than this, only a little farther apart.
                const float gap = r < 70.0f ? 12.0f : (r < 220.0f ? 26.0f : 70.0f);
                next_post = dist + gap;
                const bool in_pin = _in_hairpin(dist, 6.0f);
                const int inside = _radius(i) > 0.0f ? 1 : -1;
                for (int side : {-1, 1}) {
                    // Within 6 m of a hairpin only the inner side gets posts.
                    if (in_pin && side != inside) continue;
                    _add("post", filing, side_point(i, side, 0.8f), yaw);
                }
            }
        }
    }
}

// Side -1 is the left verge and 1 the right, as seen when climbing. With climbers set, the front
// looks back down the road at those coming up; otherwise it looks at those coming down.
void RoadFurniture::_sign(const std::string& kind, float dist, int side, bool climbers, float beyond) {
    const float total = total_length;
    // A sign asked for off the road is moved to 8 m from that end, not dropped. The inner max
    // keeps the upper limit from falling below the lower one on roads under 16 m, which std::clamp
    // does not allow.
    dist = std::clamp(dist, 8.0f, std::max(8.0f, total - 8.0f));
    const int i = main_index(dist);
    const glm::vec3 p = side_point(i, side, beyond);
    const glm::vec3 d = dir_at(i), r = _right(i);
    // Turns the face about 10 degrees toward the road from whichever side it stands on.
    const glm::vec3 f = (climbers ? -d : d) - r * float(side) * 0.18f;
    _add(kind, dist, p, yaw_toward(f));
    solids.push_back({p.x, p.z, 0.12f});
}

void RoadFurniture::_place_signs() {
    const float total = total_length;
    for (size_t n = 0; n < hairpin_spans.size(); ++n) {
        const HairpinSpan& h = hairpin_spans[n];
        const float a = h.start, b = h.end;
        const bool L = h.turns_left;
        _sign(L ? "sign_hairpin_left" : "sign_hairpin_right", a - 75.0f, -1, true);
        // Horn and keep-left boards take turns from one hairpin to the next. Boards stand 2.2 m
        // out because they are 2.6 m wide, which leaves about 0.9 m between their near end and the
        // road's edge.
        _sign(n % 2 == 0 ? "board_sound_horn" : "board_keep_left", a - 130.0f, -1, true, 2.2f);
        if (n % 2 == 1) _sign("sign_limit_30", a - 40.0f, -1, true);
        // Descenders meet the bend from its far end, so their warning stands past it, on the other
        // verge and with the arrow mirrored.
        _sign(L ? "sign_hairpin_right" : "sign_hairpin_left", b + 75.0f, 1, false);
        const int outside = L ? 1 : -1;
        for (int k = 0; k < 5; ++k) {
            // The middles of five equal parts, after 4 m is cut from each end. A span from 100 to
            // 160 m gives 109.2, 119.6, 130, 140.4 and 150.8 m.
            const float dd = a + 4.0f + (b - a - 8.0f) * (float(k) + 0.5f) / 5.0f;
            if (k <= 2) {
                const int i = main_index(dd);
                const glm::vec3 f = -dir_at(i) - _right(i) * float(outside) * 0.5f;
                _add(L ? "sign_chevron_left" : "sign_chevron_right", dd, side_point(i, outside, 1.7f), yaw_toward(f));
            }
            // The first three spots face climbers and the last three descenders, so the middle one
            // carries both, the second asked for 0.25 m farther on.
            if (k >= 2) {
                const int i = main_index(dd + 0.25f);
                const glm::vec3 f = dir_at(i) - _right(i) * float(outside) * 0.5f;
                _add(L ? "sign_chevron_right" : "sign_chevron_left", dd + 0.25f, side_point(i, outside, 1.7f),
                     yaw_toward(f));
            }
        }
    }

    // Curve warnings before runs of tight bends.
    int run = 0;
    // Far enough back that the 450 m spacing cannot hold up the first warning.
    float last_warning = -1000.0f;
    for (int n = 0; n < _main_count(); ++n) {
        const int i = _main_first() + n;
        const float dist = _dist(i), r = _radius(i);
        // Hairpins have their own signs, so bends within 160 m of one are not counted.
        const bool tight = std::fabs(r) < 42.0f && !_in_hairpin(dist, 160.0f);
        run = tight ? run + 1 : 0;
        // Testing for exactly 4 gives at most one warning for a run, however long it is. A run
        // whose fourth section comes too soon after the last warning gets none at all.
        if (run == 4 && dist - last_warning > 450.0f && dist > 200.0f) {
            _sign(r > 0.0f ? "sign_curve_right" : "sign_curve_left", dist - 76.0f, -1, true);
            last_warning = dist;
        }
    }

    // The fixed boards count from the start of the road here and from its end further below. On a
    // short road _sign pulls them back within its limits.
    _sign("board_kathgodam", 40.0f, 1, false, 2.2f);
    _sign("board_nainital_34", 150.0f, -1, true, 2.2f);
    _sign("sign_limit_40", 320.0f, -1, true);
    _sign("board_sharp_curves", 1400.0f, -1, true, 2.2f);
    static const char* SLOGANS[] = {"board_drive_slow", "board_low_gear",      "board_dip_lights",
                                    "board_no_hurry",   "board_falling_rocks", "board_keep_left"};
    size_t slogan = 0;
    // On a road of 34200 m this tries 11 spots, from 3600 to 30600 m. A spot within 180 m of a
    // hairpin is passed over without using up a slogan, so the boards still follow one another in
    // order.
    for (float d = 3600.0f; d < total - 2500.0f; d += 2700.0f) {
        if (_in_hairpin(d, 180.0f)) continue;
        _sign(SLOGANS[slogan % 6], d, -1, true, 2.2f);
        ++slogan;
    }
    _sign("board_naini_lake", total - 1500.0f, -1, true, 2.2f);
    _sign("board_welcome", total - 650.0f, -1, true, 2.2f);
    _sign("sign_limit_30", total - 600.0f, -1, true);
}

} // namespace hv
