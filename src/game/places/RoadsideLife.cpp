/*
 * Picks places along the main road for up to two camps, twelve stalls and four scenes, and fills
 * them with boxes, signs, people, parked bikes and obstacle circles. plan seeds the random stream
 * and picks the camps; build then finds the other places through verge and ends by giving the same
 * stream to the rider groups. Both write road distances into taken, which holds later picks away
 * from earlier ones, so plan runs first and the order of picks shapes the result. A RoadsideBatch
 * gathers one place's geometry round that place, and build commits it to a node standing there.
 */
#include "game/places/RoadsideLife.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Mesh.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Primitives.h"
#include "game/places/Hamlets.h"
#include "game/places/SignText.h"
#include "game/terrain/Stonework.h"
#include "game/terrain/TerrainData.h"

namespace hv {

namespace {

constexpr float PI = 3.14159265358979f;

const glm::vec3 PAINTS[8] = {{0.55f, 0.05f, 0.04f}, {0.03f, 0.12f, 0.32f}, {0.02f, 0.02f, 0.025f},
                             {0.7f, 0.42f, 0.03f},  {0.05f, 0.25f, 0.12f}, {0.55f, 0.55f, 0.58f},
                             {0.35f, 0.03f, 0.22f}, {0.75f, 0.74f, 0.7f}};

// Try number k round a target: 0, -s, +s, -2s, +2s, ...
float offset(int k, float s) {
    // The integer division pairs the tries: k = 3 and k = 4 both give 2, so with s = 30 they are
    // -60 and +60. A loop of n tries, n odd, therefore reaches (n - 1) / 2 steps to either side.
    const float m = static_cast<float>((k + 1) / 2) * s;
    return k % 2 == 1 ? -m : m;
}

// A spot's own frame: x right as seen from the road, y up, z towards the road.
struct Frame {
    // For a yaw of atan2(-out.x, -out.z), as verge sets it, z works out as -out, the horizontal
    // unit vector back to the road. Positive local z is thus the customers' side and negative z
    // the keeper's.
    glm::vec3 o, x, z;
    float yaw;
    explicit Frame(const RoadsideLife::Spot& s)
        : o(s.pos), x(std::cos(s.yaw), 0.0f, -std::sin(s.yaw)), z(std::sin(s.yaw), 0.0f, std::cos(s.yaw)), yaw(s.yaw) {}
    glm::vec3 at(glm::vec3 l) const { return o + x * l.x + glm::vec3(0.0f, l.y, 0.0f) + z * l.z; }
    // The spot's frame moved to a local point, as a world transform.
    glm::mat4 frame(glm::vec3 l) const {
        // Column 1 stays the identity's (0, 1, 0), so what is placed through this stands upright
        // even where the ground slopes.
        glm::mat4 m(1.0f);
        m[0] = glm::vec4(x, 0.0f);
        m[2] = glm::vec4(z, 0.0f);
        m[3] = glm::vec4(at(l), 1.0f);
        return m;
    }
};

// The villages' four colours of tin roofs; a shack takes one by its number,
// browned by rust.
glm::vec3 tin_roof(size_t n) {
    const glm::vec3 TIN[4] = {
        {0.06f, 0.15f, 0.25f}, {0.23f, 0.062f, 0.045f}, {0.3f, 0.315f, 0.325f}, {0.06f, 0.18f, 0.12f}};
    // The mix is 0.275 rust to 0.725 tin. Shack number 0 starts at the grey, TIN[2], and numbers
    // four apart share a colour.
    return glm::mix(TIN[(n + 2) % 4], glm::vec3(0.3f, 0.14f, 0.06f), 0.55f * 0.5f);
}

} // namespace

// One stall's or scene's boxes: every colour on one painted material (one draw),
// the embers on a glowing one, placed round the spot so the draw range counts from it.
struct RoadsideBatch {
    // Positions come in as world coordinates and are stored less origin. The node that receives
    // the batch must stand at origin, or the whole stall shifts.
    Stonework sw;
    glm::vec3 origin{0.0f};
    bool glow = false;
    explicit RoadsideBatch(const glm::vec3& o) : origin(o) {
        sw.use("paint", Stonework::paint_mat("rs_paint", 0.8f));
        sw.use("glow", Stonework::flat_mat("rs_ember", {1.0f, 0.35f, 0.05f, 1.0f}, 0.6f, 1.6f));
    }
    void box(const std::string& key, const glm::vec3& size, const glm::vec3& at, float yaw = 0.0f) {
        static const std::map<std::string, glm::vec3> COLOURS = {
            {"wood", {0.22f, 0.14f, 0.08f}},   {"wood_dark", {0.075f, 0.045f, 0.026f}},
            {"tin", {0.24f, 0.25f, 0.26f}},    {"roof", {0.32f, 0.18f, 0.12f}},
            {"blue", {0.06f, 0.16f, 0.3f}},    {"green", {0.05f, 0.2f, 0.1f}},
            {"steel", {0.55f, 0.56f, 0.58f}},  {"iron", {0.05f, 0.05f, 0.055f}},
            {"board", {0.5f, 0.38f, 0.05f}},   {"red", {0.55f, 0.05f, 0.04f}},
            {"orange", {0.85f, 0.36f, 0.02f}}, {"yellow", {0.8f, 0.6f, 0.05f}},
            {"leaf", {0.1f, 0.3f, 0.06f}},     {"apple", {0.6f, 0.07f, 0.06f}},
            {"cream", {0.62f, 0.56f, 0.42f}},  {"jar", {0.55f, 0.42f, 0.2f}},
            {"phone", {0.03f, 0.03f, 0.04f}},  {"rubber", {0.025f, 0.025f, 0.028f}}};
        if (key == "ember") {
            glow = true;
            sw.box("glow", size, at - origin, yaw);
            return;
        }
        // The tint's alpha is not opacity here: it carries the wear code from wear(). A key
        // missing from the table is drawn mid grey instead of failing.
        const auto it = COLOURS.find(key);
        sw.set_tint(glm::vec4(it != COLOURS.end() ? it->second : glm::vec3(0.5f), wear(key)));
        sw.box("paint", size, at - origin, yaw);
    }
    // How a key weathers under the villages' weathered shader: planked wood,
    // tin sheet, weathered paint on the counters' boards; the rest plain.
    static float wear(const std::string& key) {
        // Without the weathered material the code is a plain 1, as nothing would read it.
        if (!Hamlets::weathered_paint()) return 1.0f;
        if (key == "wood") return 0.6f;
        if (key == "tin") return 0.4f;
        if (key == "blue" || key == "green") return 0.8f;
        return 1.0f;
    }
    // Ready-made triangles in one colour, placed by a world transform.
    void tris(const Mesh& m, const glm::vec3& col, const glm::mat4& xf, bool two_sided = false, float worn = 1.0f) {
        const std::vector<glm::vec4> cols(m.positions.size(), glm::vec4(col, Hamlets::weathered_paint() ? worn : 1.0f));
        // xf leads to world space, so the shift by -origin is applied after it to land in the
        // batch's own coordinates.
        const glm::mat4 here = glm::translate(glm::mat4(1.0f), -origin) * xf;
        sw.add_triangles("paint", m.positions, m.normals, cols, m.indices, here, two_sided);
    }
    // A gabled tin roof in the villages' way: two slopes from the eaves, 0.22 m
    // below the origin, up to the ridge at `rise`, and a gable at each end; in
    // the frame xf (x along the ridge, z across it), its ridge offset by z_off.
    void roof(const glm::mat4& xf, float w, float d, float rise, float z_off, const glm::vec3& col) {
        const float hw = w * 0.5f, hd = d * 0.5f;
        Mesh m;
        // Front faces wind clockwise seen along their normal, as the villages' do.
        auto tri = [&m](glm::vec3 a, glm::vec3 b, glm::vec3 c, const glm::vec3& n) {
            // A positive dot product means the corners run counter-clockwise seen along n, so two
            // are swapped. Callers can then give corners in either order, as long as n points
            // outwards.
            if (glm::dot(glm::cross(b - a, c - a), n) > 0.0f) std::swap(b, c);
            // The three corners are never shared with another triangle, which keeps the faces
            // flat-shaded with a sharp ridge.
            const uint32_t base = static_cast<uint32_t>(m.positions.size());
            for (const glm::vec3& q : {a, b, c}) {
                m.positions.push_back(q);
                m.normals.push_back(glm::normalize(n));
            }
            m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
        };
        for (float s : {-1.0f, 1.0f}) {
            // This is at right angles to the slope, which falls rise + 0.22 over a run of hd. For
            // a shack (d = 2.6, rise = 0.32) it is (0, 1.3, ±0.54) before tri normalises it.
            const glm::vec3 n(0.0f, hd, s * (rise + 0.22f));
            const glm::vec3 ll(-hw, -0.22f, z_off + s * hd), lr(hw, -0.22f, z_off + s * hd);
            const glm::vec3 ul(-hw, rise, z_off), ur(hw, rise, z_off);
            tri(ll, lr, ur, n);
            tri(ll, ur, ul, n);
        }
        // Corrugated tin, well rusted (the villages' wear code for roofing).
        tris(m, col, xf, true, 0.24f * 0.55f);
        // tris takes one colour for a whole mesh, so the slopes are handed over first and the mesh
        // is emptied for the dark gables. The three lists are cleared together because tri counts
        // its indices from the number of positions.
        m.positions.clear();
        m.normals.clear();
        m.indices.clear();
        for (float sx : {-1.0f, 1.0f}) {
            // The gables are set in 0.55 m from the roof's ends, and their tips stop 0.12 m under
            // the ridge, so the tin overhangs them. On a 3.6 m roof they stand at x = ±1.25.
            const float x = sx * (hw - 0.55f);
            tri({x, 0.0f, z_off - hd + 0.9f}, {x, 0.0f, z_off + hd - 0.9f}, {x, rise - 0.12f, z_off}, {sx, 0.0f, 0.0f});
        }
        tris(m, {0.13f, 0.08f, 0.045f}, xf, true);
    }
};

// Entry k is the stall build aims at 0.045 + 0.078 k of the road's length, from 4.5% for the first
// to 90.3% for the last. Chai and maggi become shacks, the other kinds carts.
const char* const RoadsideLife::STALLS[12] = {"chai",  "maggi", "fruit", "bhutta", "chai", "momo",
                                              "fruit", "maggi", "chai",  "bhutta", "momo", "chai"};

// Returns the highest less the lowest of nine ground heights: eight round a circle of radius r
// and, at k = 8, the centre. A bump between the samples goes unnoticed.
float RoadsideLife::relief(const World& w, glm::vec3 c, float r) const {
    float lo = 1e30f, hi = -1e30f;
    for (int k = 0; k <= 8; ++k) {
        const float a = 2.0f * PI * k / 8.0f;
        const float rr = k == 8 ? 0.0f : r;
        const float h = w.terrain->ground_at(c.x + std::cos(a) * rr, c.z + std::sin(a) * rr);
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    }
    return hi - lo;
}

void RoadsideLife::plan(const World& w) {
    // Reseeding here makes the layout repeatable. build does not reseed but carries on with this
    // stream.
    _rng.seed(SEED);
    camps.clear();
    taken.clear();
    // On these exits camps and taken are already empty, so build simply finds no camp to park
    // bikes at.
    if (!w.has_villages || !w.terrain || !w.road_at || w.total < 4000.0f) return;
    const TerrainData& t = *w.terrain;
    std::vector<glm::vec3> near = w.settlements;
    // The villages' own ground test is preferred when it is given; relief stands in for it over
    // the same 7.5 m radius.
    auto rough = [&](const glm::vec3& c) { return w.relief_at ? w.relief_at(c, 7.5f) : relief(w, c, 7.5f); };
    auto wet = [&](const glm::vec3& c) {
        if (w.wet) return w.wet(c, w.water_y + 1.0f);
        // In the lake, or on its shore within a metre of the water's height.
        if (!w.water_depth) return false;
        // Depth at the point itself settles it at once. Otherwise four probes 20 m away look for a
        // shore, and the point counts as wet only if it is also less than 1 m above the water
        // level.
        if (w.water_depth(c.x, c.z) > 0.0f) return true;
        const bool shore = w.water_depth(c.x + 20.0f, c.z) > 0.0f || w.water_depth(c.x - 20.0f, c.z) > 0.0f ||
                           w.water_depth(c.x, c.z + 20.0f) > 0.0f || w.water_depth(c.x, c.z - 20.0f) > 0.0f;
        return shore && c.y < w.water_y + 1.0f;
    };
    for (float frac : {0.24f, 0.63f}) {
        // The 61 tries reach 30 steps of 45 m, which is 1350 m either way from the target. If none
        // passes, that camp is left out, so camps may hold fewer than two.
        for (int k = 0; k < 61; ++k) {
            const float d = frac * w.total + offset(k, 45.0f);
            const auto rp = w.road_at(d, nullptr);
            if (!rp) continue;
            bool found = false;
            for (int side : {-1, 1}) {
                // For side +1 this is the left of the heading, as in RiderGroups::left_of, and for
                // side -1 the right. With dir = (0, 0, -1), side -1 gives (1, 0, 0).
                const glm::vec3 out = glm::vec3(-rp->dir.z, 0.0f, rp->dir.x) * static_cast<float>(-side);
                glm::vec3 edge = rp->pos + out * (t.road_cut + 0.6f);
                glm::vec3 c = rp->pos + out * (t.road_cut + 10.5f);
                edge.y = t.ground_at(edge.x, edge.z);
                c.y = t.ground_at(c.x, c.z);
                const float road_h = t.height_at(rp->pos.x, rp->pos.z);
                // Both the track's start and the camp's middle have to lie near road level, with
                // 1.4 m and 2.4 m allowed, so the track between them does not become a steep
                // climb.
                if (std::fabs(edge.y - road_h) > 1.4f || std::fabs(c.y - road_h) > 2.4f) continue;
                if (rough(c) > 2.2f || wet(c)) continue;
                const auto nr = t.nearest_road(c.x, c.z);
                // The middle was set 10.5 m beyond road_cut from this section of road. A nearest
                // road closer than 8 m beyond it means the road bends back towards the camp.
                if (nr && nr->dist < t.road_cut + 8.0f) continue;
                bool crowded = false;
                for (const glm::vec3& s : near)
                    if (glm::length(glm::vec2(s.x - c.x, s.z - c.z)) < 160.0f) crowded = true;
                if (crowded) continue;
                Camp cp;
                cp.centre = c;
                glm::vec3 mid = (edge + c) * 0.5f;
                mid.y = t.ground_at(mid.x, mid.z);
                cp.track = {edge, mid, c};
                // This makes (sin head, 0, cos head) equal to out again, which is how _camp_bikes
                // recovers the direction.
                cp.head = std::atan2(out.x, out.z);
                cp.dist = d;
                cp.side = side;
                cp.along = rp->dir;
                camps.push_back(cp);
                // The first camp joins the settlements here, so the second also stays 160 m from
                // it. Recording d in taken does the same for stalls and scenes, along the road and
                // at 130 m.
                near.push_back(c);
                taken.push_back(d);
                found = true;
                break;
            }
            if (found) break;
        }
    }
}

// Finds the free place nearest to target, up to 1200 m either way, with its middle `beyond` metres
// outside road_cut. Success has side effects: the distance goes into taken and a bare patch into
// spots, so a second call with the same target gives another place. w.terrain and w.road_at must
// be set; with no fit it returns nothing.
std::optional<RoadsideLife::Spot> RoadsideLife::verge(const World& w, float target, float beyond) {
    const TerrainData& t = *w.terrain;
    for (int k = 0; k < 81; ++k) {
        const float d = target + offset(k, 30.0f);
        if (d < 250.0f || d > w.total - 250.0f) continue;
        bool near = false;
        for (float q : taken)
            if (std::fabs(q - d) < 130.0f) near = true;
        if (near) continue;
        const auto rp = w.road_at(d, nullptr);
        if (!rp) continue;
        // A tight bend: the heading turns more than 20 m of road would on a 45 m radius.
        const auto a = w.road_at(d - 10.0f, nullptr), b = w.road_at(d + 10.0f, nullptr);
        // Where the road cannot be read on one side, the bend test is skipped and the place stays
        // in the running.
        if (a && b) {
            // The clamp matters because rounding can take the dot product of two unit vectors just
            // past 1, where acos gives NaN. The limit below is 20 / 45 = 0.44 rad, about 25
            // degrees.
            const float turn = std::acos(std::clamp(glm::dot(a->dir, b->dir), -1.0f, 1.0f));
            if (turn > 20.0f / 45.0f) continue;
        }
        // A draw below 0.6 tries side -1 first; the other side still gets its turn. One number is
        // drawn per distance that gets this far, so changing a test above shifts the later draws,
        // those of the rider groups included.
        const int first = _rng.randf() < 0.6 ? -1 : 1;
        for (int side : {first, -first}) {
            const glm::vec3 out = glm::vec3(-rp->dir.z, 0.0f, rp->dir.x) * static_cast<float>(-side);
            const float road_h = t.height_at(rp->pos.x, rp->pos.z);
            glm::vec3 p = rp->pos + out * (t.road_cut + beyond);
            p.y = t.ground_at(p.x, p.z);
            if (std::fabs(p.y - road_h) > 1.7f || relief(w, p, 3.0f) > 1.1f) continue;
            const auto nr = t.nearest_road(p.x, p.z);
            // As for the camps, this turns down places that another stretch of road comes close
            // to; 1 m of slack allows for the road's curve.
            if (nr && nr->dist < t.road_cut + beyond - 1.0f) continue;
            if (w.blocked && w.blocked({p.x, p.z}, 2.3f)) continue;
            if (w.water_depth && w.water_depth(p.x, p.z) > 0.0f) continue;
            taken.push_back(d);
            spots.push_back({p.x, p.z, PATCH_R});
            Spot s;
            s.pos = p;
            // Yaw 0 looks along -z, so negating both parts turns the heading to out, away from the
            // road.
            s.yaw = std::atan2(-out.x, -out.z);
            s.dist = d;
            s.side = side;
            s.along = rp->dir;
            return s;
        }
    }
    return std::nullopt;
}

// local is (x, z) in the spot's frame and turn is added to the spot's yaw: 0 looks away from the
// road, PI towards it. The height comes from the ground under the person, not from the spot.
// people goes up only when the world reports the person placed.
void RoadsideLife::_person(const World& w, const std::string& kind, const std::string& clip, const Spot& s,
                           glm::vec2 local, float turn) {
    if (!w.add_person) return;
    const Frame f(s);
    Person p;
    p.kind = kind;
    p.clip = clip;
    p.at = f.at({local.x, 0.0f, local.y});
    p.at.y = w.terrain->ground_at(p.at.x, p.at.z);
    p.yaw = s.yaw + turn;
    if (w.add_person(p)) ++people;
}

void RoadsideLife::_sign(const World& w, const std::string& en, const Spot& s, glm::vec3 local, float width) {
    const Frame f(s);
    // The sign hangs on this node and not on the stall's, so its position is a world one. That
    // holds while this node sits at the origin, unturned.
    auto* sign = add<SignText>("Sign_" + en);
    sign->set_position(f.at(local));
    sign->set_rotation_euler({0.0f, s.yaw, 0.0f});
    sign->setup(en, width, {0.98f, 0.94f, 0.8f}, {0.1f, 0.05f, 0.02f}, 140.0f);
    // The English text is what gets translated, here and again in retext. Without a translator the
    // text from setup stays.
    if (w.translate) sign->show(w.translate(en));
    signs.push_back(sign);
}

void RoadsideLife::retext(const std::function<std::string(const std::string&)>& translate) {
    for (SignText* s : signs)
        s->show(translate ? translate(s->english) : s->english);
}

// These texts are also the keys passed to translate. A kind not named here gets the momo sign.
static const char* sign_of(const std::string& kind) {
    if (kind == "chai") return "CHAI  \xE2\x80\xA2  PAKORA";
    if (kind == "maggi") return "MAGGI POINT";
    if (kind == "fruit") return "FRESH FRUIT";
    if (kind == "bhutta") return "BHUTTA";
    return "HOT MOMOS";
}

// The parts are laid out in the spot's frame at heights above the spot's own ground point. The
// counter's top is at 0.92 m, and what stands on it is placed from there: a jar 0.24 m tall has
// its middle at 1.04.
void RoadsideLife::_shack(const World& w, const Spot& s, const std::string& kind, RoadsideBatch& sw) {
    const Frame f(s);
    const float y = s.yaw;
    auto box = [&](const char* key, glm::vec3 size, glm::vec3 at, float turn = 0.0f) {
        sw.box(key, size, f.at(at), y + turn);
    };
    for (float x : {-1.5f, 1.5f}) {
        box("wood_dark", {0.1f, 2.25f, 0.1f}, {x, 1.1f, 0.9f});
        box("wood_dark", {0.1f, 2.0f, 0.1f}, {x, 1.0f, -0.9f});
    }
    box("tin", {3.1f, 1.9f, 0.05f}, {0.0f, 0.98f, -0.95f});
    box("tin", {0.05f, 1.9f, 1.3f}, {-1.52f, 0.98f, -0.3f});
    // A gabled roof of corrugated tin over the posts, its ridge along the counter.
    sw.roof(f.frame({0.0f, 2.02f, 0.0f}), 3.6f, 2.6f, 0.32f, 0.25f, tin_roof(stalls.size()));
    box("wood", {2.9f, 0.92f, 0.55f}, {0.0f, 0.46f, 0.62f});
    box(kind == "chai" ? "blue" : "green", {2.94f, 0.5f, 0.03f}, {0.0f, 0.5f, 0.905f});
    for (int k = 0; k < 5; ++k) {
        box("jar", {0.16f, 0.24f, 0.16f}, {-1.2f + 0.24f * k, 1.04f, 0.72f});
        box("red", {0.17f, 0.03f, 0.17f}, {-1.2f + 0.24f * k, 1.175f, 0.72f});
    }
    box("iron", {0.34f, 0.14f, 0.34f}, {0.75f, 0.99f, 0.6f});
    // The embers' top, 1.075, is 15 mm above the iron's, 1.06, so the glow is not buried in the
    // stove.
    box("ember", {0.2f, 0.02f, 0.2f}, {0.75f, 1.065f, 0.6f});
    if (kind == "chai") {
        box("steel", {0.24f, 0.2f, 0.24f}, {0.75f, 1.17f, 0.6f});
        box("steel", {0.05f, 0.05f, 0.2f}, {0.75f, 1.22f, 0.78f});
    } else {
        box("iron", {0.34f, 0.07f, 0.34f}, {0.75f, 1.11f, 0.6f});
        box("yellow", {0.28f, 0.03f, 0.28f}, {0.75f, 1.14f, 0.6f});
        for (int k = 0; k < 6; ++k)
            box("yellow", {0.2f, 0.035f, 0.15f}, {1.2f, 0.94f + 0.037f * k, 0.62f}, k % 2 ? 0.2f : 0.0f);
    }
    const char* packets[4] = {"red", "yellow", "orange", "leaf"};
    for (int k = 0; k < 9; ++k)
        box(packets[k % 4], {0.11f, 0.16f, 0.02f}, {-1.3f + 0.325f * k, 1.78f, 0.93f});
    box("wood", {1.7f, 0.06f, 0.34f}, {-0.5f, 0.44f, 1.9f});
    for (float x : {-1.25f, 0.25f})
        box("wood_dark", {0.07f, 0.42f, 0.3f}, {x, 0.21f, 1.9f});
    box("board", {2.6f, 0.42f, 0.04f}, {0.0f, 2.36f, 1.16f});
    // The text stands 5 mm in front of the board's face (1.16 + 0.02 = 1.18), so the two surfaces
    // do not flicker through each other.
    _sign(w, sign_of(kind), s, {0.0f, 2.36f, 1.185f}, 2.3f);
    // The keeper stands behind the counter and is turned by PI to face the road; the customer on
    // the bench, beyond the counter, faces the shack.
    _person(w, "vendor", "", s, {0.1f, -0.25f}, PI);
    _person(w, "bench", "", s, {-0.5f, 1.9f}, 0.0f);
    _person(w, "chai", "", s, {1.6f, 1.7f}, 0.5f);
    circles.push_back({s.pos.x, s.pos.z, 2.0f});
}

void RoadsideLife::_cart(const World& w, const Spot& s, const std::string& kind, RoadsideBatch& sw) {
    const Frame f(s);
    const float y = s.yaw;
    // Read before this cart joins stalls, so it is the cart's own number; it picks the umbrella's
    // colour.
    const int n = static_cast<int>(stalls.size());
    auto box = [&](const char* key, glm::vec3 size, glm::vec3 at, float turn = 0.0f) {
        sw.box(key, size, f.at(at), y + turn);
    };
    // Made at the first cart and shared by the later ones, as is the umbrella's cone; tris copies
    // out the triangles it needs. The wheels' centres sit at 0.31, their radius, so the rims touch
    // the ground.
    static const std::shared_ptr<Mesh> wheel = Primitives::cylinder(0.31f, 0.31f, 0.05f, 14);
    box("wood", {1.9f, 0.1f, 1.05f}, {0.0f, 0.86f, 0.0f});
    for (float z : {-0.53f, 0.53f})
        box("blue", {1.94f, 0.22f, 0.04f}, {0.0f, 0.8f, z});
    for (float x : {-0.72f, 0.72f}) {
        // Round wheels of fourteen sides, their axles across the cart.
        for (float z : {-0.58f, 0.58f})
            sw.tris(*wheel, {0.025f, 0.025f, 0.028f},
                    f.frame({x, 0.31f, z}) * glm::rotate(glm::mat4(1.0f), PI * 0.5f, glm::vec3(1.0f, 0.0f, 0.0f)));
        box("iron", {0.05f, 0.52f, 0.05f}, {x, 0.58f, 0.0f});
    }
    for (float z : {-0.42f, 0.42f})
        box("wood_dark", {0.7f, 0.05f, 0.05f}, {1.25f, 0.9f, z});
    if (kind == "fruit") {
        const char* cols[6] = {"orange", "apple", "yellow", "leaf", "orange", "apple"};
        // The colours shift by one from row to row, so like fruit does not line up. The bed's top
        // is 0.91, and the rows step up 5 cm towards the road.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 6; ++c)
                box(cols[(c + r) % 6], {0.24f, 0.16f, 0.24f}, {-0.72f + 0.29f * c, 0.99f + 0.05f * r, -0.3f + 0.3f * r},
                    0.3f * c);
        box("steel", {0.26f, 0.03f, 0.26f}, {0.78f, 1.2f, 0.3f});
        box("iron", {0.03f, 0.3f, 0.03f}, {0.78f, 1.06f, 0.3f});
    } else if (kind == "bhutta") {
        box("iron", {0.6f, 0.12f, 0.5f}, {-0.4f, 0.97f, 0.0f});
        box("ember", {0.5f, 0.02f, 0.4f}, {-0.4f, 1.04f, 0.0f});
        for (int k = 0; k < 4; ++k)
            box("yellow", {0.07f, 0.07f, 0.3f}, {-0.58f + 0.12f * k, 1.08f, 0.0f}, 0.2f);
        // Two layers of seven cobs: k = 0 to 6 lie at 0.95 and k = 7 to 13 at 1.03.
        for (int k = 0; k < 14; ++k)
            box(k % 3 == 0 ? "leaf" : "yellow", {0.08f, 0.08f, 0.32f},
                {0.25f + 0.09f * (k % 7), 0.95f + 0.08f * (k / 7), -0.15f + 0.1f * (k % 3)}, 0.4f * k);
    } else {
        box("iron", {0.4f, 0.16f, 0.4f}, {-0.35f, 0.99f, 0.0f});
        box("ember", {0.24f, 0.02f, 0.24f}, {-0.35f, 1.075f, 0.0f});
        // The steamers are 0.14 m high and 0.145 m apart, which leaves a 5 mm seam, and each is 2
        // cm narrower than the one below.
        for (int k = 0; k < 3; ++k)
            box("steel", {0.44f - 0.02f * k, 0.14f, 0.44f - 0.02f * k}, {-0.35f, 1.16f + 0.145f * k, 0.0f});
        box("red", {0.16f, 0.2f, 0.16f}, {0.45f, 1.01f, 0.2f});
        for (int k = 0; k < 5; ++k)
            box("cream", {0.2f, 0.012f, 0.2f}, {0.55f, 0.92f + 0.013f * k, -0.2f});
    }
    // The umbrella: a pole and a cone of eight panels, coloured by the stall's number.
    const glm::vec3 canopy[3] = {{0.55f, 0.08f, 0.06f}, {0.06f, 0.2f, 0.42f}, {0.7f, 0.5f, 0.05f}};
    box("iron", {0.05f, 1.6f, 0.05f}, {0.0f, 1.7f, -0.35f});
    static const std::shared_ptr<Mesh> cone = Primitives::cylinder(0.03f, 1.25f, 0.42f, 8, false);
    // Both sides are drawn because the canopy is seen from below as well.
    sw.tris(*cone, canopy[n % 3], f.frame({0.0f, 2.55f, -0.35f}), true);
    box("board", {1.5f, 0.3f, 0.03f}, {0.0f, 0.82f, 0.56f});
    _sign(w, sign_of(kind), s, {0.0f, 0.82f, 0.58f}, 1.3f);
    _person(w, "vendor", "", s, {0.0f, -0.95f}, PI);
    _person(w, "clip", "idle", s, {-1.5f, 1.1f}, -0.6f);
    circles.push_back({s.pos.x, s.pos.z, 1.5f});
}

// The whole look follows from n, which must not be negative, so a number gives the same bike every
// run. For n = 5: model 2, a scooter, no rack, flag 2, glow 5 and paint 16 % 8 = 0. The step of 3
// shares no factor with 8, so eight numbers in a row get eight different paints.
void RoadsideLife::_bike(int n, const glm::vec3& at, float yaw) {
    Bike b;
    b.model = n % 3;
    b.kind = b.model == 2 ? 1 : 0;
    // Every other bike carries a rack over its tail.
    b.rack = n % 2 == 0;
    b.flag = RiderGroups::FLAG_OF[n % 4];
    b.glow = n % 6;
    b.pos = at;
    b.yaw = yaw;
    b.paint = PAINTS[(3 * n + 1) % 8];
    parked.push_back(b);
    circles.push_back({at.x, at.z, 0.85f});
}

// A row along the road between the camp and the road, 1.5 m apart, each bike
// facing away from the road and turned a little to its left. The row stands
// 5.6 m from the fire, or farther out where a tent stands in the way; failing
// that, behind the fire. A row that would reach the road is not used.
void RoadsideLife::_camp_bikes(const World& w, const Camp& c, int n) {
    const TerrainData& t = *w.terrain;
    const glm::vec3 out(std::sin(c.head), 0.0f, std::cos(c.head));
    // The first camp gets three bikes and the second four.
    const int count = 3 + n % 2;
    const float yaw = std::atan2(-out.x, -out.z) + 0.25f;
    auto row = [&](float r) {
        std::vector<glm::vec3> ps;
        for (int k = 0; k < count; ++k) {
            // The row is centred on the camp: three bikes stand at -1.5, 0 and 1.5 m along the
            // road, four at -2.25, -0.75, 0.75 and 2.25. A negative r puts the row on the far side
            // of the fire.
            glm::vec3 p = c.centre - out * r + c.along * ((k - (count - 1) * 0.5f) * 1.5f);
            p.y = t.ground_at(p.x, p.z);
            ps.push_back(p);
        }
        return ps;
    };
    auto fits = [&](const std::vector<glm::vec3>& ps) {
        // One bad bike rules out the whole row. Tents are known only once the villages are built;
        // with c.tents empty, only the road test counts.
        for (const glm::vec3& p : ps) {
            for (const glm::vec3& tent : c.tents)
                if (glm::length(glm::vec2(p.x - tent.x, p.z - tent.z)) < CAMP_TENT_CLEAR) return false;
            const auto nr = t.nearest_road(p.x, p.z);
            if (nr && nr->dist < t.road_cut + 1.2f) return false;
        }
        return true;
    };
    std::vector<glm::vec3> ps = row(5.6f);
    for (float r : {5.6f, 6.0f, 6.4f, 6.8f, 7.2f, 7.6f, 8.0f, -5.6f, -6.4f, -7.2f}) {
        const std::vector<glm::vec3> at = row(r);
        if (fits(at)) {
            ps = at;
            break;
        }
    }
    for (int k = 0; k < count; ++k)
        _bike(4 * n + k, ps[size_t(k)], yaw);
}

void RoadsideLife::_repair(const World& w, const Spot& s, int n, RoadsideBatch& sw) {
    const Frame f(s);
    // The bike stands along the road, facing the way of increasing distance.
    _bike(n + 5, s.pos, std::atan2(-s.along.x, -s.along.z));
    auto box = [&](const char* key, glm::vec3 size, glm::vec3 at, float turn = 0.0f) {
        glm::vec3 p = f.at(at);
        // Replaces the spot's height with the ground's under the piece, so tools lie on a slope
        // instead of sinking or floating. If the ground there is 0.2 m above the spot, the
        // toolbox's middle goes from 0.09 to 0.29 m above it.
        p.y += w.terrain->ground_at(p.x, p.z) - s.pos.y;
        sw.box(key, size, p, s.yaw + turn);
    };
    box("red", {0.42f, 0.18f, 0.2f}, {0.9f, 0.09f, 0.9f}, 0.4f);
    box("steel", {0.3f, 0.02f, 0.05f}, {0.55f, 0.012f, 1.15f}, 0.9f);
    box("steel", {0.22f, 0.02f, 0.04f}, {0.75f, 0.012f, 1.3f}, -0.5f);
    box("cream", {0.5f, 0.01f, 0.4f}, {0.7f, 0.006f, 1.2f}, 0.3f);
    box("rubber", {0.62f, 0.11f, 0.62f}, {-1.2f, 0.06f, 1.0f}, PI / 4.0f);
    _person(w, "warm", "", s, {0.25f, 0.85f}, 0.0f);
    _person(w, "clip", n == 0 ? "phone" : "idle", s, {-0.9f, 1.9f}, -0.5f);
}

void RoadsideLife::_dance(const World& w, const Spot& s, int n, RoadsideBatch& sw) {
    const Frame f(s);
    glm::vec3 bp = f.at({-2.4f, 0.0f, -0.2f});
    bp.y = w.terrain->ground_at(bp.x, bp.z);
    _bike(n + 9, bp, std::atan2(-s.along.x, -s.along.z));
    glm::vec3 t = f.at({1.9f, 0.0f, 0.2f});
    t.y = w.terrain->ground_at(t.x, t.z);
    for (int k = 0; k < 3; ++k) {
        // The legs stand a third of a turn apart in world axes; the tripod looks the same from all
        // round, so it needs no turn to the spot.
        const float a = 0.5f + 2.0f * PI * k / 3.0f;
        sw.box("iron", {0.03f, 1.28f, 0.03f}, t + glm::vec3(0.22f * std::cos(a), 0.62f, 0.22f * std::sin(a)), a);
    }
    sw.box("iron", {0.07f, 0.1f, 0.07f}, t + glm::vec3(0.0f, 1.28f, 0.0f));
    // The quarter turn points the phone's broad face along the spot's x, where the dancer stands.
    sw.box("phone", {0.16f, 0.085f, 0.012f}, t + glm::vec3(0.0f, 1.38f, 0.0f), s.yaw + PI / 2.0f);
    glm::vec3 sp = f.at({2.5f, 0.21f, -0.5f});
    sp.y += w.terrain->ground_at(sp.x, sp.z) - s.pos.y;
    sw.box("red", {0.3f, 0.42f, 0.2f}, sp, s.yaw + 0.3f);
    const char* dances[3] = {"dance1", "dance3", "dance2"};
    std::string clip = dances[n % 3];
    // The fallback applies only when the world can say which clips it has; without has_clip the
    // dance is asked for unchecked.
    if (w.has_clip && !w.has_clip(clip)) clip = "wave";
    // The dancer faces the tripod.
    glm::vec3 d = f.at({-0.2f, 0.0f, 0.2f});
    const glm::vec3 to = t - d;
    // Placed here and not through _person because the heading is a world one, from dancer to
    // tripod, and not a turn from the spot's yaw.
    if (w.add_person) {
        Person p;
        p.kind = "clip";
        p.clip = clip;
        p.at = {d.x, w.terrain->ground_at(d.x, d.z), d.z};
        p.yaw = std::atan2(-to.x, -to.z);
        if (w.add_person(p)) ++people;
    }
    dancers.push_back({d.x, w.terrain->ground_at(d.x, d.z), d.z});
    circles.push_back({t.x, t.z, 0.4f});
}

void RoadsideLife::build(const World& w) {
    stalls.clear();
    scenes.clear();
    parked.clear();
    dancers.clear();
    spots.clear();
    circles.clear();
    people = 0;
    if (!w.terrain || !w.road_at || w.total <= 0.0f) return;
    // taken is added to, not cleared: it still holds the camps' distances from plan, which stalls
    // and scenes have to avoid.
    taken.insert(taken.end(), w.taken.begin(), w.taken.end());

    // Each stall and scene its own node at its spot, so it is drawn only near it.
    auto commit = [&](RoadsideBatch& b, const char* name) {
        auto* n = add<Node3D>(name);
        n->set_position(b.origin);
        for (MeshInstance* mi : b.sw.commit(n, SEE_M))
            if (mi->mesh() && mi->mesh()->material && mi->mesh()->material->name == "rs_paint" &&
                Hamlets::weathered_paint())
                mi->set_material_override(Hamlets::weathered_paint());
    };
    for (int k = 0; k < 12; ++k) {
        const std::string kind = STALLS[k];
        // A stall that finds no place is skipped, so later stalls move up a number in stalls while
        // k still sets their kind and target.
        const auto s = verge(w, (0.045f + 0.078f * k) * w.total, 3.4f);
        if (!s) continue;
        RoadsideBatch sw(s->pos);
        if (kind == "chai" || kind == "maggi")
            _shack(w, *s, kind, sw);
        else
            _cart(w, *s, kind, sw);
        commit(sw, "Stall");
        stalls.push_back({kind, s->pos, s->yaw, s->dist, s->side});
    }
    for (int k = 0; k < 2; ++k) {
        // Scenes come after the stalls and give way to them. On a 12,000 m road with stall 1 on
        // its 1476 m target, the first repair wants 1560, only 84 m off; 1530, 1590 and 1500 are
        // too close as well, and 1620 is the first to clear 130 m.
        if (const auto s = verge(w, (0.13f + 0.45f * k) * w.total, 3.0f)) {
            RoadsideBatch sw(s->pos);
            _repair(w, *s, k, sw);
            commit(sw, "Repair");
            scenes.push_back({"repair", s->pos, s->dist});
        }
        if (const auto s = verge(w, (0.33f + 0.4f * k) * w.total, 3.2f)) {
            RoadsideBatch sw(s->pos);
            _dance(w, *s, k, sw);
            commit(sw, "Dance");
            scenes.push_back({"dance", s->pos, s->dist});
        }
    }
    // The bikes of the biker camps, in a row along the road in front of the tents.
    for (size_t n = 0; n < camps.size(); ++n)
        _camp_bikes(w, camps[n], static_cast<int>(n));
    // Comes last, so the groups' gaps and speeds depend on how many numbers the searches above
    // have drawn.
    riders.make(w.total, _rng);
}

std::vector<glm::vec3> RoadsideLife::patches_near(const glm::vec3& cam, float reach) const {
    std::vector<glm::vec3> out;
    for (const glm::vec3& s : spots) {
        // A patch is packed as (x, z, radius), so s.y is compared with the camera's z.
        if (glm::length(glm::vec2(s.x - cam.x, s.y - cam.z)) > reach) continue;
        out.push_back(s);
        // Patches are taken in the order built, without sorting by distance: with ten in reach,
        // the two built last are dropped.
        if (out.size() == 8) break;
    }
    return out;
}

} // namespace hv
