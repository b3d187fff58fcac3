/*
 * Picks a spot beside the road for a stone viewing platform, then fills that spot with masonry,
 * railing, furniture, collision shapes and people. The site search is static and works in world
 * space from the terrain and the road polylines. The building step works in the deck's own frame
 * and reads the node's global transform once at its start, so the node must already stand at the
 * chosen position and yaw. The people's layout feeds both the list of free seats and the visitor
 * callback, so the two have to use the same index.
 */
#include "game/places/ViewDeck.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "game/places/PropBatch.h"
#include "game/terrain/Stonework.h"
#include "game/terrain/TerrainData.h"
#include "game/terrain/TerrainView.h"
#include "game/terrain/WalkSpace.h"

namespace hv {

namespace {

constexpr float PI = 3.14159265358979f;

// Rounds to the nearest quarter, halves going up: 0.37 gives 0.25, 0.38 gives 0.5.
float snap_quarter(float v) { return std::floor(v / 0.25f + 0.5f) * 0.25f; }

// Only the start of a segment is measured against the 300 unit radius, so the points must lie
// close together compared with that radius. The last point starts no segment, and a list of fewer
// than two points adds nothing.
void segments_near(const std::vector<glm::vec3>& pts, glm::vec2 p, std::vector<std::pair<glm::vec2, glm::vec2>>& out) {
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const glm::vec2 a(pts[i].x, pts[i].z);
        if (glm::length(a - p) <= 300.0f) out.push_back({a, glm::vec2(pts[i + 1].x, pts[i + 1].z)});
    }
}

} // namespace

std::optional<ViewDeck::Site> ViewDeck::site(const TerrainData& terrain, const glm::vec3& pos, const glm::vec3& look,
                                             const std::vector<glm::vec3>& road_points,
                                             const std::vector<glm::vec3>& mall_points) {
    const auto near = terrain.nearest_road(pos.x, pos.z);
    if (!near) return std::nullopt;
    const glm::vec3 r(near->pos.x, 0.0f, near->pos.z);
    glm::vec3 d(near->dir.x, 0.0f, near->dir.z);
    // A road direction without a horizontal part gives no frame to build on, and normalizing it
    // would divide by zero.
    if (glm::length(d) < 1e-4f) return std::nullopt;
    d = glm::normalize(d);
    const glm::vec3 right(-d.z, 0.0f, d.x);
    const glm::vec3 v(look.x - pos.x, 0.0f, look.z - pos.z);
    // The sign of the dot product tells on which side of the road the looked-at point lies. A view
    // straight along the road gives 0 and counts as the right side.
    const float first = glm::dot(right, v) >= 0.0f ? 1.0f : -1.0f;

    std::vector<std::pair<glm::vec2, glm::vec2>> segs;
    segments_near(road_points, {pos.x, pos.z}, segs);
    segments_near(mall_points, {pos.x, pos.z}, segs);
    // Distance from the road point to the deck's open edge. The middle of the deck lies D / 2 =
    // 2.8 further out.
    const float inner = terrain.road_cut - 0.5f;

    for (float s : {first, -first}) {
        const glm::vec3 out = right * s;
        const glm::vec3 c = r + out * (inner + D * 0.5f);
        // The floor takes its height one unit nearer the road than the deck's edge, so it comes
        // out level with the road and not with the slope beside it.
        const glm::vec3 lip = r + out * (inner - 1.0f);
        const float floor = terrain.height_at(lip.x, lip.z) + 0.04f;
        float lo = 1e9f, hi = -1e9f;
        bool clear = true;
        // Samples a grid of 5 by 4 points: -6 to 6 along the road in steps of 3, and -2.8, -0.93,
        // 0.93 and 2.8 across. The first two rows are skipped by the road test below, since they
        // lie next to the deck's own road, which would reject them.
        for (int i = 0; i < 5 && clear; ++i) {
            const float along = -6.0f + 3.0f * static_cast<float>(i);
            for (int j = 0; j < 4; ++j) {
                const float across = -D * 0.5f + D * static_cast<float>(j) / 3.0f;
                const glm::vec3 q = c + d * along + out * across;
                const float g = terrain.ground_at(q.x, q.z);
                lo = std::min(lo, g);
                hi = std::max(hi, g);
                if (across <= 0.0f) continue;
                // The outer half must not hang over another loop of a road.
                for (const auto& sg : segs)
                    if (WalkSpace::_seg_dist({q.x, q.z}, sg.first, sg.second) < terrain.road_cut + 1.0f) {
                        clear = false;
                        break;
                    }
                if (!clear) break;
            }
        }
        // With the floor at 100, ground from 93 to 102 is accepted (drop 7, rise 2), while ground
        // down to 92 is refused because the drop of 8 exceeds 7.5. A refused side lets the loop
        // try the other one.
        if (!clear || floor - lo > 7.5f || hi - floor > 4.0f) continue;
        Site st;
        st.pos = {c.x, floor, c.z};
        // A turn of this yaw about the vertical carries the deck's +z onto out: for out = (1, 0,
        // 0) it is a quarter turn.
        st.yaw = std::atan2(out.x, out.z);
        st.drop = floor - lo;
        st.rise = hi - floor;
        return st;
    }
    return std::nullopt;
}

