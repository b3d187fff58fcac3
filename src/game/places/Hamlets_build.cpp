// The villages' build: each village's lane, houses, yards, walls, fire, pump,
// name board and people, each camp's tents, fire and gear, and the per-frame
// fire lights. Boxes of the village palette go into one vertex-coloured batch
// per site; roofs, gables, haystacks and tents into one more mesh.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/audio/AudioPlayer3D.h"
#include "engine/audio/AudioServer.h"
#include "engine/audio/AudioStreamSample.h"
#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshInstance.h"
#include "game/places/Hamlets.h"
#include "game/terrain/PlaceSigns.h"
#include "game/terrain/Stonework.h"
#include "game/terrain/TerrainData.h"
#include "game/terrain/TerrainView.h"

namespace hv {

namespace {

constexpr float PI = 3.14159265358979f;

// Heading 0 looks along +z and PI/2 along +x, the same sense as rot: rot(h, {0, 0, 1}) equals
// hd(h). Headings and yaws can therefore be mixed freely below.
glm::vec3 hd(float h) { return {std::sin(h), 0.0f, std::cos(h)}; }
// The inverse of hd on the ground plane. Height is ignored, so the difference of two points on a
// slope still gives a plain compass heading.
float heading_of(const glm::vec3& v) { return std::atan2(v.x, v.z); }
// R(θ): local x to (cos θ, 0, -sin θ), local z to (sin θ, 0, cos θ).
glm::vec3 rot(float t, const glm::vec3& v) {
    return {v.x * std::cos(t) + v.z * std::sin(t), v.y, -v.x * std::sin(t) + v.z * std::cos(t)};
}

struct Swatch {
    const char* key;
    glm::vec3 col;
    float rough;
};
// The village palette: plain colours, and the weathered ones by their base colour.
const Swatch PALETTE[] = {
    {"timber", {0.215f, 0.14f, 0.085f}, 0.85f}, {"timber_dark", {0.075f, 0.045f, 0.026f}, 0.85f},
    {"plaster0", {0.47f, 0.455f, 0.4f}, 0.9f},  {"plaster1", {0.43f, 0.34f, 0.2f}, 0.9f},
    {"plaster2", {0.27f, 0.33f, 0.36f}, 0.9f},  {"plaster3", {0.29f, 0.225f, 0.15f}, 0.9f},
    {"tin_wall", {0.25f, 0.26f, 0.27f}, 0.6f},  {"blue", {0.05f, 0.16f, 0.3f}, 0.7f},
    {"green", {0.05f, 0.2f, 0.1f}, 0.7f},       {"log", {0.16f, 0.1f, 0.06f}, 0.9f},
    {"cut", {0.5f, 0.36f, 0.2f}, 0.9f},         {"char", {0.02f, 0.018f, 0.016f}, 1.0f},
    {"rock", {0.3f, 0.29f, 0.27f}, 0.95f},      {"pot", {0.42f, 0.18f, 0.09f}, 0.9f},
    {"leaf", {0.05f, 0.16f, 0.04f}, 0.9f},      {"marigold", {0.85f, 0.42f, 0.02f}, 0.8f},
    {"pink", {0.75f, 0.1f, 0.3f}, 0.8f},        {"iron", {0.05f, 0.05f, 0.055f}, 0.5f},
    {"steel", {0.55f, 0.56f, 0.58f}, 0.3f},     {"rope", {0.55f, 0.45f, 0.28f}, 1.0f},
    {"hay", {0.4f, 0.32f, 0.15f}, 0.95f},       {"cloth_a", {0.6f, 0.08f, 0.06f}, 0.9f},
    {"cloth_b", {0.75f, 0.7f, 0.55f}, 0.9f},    {"cloth_c", {0.06f, 0.2f, 0.4f}, 0.9f},
};

const glm::vec3 TIN[4] = {
    {0.06f, 0.15f, 0.25f}, {0.23f, 0.062f, 0.045f}, {0.3f, 0.315f, 0.325f}, {0.06f, 0.18f, 0.12f}};
const glm::vec3 TENT_COLS[4] = {
    {0.75f, 0.3f, 0.04f}, {0.05f, 0.25f, 0.45f}, {0.1f, 0.32f, 0.12f}, {0.55f, 0.08f, 0.08f}};

// How a palette key weathers, handed to the weathered shader in the alpha of
// its vertex colour (see assets/nature/weathered.frag.glsl): plaster, hay,
// planks, tin sheet; everything else is plain paint.
float wear_of(const std::string& key) {
    // A prefix test, so plaster0 to plaster3 share one wear value.
    if (key.rfind("plaster", 0) == 0) return 0.8f;
    if (key == "hay") return 0.7f;
    if (key == "timber") return 0.6f;
    if (key == "tin_wall") return 0.4f;
    return 1.0f;
}
// The wear values are bands that must stay apart: tin roofing ends at 0.24, slate sits at 0.3, tin
// sheet at 0.4, timber at 0.6, hay at 0.7, plaster at 0.8 and plain paint at 1.
constexpr float SLATE_WEAR = 0.3f;
// Corrugated tin roofing, rustier the higher up to just below the slate.
float tin_wear(float rust) { return 0.24f * std::clamp(rust, 0.0f, 1.0f); }

// Returns a pointer into the static table, or null for an unknown key. Batches::box falls back to
// mid grey then, but the haystack and the rope dereference the result directly, so "hay" and
// "rope" must stay in the palette.
const Swatch* swatch(const std::string& key) {
    for (const Swatch& s : PALETTE)
        if (key == s.key) return &s;
    return nullptr;
}

} // namespace

std::shared_ptr<Material> Hamlets::weathered_paint() {
    // Built on the first call and kept for the whole run, the null result as well: if the shader
    // can't be read, later calls don't try again and the plain paint is used throughout.
    static const std::shared_ptr<Material> m = []() -> std::shared_ptr<Material> {
        std::string code;
        if (!Vfs::main().read(WEATHERED_SHADER, code) || code.empty()) return nullptr;
        auto w = Material::shader("ham_weathered", code);
        w->vertex_color = true;
        w->roughness = 0.85f;
        w->set_texture("noise_tex", TerrainView::asset_texture("assets/nature/noise.png", {128, 128, 128, 255}));
        return w;
    }();
    return m;
}

// One site's geometry: the stone batches and one painted batch, and the
// triangle mesh of roofs, gables, haystacks and tents.
struct Hamlets::Batches {
    Stonework sw;
    Mesh tris;
    std::vector<size_t> animals; // this site's entries in `cattle`
    // Registers the two painted materials under the names that box, _commit and _sign refer to. A
    // renamed key has to change in all of them.
    Batches() {
        sw.use("ham_paint", Stonework::paint_mat("ham_paint", 0.85f));
        sw.use("ham_lamp", Stonework::flat_mat("ham_lamp", {1.0f, 0.75f, 0.35f, 1.0f}, 0.4f, 1.4f));
    }
    // Sorts a box into its batch by key: masonry goes straight to the stonework, the lamp to its
    // glowing material, and everything else becomes tinted paint.
    void box(const std::string& key, const glm::vec3& size, const glm::vec3& at, float yaw) {
        if (key == "stone" || key == "paving" || key == "step") {
            sw.box(key, size, at, yaw);
            return;
        }
        if (key == "lamp") {
            sw.box("ham_lamp", size, at, yaw);
            return;
        }
        const Swatch* s = swatch(key);
        // The alpha carries the wear value just when the weathered shader is there to read it.
        // With plain paint it stays 1, so that wear isn't taken for transparency.
        sw.set_tint(glm::vec4(s ? s->col : glm::vec3(0.5f), Hamlets::weathered_paint() ? wear_of(key) : 1.0f));
        sw.box("ham_paint", size, at, yaw);
        // The tint is state held by the stonework and would otherwise carry over to the next box
        // put into it.
        sw.clear_tint();
    }
    // A box of `size` centred at o + R(yaw)·at, turned by yaw + turn.
    void box(const std::string& key, const glm::vec3& size, const glm::vec3& o, float yaw, const glm::vec3& at,
             float turn = 0.0f) {
        box(key, size, o + rot(yaw, at), yaw + turn);
    }
    // One triangle facing along n.
    void tri(glm::vec3 a, glm::vec3 b, glm::vec3 c, const glm::vec3& n, const glm::vec3& col, float wear = 1.0f) {
        // Wound counter-clockwise seen from the side n points to, the side it is lit from.
        if (glm::dot(glm::cross(b - a, c - a), n) < 0.0f) std::swap(b, c);
        // Each triangle brings its own three vertices, so neighbours can differ in normal, colour
        // and wear without blending over the shared edge.
        const uint32_t base = static_cast<uint32_t>(tris.positions.size());
        for (const glm::vec3& p : {a, b, c}) {
            tris.positions.push_back(p);
            // Callers may pass a normal of any length but zero, such as the haystack's slope
            // normal.
            tris.normals.push_back(glm::normalize(n));
            tris.colors.push_back(glm::vec4(col, Hamlets::weathered_paint() ? wear : 1.0f));
        }
        for (uint32_t k = 0; k < 3; ++k)
            tris.indices.push_back(base + k);
    }
    // A thin square bar from a to b (a rope, a pole at any slant).
    void bar(const glm::vec3& a, const glm::vec3& b, float w, const glm::vec3& col) {
        const glm::vec3 d = b - a;
        const float len = glm::length(d);
        // Too short a bar has no direction to divide by. Written as a negation, the test also
        // turns away a NaN length.
        if (!(len > 1e-4f)) return;
        const glm::vec3 z = d / len;
        // The cross product needs a helper axis that isn't parallel to the bar, so a nearly
        // upright bar takes the x axis instead of y.
        const glm::vec3 up = std::fabs(z.y) < 0.95f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
        const glm::vec3 x = glm::normalize(glm::cross(up, z)) * (w * 0.5f);
        const glm::vec3 y = glm::normalize(glm::cross(z, x)) * (w * 0.5f);
        // Half a centimetre is added at each end, so that the pieces of a bent rope overlap at
        // their joints instead of showing gaps.
        const glm::vec3 m = (a + b) * 0.5f, hz = z * (len * 0.5f + 0.005f);
        // Four long faces, as pairs of outward and sideways half-widths. The ends stay open, which
        // at rope thickness doesn't show.
        const glm::vec3 sides[4][2] = {{x, y}, {-x, y}, {y, x}, {-y, x}};
        for (const auto& s : sides) {
            const glm::vec3 n = glm::normalize(s[0]);
            const glm::vec3 u = s[0], v = s[1];
            const glm::vec3 p0 = m + u - v - hz, p1 = m + u + v - hz, p2 = m + u + v + hz, p3 = m + u - v + hz;
            tri(p0, p1, p2, n, col);
            tri(p0, p2, p3, n, col);
        }
    }
};

// A ground point d metres out from just before the front wall. A house faces its local -z and its
// wall stands 2.2 m from the centre, so d 0.6 lies 2.9 m in front of the centre.
glm::vec3 Hamlets::_front(const House& h, float d) const {
    return _on_ground(h.pos + rot(h.yaw, {0.0f, 0.0f, -(2.3f + d)}));
}

// The height of the paving's top for a house at p. It takes the same nine ground samples as _house
// and adds 0.21: 0.18 for the floor above the highest ground and 0.03 for half the paving's
// thickness. Change both together, or the things standing on the plinth will float or sink.
float Hamlets::_plinth_y(const glm::vec3& p, float yaw) const {
    float hi = -1e30f;
    for (float sx : {-0.5f, 0.0f, 0.5f})
        for (float sz : {-0.5f, 0.0f, 0.5f})
            hi = std::max(hi, _g(p + rot(yaw, {sx * 7.8f, 0.0f, sz * 7.0f})));
    return hi + 0.21f;
}

// --- the build ----------------------------------------------------------------

bool Hamlets::_add(const std::string& kind, const glm::vec3& at, float yaw, float seat_h) {
    // A host without the callback gets no people. The callers count a person only when this
    // returns true, so the total in the log matches those the host accepted.
    if (!_host.add_person) return false;
    PlacedPerson p;
    p.kind = kind;
    p.at = at;
    p.yaw = yaw;
    p.seat_h = seat_h;
    return _host.add_person(p);
}

// A person of the kind "clip", who is given an animation by name instead of a trade.
bool Hamlets::_add_clip(const std::string& clip, const glm::vec3& at, float yaw) {
    if (!_host.add_person) return false;
    PlacedPerson p;
    p.kind = "clip";
    p.clip = clip;
    p.at = at;
    p.yaw = yaw;
    return _host.add_person(p);
}

bool Hamlets::_add_mover(const std::string& kind, const std::vector<glm::vec3>& loop, float speed, float start) {
    // A loop of fewer than two points walks nowhere: nobody comes.
    if (!_host.add_person || loop.size() < 2) return false;
    PlacedPerson p;
    p.kind = kind;
    p.loop = loop;
    // A mover has a place too, the first point of its loop; the check above makes sure that point
    // exists.
    p.at = loop.front();
    p.speed = speed;
    p.start = start;
    return _host.add_person(p);
}

// Lays every village and camp, each into its own Batches, and commits them site by site. The host
// has to be stored first, because the laying calls ask it for people, signs and the glow texture.
// The footprints along tracks and lanes come after all sites, once the strokes are complete.
void Hamlets::build(const Host& host) {
    _host = host;
    // The strokes start empty because each one left at the end of the laying is turned into
    // footprints below.
    strokes.clear();
    const int nv = static_cast<int>(villages.size());
    for (int i = 0; i < nv; ++i) {
        _site = i;
        Batches b;
        _lay_village(villages[size_t(i)], b);
        _commit(b, "Village_" + std::to_string(i));
    }
    for (size_t j = 0; j < camps.size(); ++j) {
        // Camps are numbered on from the villages: with three villages the first camp is site 3.
        _site = nv + static_cast<int>(j);
        Batches b;
        _lay_camp(camps[j], static_cast<int>(j), b);
        _commit(b, "Camp_" + std::to_string(j));
    }
    // The tracks, a little wider than they are painted, and every trodden lane,
    // path and yard: circles every metre or so along each.
    auto clear_along = [this](const glm::vec3& a, const glm::vec3& b, float r) {
        // The step is at most 1.2 m: a stretch of 5 m gets five steps and six circles, 1 m apart.
        // At least one step is taken, so a stroke whose two ends coincide, as a yard's do, still
        // leaves its circle and nothing is divided by zero.
        const int n = std::max(1, static_cast<int>(std::ceil(glm::distance(a, b) / 1.2f)));
        for (int k = 0; k <= n; ++k) {
            const glm::vec3 p = glm::mix(a, b, float(k) / n);
            footprints.push_back({p.x, p.z, r});
        }
    };
    for (const auto* list : {&villages, &camps})
        for (const Site& s : *list) {
            const std::vector<glm::vec3> line = _smooth(s.track);
            // Written as i + 1 < size, since size() - 1 would wrap round to a huge number on an
            // empty line.
            for (size_t i = 0; i + 1 < line.size(); ++i)
                clear_along(line[i], line[i + 1], TRACK_W / 2.0f + 0.5f);
        }
    for (const Stroke& st : strokes)
        clear_along(st.a, st.b, st.r);
    _bake_paint();
    // The frame update serves just the fires and the animals, so without either it is left off.
    set_process(!fires.empty() || !cattle.empty());
    Log::info(strf("hamlets: built %zu villages (%d houses, %d wall runs), %zu camps, %zu fires (%d with sound), "
                   "%zu animals, %d people",
                   villages.size(), houses_built, walls, camps.size(), fires.size(), fire_sounds, cattle.size(),
                   people));
}

void Hamlets::_commit(Batches& b, const std::string& name) {
    auto* root = add<Node3D>(name);
    // The animals are handed the batches before the commit below, so whatever is added to them
    // there is still part of what gets committed.
    _commit_cattle(b.animals, b.sw, root);
    // The roofs, gables and haystacks join the painted boxes: one draw for all
    // of a village's coloured work. They are thin sheets, so they face both ways.
    b.sw.add_triangles("ham_paint", b.tris.positions, b.tris.normals, b.tris.colors, b.tris.indices, glm::mat4(1.0f),
                       true);
    // The batches are in world coordinates: their draw range counts from their bounds.
    for (MeshInstance* mi : b.sw.commit(root, SHOW_M)) {
        mi->set_visibility_range_to_bounds(true);
        // The painted work weathers in the same one draw.
        if (mi->mesh() && mi->mesh()->material && mi->mesh()->material->name == "ham_paint" &&
            Hamlets::weathered_paint())
            mi->set_material_override(Hamlets::weathered_paint());
    }
}

// Plans the village from its lane outwards. First the direction of the lane is settled, then all
// house sites, and only then are houses, yards, walls and paths built, since the spacing test
// needs the list of houses so far. Places come from a sequence of random draws, so an added or
// moved draw shifts everything laid after it.
void Hamlets::_lay_village(Site& v, Batches& b) {
    const glm::vec3 c = v.centre;
    // The point before the last on the track shows from which side the road comes in. A track of
    // fewer than two points gets a made-up entry 10 m towards -z.
    const glm::vec3 entry = v.track.size() >= 2 ? v.track[v.track.size() - 2] : c + glm::vec3(0, 0, -10);
    const float gate = heading_of(entry - c);
    // Unless the site sets its own heading, the lane carries straight on from the road through the
    // centre.
    const float heading = v.has_head ? v.head : gate + PI;
    const glm::vec3 lane = hd(heading);
    // The lane turned a quarter on the ground: a lane along +z has its across along +x, the side
    // called 1 below.
    const glm::vec3 across(lane.z, 0.0f, -lane.x);
    v.lane = lane;
    std::vector<House> hs;
    // A site fits if the relief around it is no more than 2.6 m and no house chosen so far has its
    // centre within 10.5 m.
    auto fits = [&](const glm::vec3& p) {
        if (_relief(p, 3.6f) > 2.6f) return false;
        for (const House& h : hs)
            if (glm::distance(h.pos, p) < 10.5f) return false;
        return true;
    };
    // Three rows with a house on either side of the lane, six at most. Each slot gets five tries
    // and stays empty if none of them fits.
    for (int k = 0; k < 3; ++k)
        for (int side : {-1, 1})
            for (int t = 0; t < 5; ++t) {
                // Later tries move alternately back and forth along the lane, a little further
                // each time: 0, -2.2, 4.4, -6.6 and 8.8 m.
                const float shift = 2.2f * t * (t % 2 ? -1.0f : 1.0f);
                const float along = -13.0f + 13.0f * k + _u(-1.6f, 1.6f) + shift;
                // Between 11.2 and 15.8 m from the lane at the first try, and 0.8 m further out
                // with each later one.
                const float out = side * (11.2f + _u(0.0f, 4.6f) + 0.8f * t);
                const glm::vec3 p = _on_ground(c + along * lane + out * across);
                if (!fits(p)) continue;
                // The yaw of the heading out to the house turns its front back to the lane.
                hs.push_back({p, heading_of(across * float(side)) + _u(-0.22f, 0.22f), side});
                break;
            }
    // On rough ground the lane may yield fewer than four houses. The rest are sought in a ring
    // 10.5 to 18.5 m round the centre, within 2.3 radians of the side opposite the gate, which
    // keeps the road's approach open. After 60 tries the village makes do with what it has, even
    // none. Side 0 marks a house that isn't on the lane.
    for (int tries = 0; hs.size() < 4 && tries < 60; ++tries) {
        const float a = gate + PI + _u(-2.3f, 2.3f);
        const float d = _u(10.5f, 18.5f);
        const glm::vec3 p = _on_ground(c + d * hd(a));
        if (!fits(p)) continue;
        hs.push_back({p, heading_of(p - c), 0});
    }
    v.houses = hs;
    _tread(c, c, 5.0f, 0.95f);
    _tread(entry, c, 2.2f, 1.0f);
    _tread(c - 20.0f * lane, c + 21.0f * lane, 1.7f, 1.0f);
    for (size_t i = 0; i < hs.size(); ++i) {
        const House& h = hs[i];
        const int idx = static_cast<int>(i);
        _house(b, h.pos, h.yaw, idx);
        _yard(b, h, idx);
        // The door sits 1.6 m to the side of the house's middle, as do the steps in _house, so the
        // path is shifted to meet them.
        const glm::vec3 x = rot(h.yaw, {1.6f, 0.0f, 0.0f});
        // From 2.9 to 8.9 m in front of the centre, which brings the path to the gap that _walls
        // leaves in the front wall 9 m out.
        const glm::vec3 door = _front(h, 0.6f) + x, end = _front(h, 6.6f) + x;
        _tread(door, end, 0.85f, 1.0f);
        // From the gate straight to the nearest point of the lane's line: the dot product is the
        // distance along the lane at which that point lies.
        _tread(end, c + glm::dot(end - c, lane) * lane, 0.8f, 0.95f);
        _tread(_front(h, 2.4f), _front(h, 2.4f), 3.6f, 0.8f);
        _walls(b, h, idx);
        // The house on its plinth, and the walled yard in front of it out to the gate.
        footprints.push_back({h.pos.x, h.pos.z, 5.6f});
        // The circle's centre lies 6.1 m in front of the house, so with its 6.4 m radius it
        // reaches past the front wall at 9 m and back under the house.
        const glm::vec3 yard = h.pos + rot(h.yaw, {0.0f, 0.0f, -6.1f});
        footprints.push_back({yard.x, yard.z, 6.4f});
        ++houses_built;
    }
    footprints.push_back({c.x, c.z, 5.0f});
    const int sitters = 3 + static_cast<int>(_rng.bounded(2));
    // The fire and the pump stand on opposite sides of the road's line, both turned more than 120
    // degrees away from the gate, so neither blocks the way in.
    _bonfire(b, _on_ground(c + 3.0f * hd(gate + 2.4f)), sitters);
    const glm::vec3 pump = _on_ground(c + 4.5f * hd(gate - 2.2f));
    // The pump is square to the world's axes, which is why its parts are offset by plain vectors
    // without a rotation.
    b.box("rock", {1.3f, 0.18f, 1.3f}, pump + glm::vec3(0, 0.02f, 0), 0.0f);
    b.box("iron", {0.1f, 1.0f, 0.1f}, pump + glm::vec3(0, 0.55f, 0), 0.0f);
    b.box("iron", {0.07f, 0.07f, 0.75f}, pump + glm::vec3(0, 1.02f, -0.3f), 0.0f);
    b.box("iron", {0.06f, 0.06f, 0.3f}, pump + glm::vec3(0, 0.78f, 0.2f), 0.0f);
    b.box("steel", {0.3f, 0.3f, 0.3f}, pump + glm::vec3(0, 0.26f, 0.42f), 0.0f);
    _solid(pump, 0.5f);
    footprints.push_back({pump.x, pump.z, 1.2f});
    if (_host.add_person) {
        const int walkers = 1 + static_cast<int>(_rng.bounded(2));
        const size_t n = hs.size();
        for (int k = 0; k < walkers; ++k) {
            // With fewer than two houses there is nowhere to stroll to. This also keeps the
            // remainders below from dividing by zero.
            if (n < 2) continue;
            // Walker 0 of a four-house village goes between houses 0 and 2, walker 1 between 1 and
            // 3. With just two houses both ends are the same yard, and the walk goes out to the
            // middle and back.
            House a = hs[size_t(k) % n], z = hs[size_t(k + 2) % n];
            // Drawn in statements of their own, because C++ leaves the order of evaluating
            // function arguments open and the same seed could then give different places.
            const float mx = _u(-2.0f, 2.0f), mz = _u(-2.0f, 2.0f);
            const glm::vec3 mid = _on_ground(c + glm::vec3(mx, 0.0f, mz));
            const float start = _u(0.0f, 1.0f);
            // The middle appears twice so that the closed loop passes through it on the way out
            // and on the way back.
            if (_add_mover("stroll", {_front(a, 4.2f), mid, _front(z, 4.2f), mid}, 1.15f + 0.2f * k, start)) ++people;
        }
        const glm::vec3 kc = c + 4.0f * hd(gate);
        std::vector<glm::vec3> loop;
        // Five points 72 degrees apart on an oval of 3.2 by 2.4 m, set 4 m out towards the gate.
        for (int k = 0; k < 5; ++k) {
            const float a = k * 72.0f * PI / 180.0f;
            loop.push_back(_on_ground({kc.x + 3.2f * std::cos(a), 0.0f, kc.z + 2.4f * std::sin(a)}));
        }
        if (_add_mover("kid_run", loop, 2.6f, 0.0f)) ++people;
    }
    flower_spots.push_back({c, 20.0f, 46});
    for (const House& h : hs)
        flower_spots.push_back({_front(h, 3.6f), 3.2f, 10});
    // The board stands 2.6 m to the side of the road. Its yaw is the road's own heading, so one
    // face meets those coming in and the other those leaving.
    _sign(b, v.name, _on_ground(entry + 2.6f * hd(gate + PI / 2.0f)), gate);
}

// Lays a camp round its fire: tents in an arc on the side away from its heading, gear between, and
// one person with tea if the host takes people.
void Hamlets::_lay_camp(Site& cp, int j, Batches& b) {
    const glm::vec3 at = cp.centre;
    const float head = cp.has_head ? cp.head : 0.0f;
    // Camps alternate between two and three tents.
    const int tents = 2 + (j % 2);
    cp.tents.clear();
    for (int k = 0; k < tents; ++k) {
        // The tents spread evenly about the direction opposite the heading, 1.05 radians or about
        // 60 degrees apart: three stand at -1.05, 0 and 1.05, two at -0.525 and 0.525.
        const float a = head + PI + (k - (tents - 1) / 2.0f) * 1.05f;
        const glm::vec3 p = _on_ground(at + 4.6f * hd(a));
        // Neighbouring tents differ in colour, and the next camp starts one colour further on.
        _tent(b, p, heading_of(p - at), TENT_COLS[(k + j) % 4]);
        _solid(p, 1.5f);
        cp.tents.push_back(p);
    }
    _tread(at, at, 5.2f, 0.9f);
    footprints.push_back({at.x, at.z, 6.5f});
    _bonfire(b, at, 4);
    const glm::vec3 g = _on_ground(at + 3.0f * hd(head + 2.0f));
    b.box("cloth_c", {0.36f, 0.62f, 0.28f}, g + glm::vec3(0, 0.31f, 0), 0.3f);
    // Here the offset is turned by -0.2 along with the box, and the extra turn brings the box
    // itself to -0.4.
    b.box("cloth_a", {0.34f, 0.55f, 0.26f}, g, -0.2f, {0.5f, 0.27f, 0.1f}, -0.2f);
    b.box("steel", {0.2f, 0.18f, 0.2f}, at + glm::vec3(0.72f, 0.22f, 0.3f), 0.0f);
    b.box("iron", {0.05f, 0.9f, 0.05f}, g + glm::vec3(-0.8f, 0.45f, 0.2f), 0.0f);
    // The lamp's underside is at 0.88 m, 2 cm below the top of its 0.9 m post, so no gap shows
    // between them.
    b.box("lamp", {0.14f, 0.2f, 0.14f}, g + glm::vec3(-0.8f, 0.98f, 0.2f), 0.0f);
    flower_spots.push_back({at, 9.0f, 16});
    if (_host.add_person) {
        const glm::vec3 p = _on_ground(at + 2.6f * hd(head + 2.6f));
        if (_add("chai", p, head + 2.6f + PI)) ++people;
    }
}

// --- houses, yards and walls ------------------------------------------------------

void Hamlets::_house(Batches& b, const glm::vec3& p, float yaw, int index) {
    // The lowest and highest of nine ground points under the house decide the plinth: the highest
    // sets the floor, the lowest how deep the stone must reach.
    float lo = 1e30f, hi = -1e30f;
    for (float sx : {-0.5f, 0.0f, 0.5f})
        for (float sz : {-0.5f, 0.0f, 0.5f}) {
            const float g = _g(p + rot(yaw, {sx * 7.8f, 0.0f, sz * 7.0f}));
            lo = std::min(lo, g);
            hi = std::max(hi, g);
        }
    // The house's origin is at floor level, 0.18 m above the highest sample, and all heights below
    // count from there.
    const glm::vec3 o(p.x, hi + 0.18f, p.z);
    // Houses of even index have two storeys and a balcony, the odd ones a single storey with a
    // veranda.
    const bool two = index % 2 == 0;
    const float h1 = two ? 2.25f : 2.55f, h2 = 2.05f;
    const std::string trim = two ? "blue" : "green";
    // Index and position together choose one of four plasters: house 1 at x -57.3 gives (3 + 57 %
    // 4) % 4, which is plaster0. The absolute value matters, since a negative remainder would name
    // a key that isn't in the palette.
    const std::string plaster = "plaster" + std::to_string((3 * index + (static_cast<int>(std::fabs(p.x)) % 4)) % 4);
    // The stone goes 0.9 m below the lowest sample. With ground between 10 and 11 m the floor is
    // at 11.18, the block 2.08 m tall and its foot at 9.1.
    const float P = o.y - lo + 0.9f;
    b.box("stone", {7.6f, P, 7.0f}, o, yaw, {0, -P / 2.0f, -0.5f});
    b.box("paving", {7.6f, 0.06f, 7.0f}, o, yaw, {0, 0, -0.5f});
    const float drop = o.y - _g(p + rot(yaw, {0, 0, -4.8f}));
    // One step for every 0.2 m of drop, rounded up: a drop of 0.7 m takes four. There is at least
    // one, even where the ground in front is higher, and at most nine.
    const int S = std::clamp(static_cast<int>(std::ceil(drop / 0.2f)), 1, 9);
    for (int s = 0; s < S; ++s)
        b.box("step", {1.6f, 0.2f, 0.34f}, o, yaw, {1.6f, -0.1f - 0.2f * s, -4.15f - 0.34f * s});
    b.box(plaster, {6.4f, h1, 4.4f}, o, yaw, {0, h1 / 2.0f, 0});
    // The darker band round the foot is 4 cm larger than the wall, so its faces stand 2 cm proud
    // and don't flicker against the plaster.
    b.box("plaster3", {6.44f, 0.42f, 4.44f}, o, yaw, {0, 0.21f, 0});
    b.box("timber_dark", {1.0f, 1.75f, 0.1f}, o, yaw, {1.6f, 0.875f, -2.22f});
    // The door's front lies 2 cm before its frame's for the same reason, and the window shutters
    // below are set forward likewise.
    b.box(trim, {0.84f, 1.6f, 0.06f}, o, yaw, {1.6f, 0.82f, -2.26f});
    for (float x : {-1.9f, -0.3f}) {
        b.box("timber_dark", {0.86f, 0.8f, 0.1f}, o, yaw, {x, 1.35f, -2.22f});
        for (float dx : {-0.19f, 0.19f})
            b.box(trim, {0.34f, 0.66f, 0.06f}, o, yaw, {x + dx, 1.35f, -2.27f});
    }
    // Seven flowers over the door from x 1.12 to 2.08, with the sine letting the string sag 5 cm
    // in the middle.
    for (int k = 0; k <= 6; ++k)
        b.box("marigold", {0.1f, 0.1f, 0.06f}, o, yaw,
              {1.12f + 0.16f * k, 1.86f - 0.05f * std::sin(k * PI / 6.0f), -2.29f});
    if (!two) {
        for (float x : {-3.0f, 0.0f, 3.0f})
            b.box("timber_dark", {0.12f, 2.3f, 0.12f}, o, yaw, {x, 1.15f, -3.7f});
        b.box("timber_dark", {6.6f, 0.1f, 0.1f}, o, yaw, {0, 2.29f, -3.7f});
        b.box("tin_wall", {0.62f, 0.95f, 0.62f}, o, yaw, {-2.7f, 0.475f, -2.75f});
        b.box("timber", {1.5f, 0.07f, 0.38f}, o, yaw, {-0.9f, 0.46f, -2.62f});
        for (float x : {-1.5f, -0.3f})
            b.box("timber_dark", {0.08f, 0.44f, 0.34f}, o, yaw, {x, 0.22f, -2.62f});
        // The fraction of a multiple of x gives each roof its own fixed rust without a random
        // draw: x 10 gives 3.7, so 0.7, and a rust of 0.615. With floor a negative x also lands
        // between 0 and 1.
        const float fx = 0.37f * p.x;
        // Shifted 0.75 m forward, the roof ends 4.75 m in front of the centre and covers the
        // veranda posts at 3.7 m.
        _roof(b, o + glm::vec3(0, 2.55f, 0), yaw, 7.4f, 8.0f, 0.95f, -0.75f, 0,
              TIN[(index / 2 + (static_cast<int>(std::fabs(p.z)) % 4)) % 4], 0.3f + 0.45f * (fx - std::floor(fx)));
    } else {
        // The upper storey juts out 5 cm beyond the plaster on every side and starts at h1, where
        // the walls below end.
        b.box("timber", {6.5f, 2.05f, 4.5f}, o, yaw, {0, h1 + h2 / 2.0f, 0});
        for (int k = 0; k <= 16; ++k)
            b.box("timber_dark", {0.03f, 1.95f, 0.02f}, o, yaw, {-3.0f + 6.0f * k / 16.0f, h1 + h2 / 2.0f, -2.26f});
        b.box("timber_dark", {6.9f, 0.14f, 1.35f}, o, yaw, {0, 2.27f, -2.82f});
        // Balcony posts in two lengths, one for each storey. Their 2.25 and 2.05, like the floor
        // at 2.27 and the roof at 4.3, are h1 and h2 written out, so a change of storey height has
        // to reach them too.
        for (int k = 0; k <= 4; ++k) {
            const float x = -3.1f + 1.55f * k;
            b.box("timber_dark", {0.13f, 2.25f, 0.13f}, o, yaw, {x, h1 / 2.0f, -3.38f});
            b.box("timber_dark", {0.11f, 2.05f, 0.11f}, o, yaw, {x, h1 + h2 / 2.0f, -3.38f});
            b.box("timber", {0.3f, 0.1f, 0.16f}, o, yaw, {x, 4.2f, -3.38f});
        }
        b.box("timber_dark", {6.8f, 0.07f, 0.07f}, o, yaw, {0, 3.2f, -3.42f});
        for (int k = 0; k <= 21; ++k)
            b.box("timber", {0.05f, 0.85f, 0.05f}, o, yaw, {-3.05f + 6.1f * k / 21.0f, 2.75f, -3.42f});
        for (float x : {-1.8f, 0.0f, 1.8f}) {
            b.box("timber_dark", {0.95f, 1.25f, 0.08f}, o, yaw, {x, 3.25f, -2.27f});
            for (float dx : {-0.2f, 0.2f})
                b.box(trim, {0.36f, 1.05f, 0.05f}, o, yaw, {x + dx, 3.25f, -2.31f});
        }
        const char* cloth[3] = {"cloth_a", "cloth_b", "cloth_c"};
        // Cloths hung outside the railing, each of the three colours once, in an order that
        // depends on the house.
        for (int k = 0; k <= 2; ++k)
            b.box(cloth[(k + index) % 3], {0.55f, 0.62f, 0.03f}, o, yaw, {-2.2f + 1.1f * k, 2.91f, -3.48f});
        _roof(b, o + glm::vec3(0, 4.3f, 0), yaw, 7.7f, 7.6f, 1.45f, -0.5f, 1, {0.15f, 0.158f, 0.172f}, 0.0f);
    }
    // Three circles in a row stand in for the long house: 3.5 m about the middle, and 1.6 m about
    // a point 3.4 m to either side.
    _solid(o, 3.5f);
    _solid(o + rot(yaw, {3.4f, 0, 0}), 1.6f);
    _solid(o + rot(yaw, {-3.4f, 0, 0}), 1.6f);
}

// Builds a gabled roof over o, which lies at the top of the walls: two slopes from eaves 0.22 m
// below o up to a ridge at rise, and a gable at each end. Kind 1 is slate laid in nine courses;
// the tin is one sheet per slope.
void Hamlets::_roof(Batches& b, const glm::vec3& o, float yaw, float w, float d, float rise, float z_off, int kind,
                    glm::vec3 base, float rust) {
    const float hw = w / 2.0f, hd2 = d / 2.0f;
    const int C = kind == 1 ? 9 : 1;
    // The rust shows as a browner tin.
    const glm::vec3 col = glm::mix(base, glm::vec3(0.3f, 0.14f, 0.06f), kind == 0 ? rust * 0.5f : 0.0f);
    auto P = [&](glm::vec3 v) { return o + rot(yaw, v); };
    for (int s : {-1, 1}) {
        // Square to the slope: it climbs rise + 0.22 over a run of hd2, and swapping the two gives
        // the normal. The eaves' height in the lambda below must agree with that 0.22.
        const glm::vec3 n = rot(yaw, glm::normalize(glm::vec3(0, hd2, s * (rise + 0.22f))));
        for (int c = 0; c < C; ++c) {
            // A point on the slope, with f running from 0 at the eaves to 1 at the ridge. Each
            // course's lower edge is lifted 3.5 cm, so it laps over the top of the course beneath.
            auto at = [&](float x, float f, float lift) {
                const glm::vec3 eave(x, -0.22f, z_off + s * hd2), ridge(x, rise, z_off);
                return P(glm::mix(eave, ridge, f) + glm::vec3(0, lift, 0));
            };
            const float f0 = float(c) / C, f1 = float(c + 1) / C;
            const glm::vec3 ll = at(-hw, f0, 0.035f), lr = at(hw, f0, 0.035f), ur = at(hw, f1, 0.0f),
                            ul = at(-hw, f1, 0.0f);
            // Varies the shade from course to course, so that the slates show as separate rows.
            const int m = (7 * c + s) % 3;
            const glm::vec3 shade = col * (0.82f + 0.09f * m);
            const float wear = kind == 1 ? SLATE_WEAR : tin_wear(rust);
            b.tri(ll, lr, ur, n, shade, wear);
            b.tri(ll, ur, ul, n, shade, wear);
        }
    }
    const glm::vec3 gable(0.13f, 0.08f, 0.045f);
    for (float sx : {-1.0f, 1.0f}) {
        // The gables stand 0.55 m in from the roof's ends, and are narrower and lower than the
        // slopes so that they stay beneath them.
        const float x = sx * (hw - 0.55f);
        b.tri(P({x, 0, z_off - hd2 + 0.9f}), P({x, 0, z_off + hd2 - 0.9f}), P({x, rise - 0.12f, z_off}),
              rot(yaw, {sx, 0, 0}), gable);
    }
}

// Furnishes the yard by the house's index, so neighbours differ: a woodpile and flower pots for
// all, then an animal for two houses in three, a haystack for one in three, and one of five
// occupations.
void Hamlets::_yard(Batches& b, const House& h, int index) {
    const float yaw = h.yaw;
    const glm::vec3 wp = _on_ground(h.pos + rot(yaw, {-4.3f, 0, 0.3f}));
    for (int r = 0; r < 5; ++r)
        for (int k = 0; k < 7; ++k)
            b.box((r + k) % 3 == 0 ? "cut" : "log", {0.17f, 0.17f, 0.9f}, wp, yaw,
                  {0, 0.1f + 0.175f * r, -0.55f + 0.18f * k});
    _solid(wp, 0.9f);
    const glm::vec3 base = h.pos + rot(yaw, {0, 0, -3.55f});
    // The pots stand on the paving. The height is asked for the house's centre and not the pots'
    // own place, because the plinth was levelled from there.
    const glm::vec3 pb(base.x, _plinth_y(h.pos, yaw), base.z);
    for (int k = 0; k < 5; ++k) {
        // The row runs from x -2.8 to -0.32 and leaves the door at 1.6 and its steps free.
        const float x = -2.8f + 0.62f * k;
        b.box("pot", {0.26f, 0.24f, 0.26f}, pb, yaw, {x, 0.12f, 0});
        b.box("leaf", {0.34f, 0.26f, 0.34f}, pb, yaw, {x, 0.36f, 0}, 0.5f);
        b.box((k + index) % 2 == 0 ? "marigold" : "pink", {0.2f, 0.1f, 0.2f}, pb, yaw, {x, 0.52f, 0}, 0.9f);
    }
    const glm::vec3 y0 = _front(h, 3.0f);
    // Houses 2, 5, 8 and so on keep no animal; of the others the even ones have a cow and the odd
    // ones a buffalo.
    if (index % 3 != 2) {
        const float turn = _u(-0.5f, 0.5f);
        _tether(b, index % 2 == 0 ? "cow" : "buffalo", _on_ground(y0 + rot(yaw, {-2.6f, 0, 0.4f})),
                yaw + PI / 2.0f + turn);
    }
    if (index % 3 == 1) {
        const glm::vec3 hs = _on_ground(y0 + rot(yaw, {3.4f, 0, -0.6f}));
        // The haystack's cone, 14 sides.
        const glm::vec3 hay = swatch("hay")->col;
        // The cone starts 0.1 m above the ground and ends at 2.6 m. The box of hay below fills its
        // foot, and the 3.1 m pole sticks out half a metre at the top.
        const float r0 = 1.25f, r1 = 0.12f, H = 2.5f, y = 1.35f - H / 2.0f;
        for (int k = 0; k < 14; ++k) {
            const float a0 = 2.0f * PI * k / 14.0f, a1 = 2.0f * PI * (k + 1) / 14.0f;
            const glm::vec3 b0 = hs + glm::vec3(r0 * std::cos(a0), y, r0 * std::sin(a0));
            const glm::vec3 b1 = hs + glm::vec3(r0 * std::cos(a1), y, r0 * std::sin(a1));
            const glm::vec3 t0 = hs + glm::vec3(r1 * std::cos(a0), y + H, r1 * std::sin(a0));
            const glm::vec3 t1 = hs + glm::vec3(r1 * std::cos(a1), y + H, r1 * std::sin(a1));
            const float am = (a0 + a1) * 0.5f;
            // The slope's normal at the middle of the side: the cone narrows by r0 - r1 over the
            // height H, and those two change places. Batches::tri brings it to unit length.
            const glm::vec3 n(std::cos(am) * H, r0 - r1, std::sin(am) * H);
            b.tri(b0, b1, t1, n, hay * (0.9f + 0.1f * (k % 2)), wear_of("hay"));
            b.tri(b0, t1, t0, n, hay * (0.9f + 0.1f * (k % 2)), wear_of("hay"));
        }
        b.box("hay", {1.9f, 0.5f, 1.9f}, hs + glm::vec3(0, 0.25f, 0), 0.4f);
        b.box("timber_dark", {0.09f, 3.1f, 0.09f}, hs + glm::vec3(0, 1.55f, 0), 0.0f);
        _solid(hs, 1.3f);
    }
    // The props below belong to the people, so without people they are left out too.
    if (!_host.add_person) return;
    const glm::vec3 wk = _on_ground(y0 + rot(yaw, {1.4f, 0, 0.2f}));
    switch (index % 5) {
    case 0:
        b.box("log", {0.42f, 0.42f, 0.42f}, wk + rot(0.3f, {0, 0.21f, -0.62f}), 0.3f);
        b.box("cut", {0.2f, 0.3f, 0.2f}, wk + rot(0.3f, {0, 0.57f, -0.62f}), 0.3f);
        if (_add("chop", wk, yaw + PI + 0.2f)) ++people;
        break;
    case 1:
        if (_add("sweep", wk, yaw + 0.6f)) ++people;
        break;
    case 2: {
        glm::vec3 sp = h.pos + rot(yaw, {-1.2f, 0, -3.3f});
        sp.y = _plinth_y(h.pos, yaw) - 0.42f;
        b.box("timber", {1.5f, 0.08f, 0.42f}, sp, yaw, {0, 0.44f, 0});
        for (float x : {-0.55f, 0.55f})
            b.box("rock", {0.3f, 0.42f, 0.36f}, sp, yaw, {x, 0.21f, 0});
        if (_add("bench", sp, yaw, 0.48f)) ++people;
        break;
    }
    case 3: {
        if (_add_clip("idle", wk, yaw + 0.9f * PI)) ++people;
        glm::vec3 q = wk + rot(yaw, {0.9f, 0, -0.3f});
        q.y = wk.y;
        if (_add("chai", q, yaw + 1.2f * PI)) ++people;
        break;
    }
    default:
        if (_add_clip("phone", wk, yaw + 2.0f)) ++people;
        break;
    }
}

// Ties an animal to a peg in front of it with a trough at its head, and files it for both the
// site's commit and the per-frame posing.
void Hamlets::_tether(Batches& b, const std::string& kind, const glm::vec3& at, float yaw) {
    // Without the animal's model nothing of it is made: no peg, rope or trough.
    if (!_herd(kind)) return;
    // The animal looks along its local -z, as the houses do, so peg, rope and trough are all
    // measured along this vector.
    const glm::vec3 f(-std::sin(yaw), 0.0f, -std::cos(yaw));
    const glm::vec3 peg = _on_ground(at + 2.3f * f + 0.5f * glm::vec3(f.z, 0.0f, -f.x));
    b.box("timber_dark", {0.1f, 0.75f, 0.1f}, peg + glm::vec3(0, 0.33f, 0), yaw);
    // The rope from the neck down to the peg, sagging in the middle.
    const glm::vec3 r0 = at + 1.15f * f + glm::vec3(0, 0.95f, 0), r1 = peg + glm::vec3(0, 0.55f, 0);
    // The term t(1 - t) is zero at both ends and a quarter in the middle, so the rope meets neck
    // and peg exactly and hangs 0.45 m below the straight line halfway.
    auto rope = [&](float t) { return glm::mix(r0, r1, t) - glm::vec3(0, 1.8f * t * (1.0f - t), 0); };
    for (int k = 0; k < 6; ++k)
        b.bar(rope(k / 6.0f), rope((k + 1) / 6.0f), 0.022f, swatch("rope")->col);
    const glm::vec3 trough = _on_ground(at + 1.75f * f);
    b.box("timber", {1.0f, 0.34f, 0.5f}, trough + glm::vec3(0, 0.17f, 0), yaw);
    b.box("hay", {0.86f, 0.1f, 0.38f}, trough + glm::vec3(0, 0.36f, 0), yaw);
    _solid(at, 1.0f);
    Cattle c;
    c.kind = kind;
    // The rotation is applied first and the translation after, so the animal turns about its own
    // standing point.
    c.xf = glm::rotate(glm::translate(glm::mat4(1.0f), at), yaw, glm::vec3(0, 1, 0));
    // A start time somewhere in 20 seconds, so the animals don't move in step.
    c.t0 = _u(0.0f, 1.0f) * 20.0f;
    c.graze = kind == "cow";
    // Has to come before the push_back below: the size at this moment is the index the new animal
    // gets.
    b.animals.push_back(cattle.size());
    cattle.push_back(c);
}

// One side wall and a front wall with a gateway. Even houses are walled on their -x side, odd ones
// on +x, and the front wall's far arm varies in length with the index.
void Hamlets::_walls(Batches& b, const House& h, int index) {
    const float s = index % 2 == 0 ? -1.0f : 1.0f;
    auto L = [&](float x, float z) {
        const glm::vec3 p = h.pos + rot(h.yaw, {x, 0, z});
        return glm::vec2(p.x, p.z);
    };
    _yard_wall(b, L(5.6f * s, -3.2f), L(5.6f * s, -9.0f));
    const float m = static_cast<float>(index % 3);
    if (index % 2 == 0) {
        // The front wall 9 m out stops at x 0.5 and takes up again at 2.8, leaving 2.3 m for the
        // path from the door. The gateposts below stand at the same two values.
        _yard_wall(b, L(-5.6f, -9), L(0.5f, -9));
        _yard_wall(b, L(2.8f, -9), L(4.4f + m, -9));
    } else {
        _yard_wall(b, L(5.6f, -9), L(2.8f, -9));
        _yard_wall(b, L(0.5f, -9), L(-1.2f - m, -9));
    }
    for (float x : {0.5f, 2.8f}) {
        const glm::vec3 g = _on_ground(h.pos + rot(h.yaw, {x, 0, -9}));
        b.box("stone", {0.55f, 1.25f, 0.55f}, g + glm::vec3(0, 0.55f, 0), h.yaw);
        b.box("paving", {0.66f, 0.1f, 0.66f}, g + glm::vec3(0, 1.22f, 0), h.yaw);
    }
}

void Hamlets::_yard_wall(Batches& b, glm::vec2 a, glm::vec2 c, float height) {
    const float len = glm::length(c - a);
    // Pieces of at most 1.3 m let the wall follow the ground: a side of 5.8 m becomes five pieces
    // of 1.16 m. There is at least one, even for a wall of no length.
    const int n = std::max(1, static_cast<int>(std::ceil(len / 1.3f)));
    // The wall's 2D points hold world x and z, so the y of a vec2 is the world's z here.
    const auto ground = [this](glm::vec2 p) { return _g({p.x, 0.0f, p.y}); };
    for (int i = 0; i < n; ++i) {
        const glm::vec2 p0 = glm::mix(a, c, float(i) / n), p1 = glm::mix(a, c, float(i + 1) / n);
        const float floor_y = std::min(ground(p0), ground(p1));
        b.sw.ground_wall("stone", "paving", p0, p1, floor_y, ground, 0.46f, height, 1.4f);
        // One circle for every second piece is enough to mark the wall as an obstacle. Counting
        // from 0 gives a wall of a single piece one as well.
        if (i % 2 == 0) {
            const glm::vec2 m = (p0 + p1) * 0.5f;
            obstacles.push_back({m.x, m.y, 0.85f});
        }
    }
    ++walls;
}

// --- fires, tents and boards --------------------------------------------------------

void Hamlets::_bonfire(Batches& b, const glm::vec3& at, int sitters) {
    for (int k = 0; k < 9; ++k) {
        const float a = k * 40.0f * PI / 180.0f;
        b.box("rock", {0.24f, 0.16f, 0.2f}, at + rot(a, {0, 0.07f, 0.55f}), a);
    }
    for (int k = 0; k < 4; ++k)
        b.box(k % 2 == 0 ? "char" : "log", {0.13f, 0.13f, 0.95f}, at + glm::vec3(0, 0.1f + 0.07f * k, 0),
              0.8f * k + 0.3f);
    b.box("char", {0.7f, 0.04f, 0.7f}, at + glm::vec3(0, 0.02f, 0), 0.4f);
    // The fire's record is filled in step by step and copied into `fires` near the end, so
    // anything update needs must be set before that push_back.
    Fire f;
    f.pos = at;
    const float seed = _u(0.0f, 1.0f) * 10.0f;
    // Flames: three crossed cards glowing in their own colour, additive. The
    // flame shader (read once) makes their tongues rise, sway and flicker,
    // each fire by its own seed; without it the cards glow plain.
    static const std::string flame_code = [] {
        std::string code;
        return Vfs::main().read(FLAME_SHADER, code) ? code : std::string();
    }();
    if (!flame_code.empty()) {
        // Every fire owns its material, since the seed and the glow's strength are set per fire.
        f.flame = Material::shader("ham_flame", flame_code);
        f.flame->set_texture("noise_tex", TerrainView::asset_texture("assets/nature/noise.png", {128, 128, 128, 255}));
    } else {
        f.flame = Material::standard({1.0f, 0.55f, 0.15f, 0.85f});
    }
    f.flame->name = "ham_flame";
    f.flame->unshaded = true;
    f.flame->blend = Material::Blend::ADDITIVE;
    f.flame->double_sided = true;
    f.flame->cast_shadow = false;
    f.flame->set_float("seed", seed);
    auto cards = std::make_shared<Mesh>();
    cards->name = "FlameCards";
    // Three cards 60 degrees apart look full from any side. Each is 0.95 m wide and 1.25 m tall,
    // with its foot 0.115 m above the ground; v runs from 1 at the foot to 0 at the tip.
    for (int k = 0; k < 3; ++k) {
        const float a = k * PI / 3.0f;
        const glm::vec3 x = rot(a, {0.475f, 0, 0});
        const uint32_t base = static_cast<uint32_t>(cards->positions.size());
        for (const glm::vec3& p : {-x, x, x + glm::vec3(0, 1.25f, 0), -x + glm::vec3(0, 1.25f, 0)}) {
            cards->positions.push_back(p + glm::vec3(0, 0.74f - 0.625f, 0));
            cards->normals.push_back(rot(a, {0, 0, 1}));
        }
        cards->uvs.insert(cards->uvs.end(), {{0, 1}, {1, 1}, {1, 0}, {0, 0}});
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            cards->indices.push_back(base + i);
    }
    // The glow on the ground round it: in the flame shader it is one more quad
    // of the cards' mesh (one draw for the whole fire), else its own mesh.
    const bool one_draw = f.flame->kind == Material::Kind::SHADER;
    auto glow = one_draw ? cards : std::make_shared<Mesh>();
    if (!one_draw) glow->name = "FireGlow";
    // The glow's indices have to count from the vertices already there: 12 when it shares the
    // cards' mesh, 0 when it has its own.
    const uint32_t g0 = static_cast<uint32_t>(glow->positions.size());
    for (const glm::vec3& p : {glm::vec3(-2.75f, 0, -2.75f), glm::vec3(2.75f, 0, -2.75f), glm::vec3(2.75f, 0, 2.75f),
                               glm::vec3(-2.75f, 0, 2.75f)}) {
        glow->positions.push_back(p + glm::vec3(0, 0.12f, 0));
        glow->normals.push_back({0, 1, 0});
    }
    glow->uvs.insert(glow->uvs.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // This order winds the quad counter-clockwise seen from above, so it faces up like its
    // normals.
    for (uint32_t i : {0u, 2u, 1u, 0u, 3u, 2u})
        glow->indices.push_back(g0 + i);
    // With the shader f.glow stays null, and update takes that as the sign to send the glow's
    // colour to the flame material.
    if (one_draw) {
        f.flame->set_texture("glow_tex", _host.glow);
        f.flame->set_vec("glow", {1.0f, 0.45f, 0.12f, 1.0f});
        f.flame->no_fog = true;
    } else {
        f.glow = Material::standard({1.0f, 0.45f, 0.12f, 1.0f});
        f.glow->name = "ham_glow";
        f.glow->unshaded = true;
        f.glow->blend = Material::Blend::ADDITIVE;
        f.glow->no_fog = true;
        f.glow->cast_shadow = false;
        f.glow->albedo_texture = _host.glow;
        glow->material = f.glow;
        glow->finalize();
        auto* gl = add<MeshInstance>("FireGlow", glow);
        gl->set_position(at);
        gl->set_cast_shadow(false);
        gl->set_visibility_range(0.0f, 300.0f);
    }
    cards->material = f.flame;
    // Comes after the glow's quad, which in the one-draw case has been added to this same mesh.
    cards->finalize();
    auto* fl = add<MeshInstance>("Flames", cards);
    fl->set_position(at);
    fl->set_cast_shadow(false);
    fl->set_visibility_range(0.0f, 500.0f);
    auto* light = add<Light>("FireLight", Light::Type::POINT);
    light->color = {1.0f, 0.55f, 0.22f};
    light->range = 7.5f;
    // The light starts dark and hidden; update switches on those of the two nearest fires when it
    // is dark enough.
    light->energy = 0.0f;
    light->shadows = false;
    light->set_visible(false);
    light->set_position(at + glm::vec3(0, 0.9f, 0));
    f.light = light;
    // A phase of its own, so that two fires side by side don't flicker together.
    f.ph = _u(0.0f, 1.0f) * 9.0f;
    fires.push_back(f);
    _fire_sound(at);
    _solid(at, 0.7f);
    footprints.push_back({at.x, at.z, 3.0f});
    for (int k = 0; k < sitters; ++k) {
        // The seats take up just part of the circle: four sitters are 70 degrees apart and leave
        // an opening of about 150 degrees.
        const float a = float(k) / sitters * 2.0f * PI * 0.78f + 0.5f;
        const glm::vec3 sp = _on_ground(at + 1.75f * hd(a));
        const float face = heading_of(sp - at);
        // The log's top is at 0.3 m, the seat height given to the sitter. The logs are laid even
        // when nobody comes to sit on them.
        b.box("log", {0.9f, 0.3f, 0.34f}, sp + rot(face, {0, 0.15f, 0.1f}), face);
        if (_add("warm", sp, face, 0.3f)) ++people;
    }
}

void Hamlets::_fire_sound(const glm::vec3& at) {
    if (!_crackle_tried) {
        // Set before the attempt, so that a missing file is looked for and logged once and not
        // again for each fire.
        _crackle_tried = true;
        if (Vfs::main().exists(FIRE_SOUND))
            _crackle = AudioServer::main().load(FIRE_SOUND, true, "hamlets: fire sound ");
        else
            Log::warning(std::string("hamlets: ") + FIRE_SOUND + " missing - the fires burn silently");
    }
    // Also covers a file that exists but gave no sound; such a fire isn't counted among those with
    // sound.
    if (!_crackle) return;
    // Each fire plays its own stream over the shared frames, so every crackle
    // runs from its own place in the loop.
    auto own = std::make_shared<AudioStreamSample>(_crackle->shared_frames(), _crackle->sample_rate());
    own->set_loop(true);
    auto* p = add<AudioPlayer3D>("FireSound");
    p->set_stream(std::move(own));
    p->set_bus("Ambience");
    p->set_unit_size(3.5f);
    p->set_max_distance(46.0f);
    p->set_volume_db(-3.0f);
    p->set_position(at + glm::vec3(0, 0.4f, 0));
    p->play();
    ++fire_sounds;
}

// A ridge tent of loose triangles: w and l are half its width and length, h the height of its
// ridge. The sheets have no thickness and rely on _commit drawing them from both sides.
void Hamlets::_tent(Batches& b, const glm::vec3& at, float yaw, glm::vec3 colour) {
    const float w = 1.15f, l = 1.35f, h = 1.35f, t = yaw + PI;
    auto P = [&](float x, float y, float z) { return at + rot(t, {x, y, z}); };
    auto N = [&](glm::vec3 n) { return rot(t, n); };
    for (float s : {-1.0f, 1.0f}) {
        // The side climbs h over a run of w, so its normal has the two exchanged.
        const glm::vec3 n = N(glm::normalize(glm::vec3(s * h, w, 0)));
        b.tri(P(s * w, 0, -l), P(s * w, 0, l), P(0, h, l), n, colour);
        b.tri(P(s * w, 0, -l), P(0, h, l), P(0, h, -l), n, colour);
    }
    b.tri(P(-w, 0, l), P(w, 0, l), P(0, h, l), N({0, 0, 1}), colour * 0.8f);
    b.tri(P(-w, 0, -l), P(-0.12f, 0, -l), P(0, h, -l), N({0, 0, -1}), colour * 0.7f);
    // This flap's foot is drawn back to x 0.55 and 0.25 m outwards, which leaves the entrance open
    // from -0.12.
    b.tri(P(w, 0, -l), P(0.55f, 0, -l - 0.25f), P(0, h, -l), N({0, 0, -1}), colour * 0.7f);
    // The floor lies 2 cm up so that it doesn't flicker against the ground.
    b.tri(P(-w, 0.02f, -l), P(w, 0.02f, -l), P(w, 0.02f, l), N({0, 1, 0}), colour * 0.25f);
    b.tri(P(-w, 0.02f, -l), P(w, 0.02f, l), P(-w, 0.02f, l), N({0, 1, 0}), colour * 0.25f);
}

// Sets up a village's name board. Post and plank go into the batch in world coordinates, while the
// lettering is a mesh of its own under a node that carries the place and the yaw.
void Hamlets::_sign(Batches& b, const std::string& text, const glm::vec3& at, float yaw) {
    auto* root = add<Node3D>("Board_" + text);
    root->set_position(at);
    root->set_rotation_euler({0.0f, yaw, 0.0f});
    // The dark post and the plank in their own colours, in the village's
    // painted batch: no draw of their own.
    b.sw.set_tint({0.075f, 0.045f, 0.026f, 1.0f});
    b.sw.box("ham_paint", {0.09f, 1.9f, 0.09f}, at + glm::vec3(0, 0.95f, 0), yaw);
    b.sw.set_tint({0.42f, 0.3f, 0.14f, 1.0f});
    b.sw.box("ham_paint", {1.7f, 0.42f, 0.05f}, at + glm::vec3(0, 1.72f, 0), yaw);
    b.sw.clear_tint();
    _solid(at, 0.25f);
    // The name as the road's own boards write it: Devanagari over the Latin
    // letters, read alike in English, Hindi and Hinglish; a face on each side.
    const PlaceSigns* ps = _host.signs;
    // Without an atlas, or a stop of exactly this name in it, the board stays up but blank.
    if (!ps || !ps->atlas()) return;
    int tile = -1;
    for (const auto& s : ps->stops)
        if (s.name == text) tile = s.tile;
    if (tile < 0) return;
    const float cols = float(ps->atlas_cols()), rows = float(ps->atlas_rows());
    // Tiles are numbered row by row: in an atlas of four columns tile 7 is column 3 of row 1, so
    // u0 is 0.75.
    const float u0 = float(tile % ps->atlas_cols()) / cols, v0 = float(tile / ps->atlas_cols()) / rows;
    const float u1 = u0 + 1.0f / cols, v1 = v0 + 1.0f / rows;
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "VillageBoardFace";
    const float hw = 0.8f, hh = 0.19f;
    for (float s : {1.0f, -1.0f}) {
        const uint32_t base = static_cast<uint32_t>(mesh->positions.size());
        // The plank's surface is at 0.025 m, so the lettering floats 5 mm in front of it on either
        // side.
        const float z = 0.03f * s;
        // Seen from its own side the text reads left to right.
        for (const glm::vec3& p : {glm::vec3(-hw * s, 1.72f - hh, z), glm::vec3(hw * s, 1.72f - hh, z),
                                   glm::vec3(hw * s, 1.72f + hh, z), glm::vec3(-hw * s, 1.72f + hh, z)}) {
            mesh->positions.push_back(p);
            mesh->normals.push_back({0, 0, s});
        }
        mesh->uvs.insert(mesh->uvs.end(), {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}});
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            mesh->indices.push_back(base + i);
    }
    static std::shared_ptr<Material> face;
    // One material serves all boards, and is made anew if the signs come with a different atlas.
    if (!face || face->albedo_texture != ps->atlas()) {
        face = Material::standard(glm::vec4(1.0f));
        face->name = "ham_board_face";
        face->albedo_texture = ps->atlas();
        face->double_sided = true;
        face->roughness = 0.8f;
    }
    mesh->material = face;
    mesh->finalize();
    auto* mi = root->add<MeshInstance>("Name", mesh);
    mi->set_visibility_range(0.0f, 120.0f);
    mi->set_cast_shadow(false);
}

// --- per frame ------------------------------------------------------------------

void Hamlets::update(float dt) {
    // The clock runs on even when there is no camera, so flames and animals don't resume from an
    // old moment.
    _t += dt;
    if (!camera_pos) return;
    const auto cp = camera_pos();
    if (!cp) return;
    const float day = daylight ? daylight() : 1.0f;
    // Full dark up to a daylight of 0.25, none at 1, and evenly between: daylight 0.625 gives 0.5.
    const float dark = 1.0f - std::clamp((day - 0.25f) / 0.75f, 0.0f, 1.0f);
    std::vector<size_t> near;
    for (size_t i = 0; i < fires.size(); ++i) {
        fires[i].d = glm::distance(fires[i].pos, *cp);
        // Fire lights come on once dark passes 0.25, that is at a daylight below about 0.81. The
        // distance is stored for every fire, since the sort and the glow below both read it.
        if (fires[i].d < LIGHT_M && dark > 0.25f) near.push_back(i);
    }
    // Nearest first: the first two entries are the fires that get a real light, which keeps the
    // number of lights at two however many fires burn.
    std::sort(near.begin(), near.end(), [&](size_t a, size_t b) { return fires[a].d < fires[b].d; });
    const float t = static_cast<float>(_t);
    for (size_t i = 0; i < fires.size(); ++i) {
        Fire& f = fires[i];
        // Two sines of unlike speed multiplied together give an uneven flicker between 0.64 and 1.
        const float flicker = 0.82f + 0.18f * std::sin(11.0f * t + f.ph) * std::sin(6.3f * t + 2.0f * f.ph);
        const bool lit = (near.size() > 0 && near[0] == i) || (near.size() > 1 && near[1] == i);
        if (f.light) {
            f.light->set_visible(lit);
            f.light->energy = lit ? 2.6f * dark * flicker : 0.0f;
        }
        // Beyond this distance the glow keeps its last colour. The limit lies past the 300 m at
        // which the separate glow mesh is hidden.
        if (f.d < 320.0f) {
            // By day a tenth of the glow remains, and in full dark it reaches 0.55, both before
            // the flicker.
            const float k = (0.1f + 0.45f * dark) * flicker;
            if (f.glow)
                f.glow->albedo = {k, 0.45f * k, 0.12f * k, 1.0f};
            else if (f.flame)
                f.flame->set_vec("glow", {k, 0.45f * k, 0.12f * k, 1.0f});
        }
    }
    _pose_cattle(*cp, t);
}

} // namespace hv
