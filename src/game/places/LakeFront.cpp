/*
 * Finds a spot for a paved lakeside terrace and builds it there, with its walls, steps, railing,
 * benches, tea stall, crowd and walk space. The search only reads the ground and the roads, and
 * returns a pose together with the path length and rise that the build takes as its last two
 * arguments. The build reads the node's global transform once at its start, so the node must stand
 * in its final place before the call. Later parts lean on earlier ones: benches give seats, the
 * crowd takes some of them, and the seats left over go to the walk space.
 */
#include "game/places/LakeFront.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Rng.h"
#include "engine/render/Mesh.h"
#include "engine/render/Primitives.h"
#include "game/places/SignText.h"
#include "game/terrain/Stonework.h"
#include "game/terrain/TerrainData.h"
#include "game/terrain/TerrainView.h"
#include "game/terrain/WalkSpace.h"

namespace hv {

namespace {

constexpr float PI = 3.14159265358979f;

float snap(float v, float step) { return std::floor(v / step + 0.5f) * step; }

} // namespace

// Tries both sides of the road at each mall point except two at either end, and keeps the cheapest
// spot that passes the limits. On equal cost the first one found stays. Missing input or no
// passing spot gives nullopt.
std::optional<LakeFront::Site> LakeFront::site(const Ground& g) {
    const auto& mp = g.mall_points;
    if (!g.terrain || mp.size() < 6 || !g.water_depth) return std::nullopt;
    const TerrainData& t = *g.terrain;
    const float inner = t.road_cut - 0.5f;
    std::optional<Site> best;
    float best_cost = 1e30f;
    for (size_t i = 2; i + 3 <= mp.size(); ++i) {
        glm::vec3 dir = mp[i + 1] - mp[i - 1];
        dir.y = 0.0f;
        // Neighbouring points that nearly coincide give no usable direction, and normalising a
        // zero vector would spread NaN into the positions below.
        if (glm::length(dir) < 1.0f) continue;
        dir = glm::normalize(dir);
        const glm::vec3 right(-dir.z, 0.0f, dir.x);
        const glm::vec3 rp(mp[i].x, 0.0f, mp[i].z);
        for (float s : {1.0f, -1.0f}) {
            const glm::vec3 out = right * s;
            // Walks outward in 2 m strides until the water is deeper than 0.35 m. When no stride
            // up to 42 m finds such water the gap stays -1 and this side is dropped.
            float gap = -1.0f;
            for (float q = 2.0f; q <= 42.0f; q += 2.0f) {
                const glm::vec3 w = rp + out * (inner + q);
                if (g.water_depth(w.x, w.z) > 0.35f) {
                    gap = q;
                    break;
                }
            }
            if (gap < 0.0f) continue;
            // The lake edge of the floor stands 1.5 m beyond the first deep sample. What remains
            // between road and floor becomes the path, with half a metre added: a gap of 10 gives
            // 10 + 1.5 - 6.4 + 0.5 = 5.6 m. The minimum of 1 m also keeps the later division by
            // path away from zero.
            const float outer = inner + gap + 1.5f;
            const float path = std::max(outer - D - inner + 0.5f, 1.0f);
            const glm::vec3 c = rp + out * (outer - D * 0.5f);
            const glm::vec3 lip = rp + out * (inner - 1.0f);
            const float road_h = t.height_at(lip.x, lip.z) + 0.04f;
            // The lowest and highest ground under the footprint, from 7 x 4 samples that include
            // its corners.
            float lo = 1e30f, hi = -1e30f;
            for (int a = 0; a < 7; ++a)
                for (int b = 0; b < 4; ++b) {
                    const glm::vec3 q = c + dir * (-W * 0.5f + W * a / 6.0f) + out * (-D * 0.5f + D * b / 3.0f);
                    const float h = t.ground_at(q.x, q.z);
                    lo = std::min(lo, h);
                    hi = std::max(hi, h);
                }
            // The floor goes about a third of the way up the ground's range, but at least 0.9 m
            // above the water. With the water at 0, ground from 1 to 3 gives 1.7, while ground
            // from -1 to 1 gives -0.3 and is raised to 0.9.
            const float floor = std::max(g.water_y + 0.9f, lo + 0.35f * (hi - lo));
            const float rise = road_h - floor;
            const glm::vec2 c2(c.x, c.z);
            bool clear = true;
            for (const glm::vec3& d : g.deck_sites)
                if (glm::length(glm::vec2(d.x, d.z) - c2) < 30.0f) clear = false;
            if (g.temple && glm::length(glm::vec2(g.temple->x, g.temple->z) - c2) < 50.0f) clear = false;
            // The centre must stay half the depth plus half a metre outside the cut of both roads.
            // This also sets the smallest gap: the centre is road_cut + gap - 2.2 from its own
            // road point, so a gap of 4 gives road_cut + 1.8 and fails against road_cut + 3.7,
            // while 6 can pass.
            const float keep = t.road_cut + D * 0.5f + 0.5f;
            for (const auto* pts : {&g.road_points, &g.mall_points}) {
                for (size_t k = 0; clear && k + 1 < pts->size(); ++k) {
                    const glm::vec3& a = (*pts)[k];
                    // A cheap test on one end of the segment spares the exact distance for
                    // stretches of road that are far off.
                    if (std::fabs(a.x - c.x) > 45.0f || std::fabs(a.z - c.z) > 45.0f) continue;
                    const glm::vec3& b = (*pts)[k + 1];
                    if (WalkSpace::_seg_dist(c2, {a.x, a.z}, {b.x, b.z}) < keep) clear = false;
                }
            }
            // Limits on the wall height down to the lowest ground, on the depth dug into the bank,
            // and on the steepness of the path: a path of 5.6 m may climb or fall at most 2.52 m.
            if (!clear || floor - lo > 6.5f || hi - floor > 3.0f || std::fabs(rise) / path > 0.45f) continue;
            // Digging into the bank weighs most and distance to the water least: a gap of 10, a
            // rise of 1 and a cut of 0.5 cost 5 + 1 + 0.75 = 6.75.
            const float cost = 0.5f * gap + std::fabs(rise) + 1.5f * (hi - floor);
            if (cost < best_cost) {
                best_cost = cost;
                // This yaw about y turns the node's local +z onto `out`, which the build counts on
                // for its lake side.
                best = Site{{c.x, floor, c.z}, std::atan2(out.x, out.z), path, rise};
            }
        }
    }
    return best;
}

// Works in the node's local frame with the floor at y = 0, and goes to world space only for ground
// heights, people and the cuts in the terrain. The lists and flags it fills are reset on the way,
// and terrain_view, walk and add_person may each be empty.
void LakeFront::build(const TerrainData& terrain, TerrainView* terrain_view, WalkSpace* walk, Rng& rng, bool kids,
                      const AddPerson& add_person, float path_len, float rise) {
    const glm::mat4 xf = global_transform();
    const float floor_y = xf[3].y;
    auto world_of = [&](glm::vec3 p) { return glm::vec3(xf * glm::vec4(p, 1.0f)); };
    // Ground height relative to the floor at a local (x, z); positive means the ground stands
    // above the paving. Only the node's height is subtracted, so the node has to be upright,
    // turned about y alone.
    auto ground = [&](glm::vec2 p) {
        const glm::vec3 w = world_of({p.x, 0.0f, p.y});
        return terrain.ground_at(w.x, w.z) - floor_y;
    };
    const float hw = W * 0.5f, hd = D * 0.5f;
    const float pl = PATH_X - PATH_W * 0.5f, pr = PATH_X + PATH_W * 0.5f;
    const float p = path_len;
    // A path of half a metre or less, such as the default 0, counts as none: no steps, no cut for
    // them and no stairs to walk on.
    const bool stairs = p > 0.5f;

    // The stone in its own materials; every painted part on one material that
    // takes each box's colour (one draw), the stove's flame on a glowing one.
    Stonework stone;
    stone.use("coping", Stonework::flat_mat("coping", {0.8f, 0.77f, 0.7f, 1.0f}, 0.85f));
    stone.use("paint", Stonework::paint_mat("lakefront_paint", 0.7f));
    stone.use("flame", Stonework::flat_mat("stall_flame", {0.25f, 0.55f, 1.0f, 1.0f}, 0.5f, 2.5f));
    struct Painted {
        Stonework& sw;
        // Keys with a colour here all become tinted boxes of the one "paint" material; other keys,
        // such as "stone" or "flame", pass through under their own name and must have a material
        // in the Stonework.
        void box(const std::string& key, const glm::vec3& size, const glm::vec3& at, float yaw = 0.0f) {
            static const std::map<std::string, glm::vec3> COLOURS = {
                {"rail", {0.06f, 0.16f, 0.1f}},     {"wood", {0.33f, 0.2f, 0.1f}},   {"iron", {0.05f, 0.05f, 0.055f}},
                {"stall", {0.06f, 0.34f, 0.36f}},   {"tin", {0.52f, 0.12f, 0.08f}},  {"steel", {0.62f, 0.63f, 0.65f}},
                {"counter", {0.42f, 0.27f, 0.14f}}, {"glass", {0.52f, 0.3f, 0.12f}}, {"jar", {0.8f, 0.66f, 0.4f}},
                {"board", {0.95f, 0.8f, 0.2f}}};
            const auto it = COLOURS.find(key);
            if (it == COLOURS.end()) {
                sw.box(key, size, at, yaw);
                return;
            }
            sw.set_tint(glm::vec4(it->second, 1.0f));
            sw.box("paint", size, at, yaw);
        }
        // A round thing of twelve sides standing on its axis, centred at `at`, its
        // axis tipped by `tilt` about z; painted into the same batch as the boxes.
        void round(const std::string& key, float r_bottom, float r_top, float h, const glm::vec3& at,
                   float tilt = 0.0f) {
            static const std::map<std::string, glm::vec3> COLOURS = {{"wood", {0.33f, 0.2f, 0.1f}},
                                                                     {"iron", {0.05f, 0.05f, 0.055f}},
                                                                     {"tin", {0.52f, 0.12f, 0.08f}},
                                                                     {"steel", {0.62f, 0.63f, 0.65f}},
                                                                     {"jar", {0.8f, 0.66f, 0.4f}}};
            // The radii change places in this call: `round` takes the bottom one first, the
            // cylinder is given the top one first.
            const std::shared_ptr<Mesh> m = Primitives::cylinder(r_top, r_bottom, h, 12);
            // Only the keys in the map above work here; any other makes at() throw.
            const glm::vec4 col(COLOURS.at(key), 1.0f);
            const std::vector<glm::vec4> cols(m->positions.size(), col);
            const glm::mat4 xf = glm::rotate(glm::translate(glm::mat4(1.0f), at), tilt, glm::vec3(0.0f, 0.0f, 1.0f));
            sw.add_triangles("paint", m->positions, m->normals, cols, m->indices, xf);
        }
        void ground_wall(const std::string& key, const std::string& cap, glm::vec2 a, glm::vec2 b, float f,
                         const Stonework::GroundFn& g, float thick, float above) {
            sw.ground_wall(key, cap, a, b, f, g, thick, above);
        }
    } sw{stone};

    // The floor and the walls down to the ground, open at the steps.
    sw.box("paving", {W, 0.36f, D}, {0.0f, -0.18f, 0.0f});
    // Corner names are front (road side, -z) or back (lake side, +z), then left or right along x.
    const glm::vec2 fl(-hw, -hd), bl(-hw, hd), br(hw, hd), fr(hw, -hd);
    sw.ground_wall("stone", "coping", fl, bl, 0.0f, ground, 0.45f, 0.0f);
    sw.ground_wall("stone", "coping", bl, br, 0.0f, ground, 0.45f, 0.0f);
    sw.ground_wall("stone", "coping", br, fr, 0.0f, ground, 0.45f, 0.0f);
    // The front wall comes in two pieces that leave out the path's width and 0.2 m on either side,
    // so the steps can meet the floor.
    sw.ground_wall("stone", "coping", fl, {pl - 0.2f, -hd}, 0.0f, ground, 0.45f, 0.0f);
    sw.ground_wall("stone", "coping", {pr + 0.2f, -hd}, fr, 0.0f, ground, 0.45f, 0.0f);

    // The steps, the last one level with the road, between stone cheeks.
    steps = 0;
    if (stairs) {
        // The count keeps each riser to about 0.16 m: a rise of 1.0 gives 6.25, so 7 steps, and
        // over a 5.6 m path each is 0.8 m deep. The same count goes to the walk space further
        // down.
        steps = step_count(rise);
        const float run = p / steps;
        // Step 0 lies next to the terrace and the last one at the road. A negative rise runs the
        // tops downward by the same formula.
        for (int k = 0; k < steps; ++k) {
            const float z = -hd - run * (k + 0.5f);
            const float top = rise * (k + 1) / steps;
            const float g0 = ground({pl, z}), g1 = ground({pr, z});
            const float gmin = std::min(g0, g1), gmax = std::max(g0, g1);
            // Each step is a solid block reaching 0.8 m below the lower of its own top and the
            // ground, so no gap shows beneath it on a slope.
            const float foot = std::min(top, gmin) - 0.8f;
            sw.box("step", {PATH_W, top - foot, run + 0.02f}, {PATH_X, (top + foot) * 0.5f, z});
            // The cheeks clear both the tread and the higher ground beside it. Snapping to 0.16 m
            // puts neighbouring cheeks on shared levels instead of many slightly different ones.
            const float ctop = snap(std::max(top, gmax + 0.1f) + 0.35f, 0.16f);
            for (float sx : {-1.0f, 1.0f}) {
                const float cx = PATH_X + sx * (PATH_W * 0.5f + 0.18f);
                sw.box("stone", {0.36f, ctop - foot, run}, {cx, (ctop + foot) * 0.5f, z});
                sw.box("coping", {0.44f, 0.07f, run + 0.04f}, {cx, ctop + 0.035f, z});
            }
        }
    }

    // The railing on the three open sides.
    const std::pair<glm::vec2, glm::vec2> runs[3] = {{fl, bl}, {bl, br}, {br, fr}};
    for (const auto& r : runs) {
        const glm::vec2 a = r.first, b = r.second;
        const float L = glm::length(b - a);
        const glm::vec2 dv = (b - a) / L;
        // A turn about y takes +x towards -z, hence the minus: the left side runs along +z and
        // gets a yaw of -PI/2.
        const float yaw = std::atan2(-dv.y, dv.x);
        // Posts stand as near to 1.8 m apart as whole bays allow: the 22 m side gets 12 bays and
        // 13 posts, a 6.4 m side 4 bays and 5 posts.
        const int n = std::max(1, static_cast<int>(std::lround(L / 1.8f)));
        for (int i = 0; i <= n; ++i) {
            const glm::vec2 q = a + (b - a) * (static_cast<float>(i) / n);
            sw.box("rail", {0.07f, RAIL_H, 0.07f}, {q.x, RAIL_H * 0.5f, q.y});
        }
        const glm::vec2 mid = (a + b) * 0.5f;
        for (float h : {RAIL_H - 0.03f, RAIL_H * 0.52f})
            sw.box("rail", {L, 0.05f, 0.05f}, {mid.x, h, mid.y}, yaw);
    }

    // Four benches facing the lake, their backs to the road.
    const float bz = -hd + 1.5f;
    benches.clear();
    // The x values keep the opening of the steps free: the path spans -2.25 to 0.05, the first
    // bench ends at -2.35 and the second begins at 0.15.
    for (float x : {-3.2f, 1.0f, 5.2f, 8.8f}) {
        sw.box("wood", {1.7f, 0.05f, 0.44f}, {x, 0.45f, bz});
        sw.box("wood", {1.7f, 0.34f, 0.05f}, {x, 0.78f, bz - 0.23f});
        for (float lx : {-0.75f, 0.75f}) {
            sw.box("iron", {0.06f, 0.45f, 0.42f}, {x + lx, 0.225f, bz});
            sw.box("iron", {0.05f, 0.55f, 0.05f}, {x + lx, 0.7f, bz - 0.23f});
        }
        // SEAT_H is the top of the seat plank, 0.45 plus half its 0.05 thickness; change them
        // together or sitters will float or sink.
        benches.push_back({x, SEAT_H, bz});
    }

    // The tea stall, serving over its counter on the +x side.
    const float sx = STALL_X, sz = -0.3f;
    solids.clear();
    // While this pointer is set, the boxes of the stall's shell are also recorded in `solids`. It
    // is cleared before the small things on the counter, which the camera need not avoid.
    stone.solids = &solids;
    sw.box("stall", {0.08f, 2.2f, 2.4f}, {sx - 1.2f, 1.1f, sz});
    sw.box("stall", {2.4f, 2.2f, 0.08f}, {sx, 1.1f, sz - 1.2f});
    sw.box("stall", {2.4f, 1.0f, 0.08f}, {sx, 0.5f, sz + 1.2f});
    sw.box("stall", {0.08f, 0.92f, 2.4f}, {sx + 1.2f, 0.46f, sz});
    sw.box("counter", {0.62f, 0.07f, 2.56f}, {sx + 1.28f, 0.955f, sz});
    for (float e : {-1.2f, 1.2f})
        sw.box("stall", {0.09f, 2.3f, 0.09f}, {sx + 1.2f, 1.15f, sz + e});
    sw.box("tin", {3.3f, 0.06f, 3.0f}, {sx + 0.25f, 2.34f, sz});
    sw.box("tin", {3.3f, 0.22f, 0.05f}, {sx + 0.25f, 2.22f, sz + 1.5f});
    sw.box("tin", {0.05f, 0.22f, 3.0f}, {sx + 1.9f, 2.22f, sz});
    stone.solids = nullptr;
    sw.box("counter", {0.5f, 0.06f, 2.2f}, {sx - 0.9f, 1.25f, sz});
    sw.box("iron", {0.34f, 0.12f, 0.34f}, {sx + 1.22f, 1.05f, sz - 0.75f});
    sw.box("flame", {0.16f, 0.02f, 0.16f}, {sx + 1.22f, 1.12f, sz - 0.75f});
    sw.box("steel", {0.5f, 0.02f, 0.34f}, {sx + 1.3f, 1.0f, sz + 0.25f});
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            sw.box("glass", {0.055f, 0.085f, 0.055f}, {sx + 1.14f + 0.14f * i, 1.05f, sz + 0.17f + 0.15f * j});
    // The kettle on the stove with its spout and knob, two lidded jars and the
    // customers' stools: round, in the painted batch like the rest of the stall.
    const glm::vec3 kettle(sx + 1.22f, 1.24f, sz - 0.75f);
    sw.round("steel", 0.13f, 0.1f, 0.2f, kettle);
    // The negative tilt about z leans the spout's top towards +x, the customers' side.
    sw.round("steel", 0.022f, 0.012f, 0.2f, kettle + glm::vec3(0.17f, 0.02f, 0.0f), -0.9f);
    sw.round("iron", 0.03f, 0.03f, 0.03f, kettle + glm::vec3(0.0f, 0.115f, 0.0f));
    for (float jz : {0.75f, 0.98f}) {
        sw.round("jar", 0.085f, 0.085f, 0.24f, {sx + 1.26f, 1.11f, sz + jz});
        sw.round("tin", 0.09f, 0.09f, 0.03f, {sx + 1.26f, 1.245f, sz + jz});
    }
    for (const glm::vec2 s : {glm::vec2(2.6f, -0.9f), glm::vec2(3.1f, 0.7f), glm::vec2(2.3f, 1.5f)})
        sw.round("wood", 0.17f, 0.15f, 0.46f, {sx + s.x, 0.23f, sz + s.y});
    sw.box("board", {0.05f, 0.46f, 2.5f}, {sx + 1.93f, 2.62f, sz});
    stone.commit(this, VISIBLE_TO);
    // The board's painting, read from along the terrace: the name, and what is served.
    auto* name = add<SignText>("ChaiName");
    // The board's face is at sx + 1.955, so the lettering hangs 5 mm in front of it and does not
    // fight with it for depth. The quarter turn about y points the text along +x.
    name->set_position({sx + 1.96f, 2.66f, sz});
    name->set_rotation_euler({0.0f, PI * 0.5f, 0.0f});
    name->setup_plain("CHAI POINT", 96.0f, 0.0036f, {0.45f, 0.06f, 0.04f}, 140.0f);
    auto* menu = add<SignText>("ChaiMenu");
    menu->set_position({sx + 1.96f, 2.47f, sz});
    menu->set_rotation_euler({0.0f, PI * 0.5f, 0.0f});
    menu->setup_plain("Tea  •  Bun maska  •  Pakora", 40.0f, 0.0036f, {0.12f, 0.1f, 0.06f}, 140.0f);

    // Cut the drawn ground where it would show through the floor and the steps.
    hole_cut = false;
    if (terrain_view) {
        // The node's x axis on the ground plane gives the direction of the cuts; a degenerate
        // transform falls back to world x.
        glm::vec2 ax(xf[0].x, xf[0].z);
        ax = glm::length(ax) > 1e-5f ? glm::normalize(ax) : glm::vec2(1.0f, 0.0f);
        bool under = false;
        for (int i = 0; i < 9 && !under; ++i)
            for (int j = 0; j < 4; ++j)
                if (ground({-hw + W * i / 8.0f, -hd + D * j / 3.0f}) > -0.05f) {
                    under = true;
                    break;
                }
        // The cut is slightly smaller than the paving, so its rim stays hidden under the floor.
        // hole_cut tells about this cut alone, not about the one for the steps.
        if (under) hole_cut = terrain_view->add_hole({xf[3].x, xf[3].z}, ax, {hw - 0.1f, hd - 0.05f});
        if (stairs) {
            const glm::vec3 c = world_of({PATH_X, 0.0f, -hd - p * 0.5f});
            // The half width of 1.4 m ends beneath the cheeks, which cover 1.15 to 1.51 m from the
            // path's middle.
            terrain_view->add_hole({c.x, c.z}, ax, {PATH_W * 0.5f + 0.25f, std::max(p * 0.5f - 0.3f, 0.05f)});
        }
    }

    // The crowd, drawn in a fixed order from the generator.
    const float y0 = std::atan2(xf[2].x, xf[2].z);
    // Each call advances the shared generator, so adding, removing or reordering a draw changes
    // everybody placed after it.
    auto r = [&](float a, float b) { return static_cast<float>(rng.randf_range(a, b)); };
    crowd.clear();
    // Takes a local floor position and a turn relative to the terrace. At turn 0 a person faces
    // the road, at PI the lake.
    auto person = [&](const std::string& kind, const std::string& clip, glm::vec2 at, float turn,
                      float seat_h = 0.46f) {
        Person q;
        q.kind = kind;
        q.clip = clip;
        q.at = world_of({at.x, 0.0f, at.y});
        q.yaw = y0 + turn;
        q.seat_h = seat_h;
        crowd.push_back(q);
    };
    person("vendor", "", {sx + 0.55f, sz - 0.2f}, -PI * 0.5f);
    person("chai", "", {sx + 2.2f, sz - 0.2f}, PI * 0.5f);
    person("chai", "", {sx + 3.3f, sz - 0.5f}, PI * 0.75f);
    std::vector<glm::vec3> seats;
    bool sat = false;
    for (size_t b = 0; b < benches.size(); ++b)
        for (int s = 0; s < 2; ++s) {
            const glm::vec3 seat(benches[b].x + (s == 0 ? -0.45f : 0.45f), SEAT_H, bz + 0.03f);
            const bool last = b + 1 == benches.size() && s == 1;
            // The draw stands first in the condition so that it is made for each of the eight
            // seats. If nobody has sat down by the last seat, that one is taken regardless, so the
            // benches are not left empty.
            if (r(0.0f, 1.0f) < 0.5f || (last && !sat)) {
                person("bench", "", {seat.x, seat.z}, PI, SEAT_H);
                sat = true;
            } else {
                seats.push_back(seat);
            }
        }
    static const char* ACTS[10] = {"rail", "selfie", "phone", "text", "chai", "wave", "clap", "idle", "photo", "pray"};
    // Eleven tries: the first seven spread along the railing, the other four loose on the floor.
    for (int k = 0; k < 11; ++k) {
        const bool at_rail = k < 7;
        float x, z;
        if (at_rail) {
            // Each rail place has its own slot of 13.1 / 7 = 1.87 m and uses only the first 70% of
            // it, so neighbours keep at least 0.56 m between them.
            x = -3.5f + 13.1f * (k + 0.7f * r(0.0f, 1.0f)) / 7.0f;
            z = hd - r(0.42f, 0.55f);
        } else {
            x = r(-2.0f, 9.5f);
            z = r(-0.6f, 1.3f);
        }
        // About a quarter of the tries stay empty. The position was drawn before this, so its
        // draws are spent either way.
        if (r(0.0f, 1.0f) < 0.28f) continue;
        // The min guards the index in case the draw returns exactly 10.
        const std::string act = ACTS[std::min(9, static_cast<int>(r(0.0f, 10.0f)))];
        const float face = at_rail ? PI + r(-0.35f, 0.35f) : r(-PI, PI);
        // Leaning needs a railing, so away from it this act becomes plain idling.
        if (act == "rail") {
            if (at_rail)
                person("rail", "", {x, hd - 0.42f}, PI);
            else
                person("clip", "idle", {x, z}, face);
        } else if (act == "selfie") {
            // Turned towards the road, so that the lake is behind them in the picture.
            person("selfie", "", {x, z}, r(-0.4f, 0.4f));
        } else if (act == "photo") {
            person("photographer", "", {x, z}, PI + r(-0.3f, 0.3f));
        } else if (act == "chai") {
            person("chai", "", {x, z}, face);
        } else {
            person("clip", act, {x, z}, face);
        }
    }
    const int strollers = r(0.0f, 1.0f) < 0.5f ? 2 : 3;
    for (int k = 0; k < strollers; ++k) {
        const float ax = r(-4.0f, 0.0f), bx = r(6.0f, 10.0f), z = r(-1.6f, 1.9f), dz = r(-0.5f, 0.5f);
        Person q;
        q.kind = "stroll";
        // Loop points are world positions, so walkers need no further transform.
        q.loop = {world_of({ax, 0.0f, z}), world_of({bx, 0.0f, z + dz})};
        q.at = q.loop[0];
        q.speed = r(0.95f, 1.35f);
        q.start = r(0.0f, 1.0f);
        crowd.push_back(q);
    }
    // The children come last, so leaving them out does not alter the adults drawn above.
    if (kids) {
        const float cx = r(2.5f, 6.0f);
        std::vector<glm::vec3> ring;
        // Ten points on an ellipse of 2.6 by 1.25 m, reaching z from about -0.94 to 1.44, between
        // the benches and the railing.
        for (int k = 0; k < 10; ++k) {
            const float a = 2.0f * PI * k / 10.0f;
            ring.push_back(world_of({cx + 2.6f * std::cos(a), 0.0f, 0.25f + 1.25f * std::sin(a)}));
        }
        const float f = r(0.0f, 1.0f);
        // The second child starts 0.3 to 0.45 of a lap from the first; taking the fraction wraps
        // it, so 0.8 + 0.4 becomes 0.2.
        const float f2 = f + r(0.3f, 0.45f);
        for (float st : {f, f2 - std::floor(f2)}) {
            Person q;
            q.kind = "kid_run";
            q.loop = ring;
            q.at = ring[0];
            q.speed = 3.1f;
            q.start = st;
            crowd.push_back(q);
        }
        const std::string cheer = r(0.0f, 1.0f) < 0.5f ? "cheer" : "clap";
        person("kid_clip", cheer, {cx + r(-1.0f, 1.0f), -1.9f}, PI);
    }
    if (add_person)
        for (const Person& q : crowd)
            add_person(q);

    free_seats = seats;
    if (walk) {
        walk->add_floor(xf, {-hw, -hd, W, D}, 0.0f);
        // Railings on the three open sides. The road side is only the terrace's
        // edge, a kerb where the bank beside the steps stands near the floor:
        // the walk space's rule for drops decides there whether a walker steps
        // up or down it, as anyone would, instead of an unseen wall.
        walk->add_wall_rect(xf, {-hw, -hd, W, D}, {{0, -hw, hw}});
        if (stairs) {
            // The stairs get both end heights, `rise` at the road and 0 at the terrace, and the
            // side walls keep walkers between the cheeks.
            walk->add_stairs(xf, {pl, -hd - p, PATH_W, p}, rise, 0.0f, steps);
            walk->add_wall(xf, {pl, -hd}, {pl, -hd - p});
            walk->add_wall(xf, {pr, -hd}, {pr, -hd - p});
        }
        walk->add_wall_rect(xf, {sx - 1.2f, sz - 1.2f, 2.75f, 2.4f});
        // Only the seats nobody of the crowd sits on.
        for (const glm::vec3& s : seats)
            walk->add_seat(xf, s, PI);
        // The post sits at the backrest, behind the seat, so the bench blocks from the road side
        // while its front stays open.
        for (const glm::vec3& b : benches)
            walk->add_post(xf, {b.x, bz - 0.25f}, 0.2f);
    }
}

} // namespace hv