// The bench entries must stay within 0.3 of a seat offered in build, at x = ±3.1 ± 0.45, or the
// seat under a sitting visitor would be offered to the player as well.
const std::vector<ViewDeck::Visitor>& ViewDeck::layout(int index) {
    static const std::vector<Visitor> layouts[3] = {
        {{"selfie", {-0.6f, 1.5f}, 0.0f},
         {"photographer", {2.4f, -0.3f}, 0.885f * PI},
         {"subject", {1.6f, 1.85f}, -0.115f * PI},
         {"bench", {-3.55f, -1.52f}, PI}},
        {{"rail", {-4.2f, 2.38f}, PI}, {"selfie", {1.2f, 1.6f}, 0.15f}, {"bench", {3.55f, -1.52f}, PI}},
        {{"photographer", {-2.2f, -0.2f}, 1.105f * PI},
         {"subject", {-1.5f, 1.85f}, 0.105f * PI},
         {"rail", {2.6f, 2.38f}, PI},
         {"bench", {2.65f, -1.52f}, PI}},
    };
    // The double modulo keeps negative indices in range: -1 % 3 is -1, plus 3 gives 2.
    return layouts[((index % 3) + 3) % 3];
}

void ViewDeck::build(const TerrainData& terrain, TerrainView* terrain_view, WalkSpace* walk, PropBatch* bench_batch,
                     PropBatch* scope_batch, int seed, const AddVisitor& add_visitor) {
    const glm::mat4 xf = global_transform();
    const float floor_y = xf[3].y;
    auto world_of = [&](glm::vec3 p) { return glm::vec3(xf * glm::vec4(p, 1.0f)); };
    // Ground height relative to the floor at a deck point, whose y component holds the deck's z.
    // Positive means the ground rises above the floor.
    auto ground = [&](glm::vec2 p) {
        const glm::vec3 w = world_of({p.x, 0.0f, p.y});
        return terrain.ground_at(w.x, w.z) - floor_y;
    };
    const float hw = W * 0.5f, hd = D * 0.5f;

    Stonework sw;
    sw.use("rail_green", Stonework::flat_mat("rail_green", {0.06f, 0.16f, 0.1f, 1.0f}, 0.55f, 0.0f, 0.3f));
    // The floor slab, its top on the floor.
    sw.box("paving", {W, 0.36f, D}, {0.0f, -0.18f, 0.0f});
    // Walls down to the ground on the three outer sides, capped in the same stone
    // (one draw for walls and coping).
    const glm::vec2 fl(-hw, -hd), bl(-hw, hd), br(hw, hd), fr(hw, -hd);
    sw.ground_wall("stone", "stone", fl, bl, 0.0f, ground, 0.45f, 0.0f);
    sw.ground_wall("stone", "stone", bl, br, 0.0f, ground, 0.45f, 0.0f);
    sw.ground_wall("stone", "stone", br, fr, 0.0f, ground, 0.45f, 0.0f);
    // The railing in three runs; the end runs stop short of the road-side edge.
    const std::pair<glm::vec2, glm::vec2> runs[3] = {
        {{-hw, -hd + 0.3f}, bl}, {bl, br}, {br, {hw, -hd + 0.3f}}};
    for (const auto& run : runs) {
        const glm::vec2 a = run.first, b = run.second;
        const float L = glm::length(b - a);
        const glm::vec2 dv = (b - a) / L;
        // dv.y holds a z component. It is negated because a positive turn about the vertical
        // swings +x toward -z.
        const float yaw = std::atan2(-dv.y, dv.x);
        // Posts stand about 1.7 apart, with both ends included. The 12 unit run gets 7 gaps and 8
        // posts, a 5.3 unit end run 3 gaps and 4 posts.
        const int n = std::max(1, static_cast<int>(std::lround(L / 1.7f)));
        for (int i = 0; i <= n; ++i) {
            const glm::vec2 p = a + (b - a) * (static_cast<float>(i) / n);
            const float g = ground(p);
            // Where the ground reaches nearly to the floor or above it, the post is lifted in
            // quarter steps: ground at 0.4 gives 0.55, snapped to 0.5. Lower ground leaves the
            // post on the floor.
            const float base = g > -0.15f ? snap_quarter(g + 0.15f) : 0.0f;
            sw.box("rail_green", {0.07f, RAIL_H, 0.07f}, {p.x, base + RAIL_H * 0.5f, p.y});
        }
        const glm::vec2 mid = (a + b) * 0.5f;
        for (float h : {RAIL_H - 0.03f, RAIL_H * 0.52f})
            sw.box("rail_green", {L, 0.05f, 0.05f}, {mid.x, h, mid.y}, yaw);
    }
    sw.commit(this, VISIBLE_TO);

    // Benches at both ends facing the view, and the telescope by the far edge.
    benches.clear();
    for (float x : {-3.1f, 3.1f}) {
        benches.push_back({x, SEAT_H, -1.55f});
        if (bench_batch) bench_batch->add(glm::translate(glm::mat4(1.0f), {x, 0.0f, -1.55f}));
    }
    if (scope_batch) scope_batch->add(glm::translate(glm::mat4(1.0f), {4.6f, 0.0f, 2.25f}));

    // Cut the drawn ground where it would show through the floor.
    hole_cut = false;
    // One sample less than 0.05 below the floor is enough to ask for the hole. hole_cut also stays
    // false when no hole was needed, so false alone does not mean that cutting failed.
    if (terrain_view) {
        bool under = false;
        for (int i = 0; i < 7 && !under; ++i)
            for (int j = 0; j < 4; ++j)
                if (ground({-hw + 2.0f * i, -hd + D * j / 3.0f}) > -0.05f) {
                    under = true;
                    break;
                }
        if (under) {
            glm::vec2 ax(xf[0].x, xf[0].z);
            ax = glm::length(ax) > 1e-5f ? glm::normalize(ax) : glm::vec2(1.0f, 0.0f);
            // The extents stay just under the deck's half sizes of 6 and 2.8.
            hole_cut = terrain_view->add_hole({xf[3].x, xf[3].z}, ax, {5.9f, 2.75f});
        }
    }

    if (walk) {
        walk->add_floor(xf, {-hw, -hd, W, D}, 0.0f);
        for (const auto& run : runs)
            walk->add_wall(xf, run.first, run.second);
        walk->add_post(xf, {4.6f, 2.25f}, 0.2f);
        // A seat a sightseer already sits on is not offered to the player.
        const std::vector<Visitor>& people = layout(((seed % 3) + 3) % 3);
        // The kind is turned into a string so that its text is compared and not its pointer.
        // Neighbouring seats lie 0.9 apart, so the 0.3 radius matches one seat at most.
        auto taken = [&](glm::vec2 at) {
            for (const Visitor& v : people)
                if (std::string(v.kind) == "bench" && glm::length(v.at - at) < 0.3f) return true;
            return false;
        };
        for (float x : {-3.1f, 3.1f}) {
            for (float dx : {-0.45f, 0.45f})
                if (!taken({x + dx, -1.52f})) walk->add_seat(xf, {x + dx, SEAT_H, -1.52f}, PI);
            walk->add_post(xf, {x, -1.8f}, 0.2f);
        }
    }

    layout_index = ((seed % 3) + 3) % 3;
    if (add_visitor) {
        // The deck's heading in the world, added to each visitor's yaw because the layout's angles
        // are relative to the deck.
        const float yaw0 = std::atan2(xf[2].x, xf[2].z);
        for (const Visitor& v : layout(layout_index))
            add_visitor(v.kind, world_of({v.at.x, 0.0f, v.at.y}), yaw0 + v.yaw, SEAT_H);
    }
}

} // namespace hv
