// The viewpoints along the roads with their rings and name signs, the temple's
// hill, the view decks beside the viewpoints, the houses and roadside shops,
// the town's standing figures and Mall Road's walkers, and how a walker is
// kept out of solid circles.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Model.h"
#include "game/places/Hamlets.h"
#include "game/places/Houses.h"
#include "game/places/NameBoard.h"
#include "game/places/PropBatch.h"
#include "game/people/Townsfolk.h"
#include "game/places/ViewDeck.h"
#include "game/terrain/Stonework.h"
#include "game/terrain/TerrainView.h"
#include "game/people/Tourists.h"
#include "game/world/World.h"

namespace hv {

namespace {

constexpr float PI = 3.14159265358979f;

// Drops the height: world x stays x and world z becomes the vector's y. lake_center uses the same
// layout, so its .y is a world z.
glm::vec2 flat(const glm::vec3& p) { return {p.x, p.z}; }

// A flat glowing band round a viewpoint's spot: 28 segments, 2.3 m out, 0.07 m thick.
std::shared_ptr<Mesh> ring_mesh() {
    auto m = std::make_shared<Mesh>();
    m->name = "ViewpointRing";
    const int seg = 28;
    const float ro = 2.3f, ri = 2.0f, h = 0.07f;
    // The last segment ends at a full turn, 2π, so it meets the first and the band closes without
    // a special case.
    for (int i = 0; i < seg; ++i) {
        const float a0 = 2.0f * PI * i / seg, a1 = 2.0f * PI * (i + 1) / seg;
        const glm::vec3 o0(std::cos(a0) * ro, h, std::sin(a0) * ro), o1(std::cos(a1) * ro, h, std::sin(a1) * ro);
        const glm::vec3 i0(std::cos(a0) * ri, h, std::sin(a0) * ri), i1(std::cos(a1) * ri, h, std::sin(a1) * ri);
        // Four vertices of its own per quad, not shared with neighbours, let the top and the outer
        // wall carry different normals along their common edge. base has to be read before the
        // pushes, since the indices count from the quad's first vertex.
        auto quad = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n) {
            const uint32_t base = static_cast<uint32_t>(m->positions.size());
            for (const glm::vec3& p : {a, b, c, d}) {
                m->positions.push_back(p);
                m->normals.push_back(n);
            }
            for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u})
                m->indices.push_back(base + k);
        };
        quad(i0, i1, o1, o0, {0, 1, 0});
        // The mean of the two edge directions points out through the middle of the segment, so the
        // wall is lit as a flat facet.
        const glm::vec3 out((std::cos(a0) + std::cos(a1)) * 0.5f, 0.0f, (std::sin(a0) + std::sin(a1)) * 0.5f);
        // The outer wall drops from the band's height h to the mesh's own zero level. The inner
        // edge has no wall.
        quad(o0, o1, o1 - glm::vec3(0, h, 0), o0 - glm::vec3(0, h, 0), out);
    }
    // Wound either way round depending on the angle's sense: seen from both sides.
    auto mat = Material::standard({0.08f, 0.35f, 0.32f, 1.0f});
    mat->name = "viewpoint_ring";
    mat->emission = {0.2f, 0.9f, 0.8f};
    mat->emission_strength = 0.25f;
    mat->double_sided = true;
    mat->cast_shadow = false;
    m->material = mat;
    m->finalize();
    return m;
}

} // namespace

// --- viewpoints -------------------------------------------------------------

void World::_build_viewpoints() {
    // Starts from an empty list. With fewer than 10 road points it stays empty, and then
    // _place_temple returns early and the deck methods find nothing to loop over.
    viewpoints.clear();
    const size_t n = road_points.size();
    if (n < 10) return;
    const glm::vec3 lake(lake_center.x, lake_water_y, lake_center.y);
    const bool has_mall = mall_points.size() > 2;

    // The search for the highest point covers 40 to 82 percent of the road; with 100 points that
    // is indices 40 to 81. The midpoint is the first candidate and is kept unless a point is
    // strictly higher.
    size_t hi = n / 2;
    for (size_t i = static_cast<size_t>(0.4 * n); i < static_cast<size_t>(0.82 * n); ++i)
        if (road_points[i].y > road_points[hi].y) hi = i;

    // Takes the point nearest the lake's centre in plan, among road points above 1935 m. If none
    // is that high, the road's last point stands in. The negated test also skips a height that is
    // NaN.
    size_t lv = n - 1;
    float best = 1e30f;
    for (size_t i = 0; i < n; ++i) {
        if (!(road_points[i].y > 1935.0f)) continue;
        const float d = glm::length(flat(road_points[i]) - lake_center);
        if (d < best) {
            best = d;
            lv = i;
        }
    }

    // The highest sample of the height grid, rows then columns, first of equals.
    peak_pos = glm::vec3(0.0f);
    // A grid of the wrong size is not read at all, and peak_pos then stays at the origin. The grid
    // is stored row by row: a column steps along x and a row along z.
    if (terrain.heights.size() == static_cast<size_t>(TerrainData::GRID) * TerrainData::GRID) {
        float top = -1e30f;
        for (int r = 0; r < TerrainData::GRID; ++r)
            for (int c = 0; c < TerrainData::GRID; ++c) {
                const float h = terrain.heights[static_cast<size_t>(r) * TerrainData::GRID + c];
                if (h > top) {
                    top = h;
                    peak_pos = {c * TerrainData::CELL_X, h, r * TerrainData::CELL_Z};
                }
            }
    }
    // Same search as for the first viewpoint, but over 70 to 97 percent of the road and starting
    // from the 85 percent point.
    size_t sv = static_cast<size_t>(0.85 * n);
    for (size_t i = static_cast<size_t>(0.7 * n); i < static_cast<size_t>(0.97 * n); ++i)
        if (road_points[i].y > road_points[sv].y) sv = i;

    // The anchor defaults to 7 m above the ground at the spot, whatever height pos itself has. Two
    // of the viewpoints get another anchor further down.
    auto add_vp = [&](const char* name, const glm::vec3& pos, const glm::vec3& look) {
        Viewpoint vp;
        vp.name = name;
        vp.pos = pos;
        vp.look_at = look;
        vp.anchor = {pos.x, terrain.height_at(pos.x, pos.z) + 7.0f, pos.z};
        viewpoints.push_back(vp);
    };
    // The order of these calls matters: the code below picks Lake View as index 1 and Snow View as
    // index 3, and _place_temple also reads index 3. A new viewpoint belongs after these four.
    add_vp("High Ridge", road_points[hi], lake);
    add_vp("Lake View", road_points[lv], lake);
    add_vp("Mall Road", has_mall ? mall_points[mall_points.size() / 2] : road_points.back(), lake);
    add_vp("Snow View", road_points[sv], peak_pos);
    if (has_mall) {
        const glm::vec3& a = mall_points.front();
        const glm::vec3& b = mall_points.back();
        const glm::vec2 last = flat(road_points.back());
        // Picks the end of the mall that lies farther in plan from the road's last point; on a tie
        // the front end wins.
        const glm::vec3 end = glm::length(flat(b) - last) > glm::length(flat(a) - last) ? b : a;
        // Without a town entry in world_info the view goes 1200 m toward -z from the lake's
        // centre, 40 m above the water.
        glm::vec3 look(lake_center.x, lake_water_y + 40.0f, lake_center.y - 1200.0f);
        if (world_info.contains("nainital_town")) {
            const json& t = Json::object(world_info, "nainital_town");
            look = {static_cast<float>(Json::finite(t, "x", 0.0)), lake_water_y + 60.0f,
                    static_cast<float>(Json::finite(t, "z", 0.0))};
        }
        add_vp("Lake End", end, look);
    }
    // Lake View's camera hangs out over the water, Snow View's toward the peak.
    {
        Viewpoint& v = viewpoints[1];
        // Moves the anchor 35 percent of the way to the lake's centre: from a spot 1000 m away it
        // hangs 350 m out, 26 m above the height found there.
        const glm::vec2 q = glm::mix(flat(v.pos), lake_center, 0.35f);
        v.anchor = {q.x, terrain.height_at(q.x, q.y) + 26.0f, q.y};
        Viewpoint& s = viewpoints[3];
        // Only 5 percent of the way here, so a peak 2000 m off moves the anchor 100 m. This needs
        // peak_pos, which is why the grid is searched first.
        const glm::vec2 p = glm::mix(flat(s.pos), flat(peak_pos), 0.05f);
        s.anchor = {p.x, terrain.height_at(p.x, p.y) + 40.0f, p.y};
    }

    // Must exist before the loop below, because _make_sign looks this node up by name to hang the
    // signs under it.
    auto* root = add<Node3D>("Viewpoints");
    // Each ring its own object, drawn only near its viewpoint (they are kilometres apart).
    const std::shared_ptr<Mesh> ring = ring_mesh();
    for (size_t i = 0; i < viewpoints.size(); ++i) {
        Viewpoint& vp = viewpoints[i];
        auto* r = static_cast<MeshInstance*>(root->add_child(std::make_unique<MeshInstance>("Ring", ring)));
        // The 0.12 m lift comes on top of the band's own 0.07 m, so its top face sits 0.19 m above
        // the ground at the centre.
        r->set_position({vp.pos.x, terrain.height_at(vp.pos.x, vp.pos.z) + 0.12f, vp.pos.z});
        r->set_cast_shadow(false);
        r->set_visibility_range(0.0f, 600.0f);
        const glm::vec3 sp = vp.pos + glm::vec3(5.5f, 0.0f, 3.5f);
        const glm::vec2 to = flat(vp.look_at) - flat(sp);
        // Yaw turns the sign's +z face away from what is looked at, so someone facing the view
        // reads it. With the view straight toward -z, to is (0, -1) and the yaw comes out as 0,
        // leaving the face on +z.
        _make_sign(vp.name, sp, std::atan2(-to.x, -to.y));
        // _place_viewdecks copies this distance into the deck's site, so it has to be set before
        // that runs.
        vp.road_dist = _road_dist_of(vp.pos);
    }
}

Node3D* World::_make_sign(const std::string& text, const glm::vec3& pos, float yaw) {
    // Falls back to the world itself when there is no Viewpoints node, so a sign can be made on
    // its own.
    Node3D* parent = find<Node3D>("Viewpoints", false);
    auto* root = (parent ? parent : this)->add<Node3D>("Sign_" + text);
    // The height in pos is ignored; the sign takes the terrain's height and stands 5 cm into it.
    root->set_position({pos.x, terrain.height_at(pos.x, pos.z) - 0.05f, pos.z});
    root->set_rotation_euler({0.0f, yaw, 0.0f});
    Stonework sw;
    sw.use("sign_wood", Stonework::flat_mat("sign_wood", {0.35f, 0.24f, 0.14f, 1.0f}, 1.0f));
    for (float x : {-0.7f, 0.7f})
        sw.box("sign_wood", {0.1f, 1.7f, 0.1f}, {x, 0.85f, -0.04f});
    sw.commit(root, 600.0f);
    // The board carries the name, as written in every language, on its +z face.
    NameBoard::make(root, text, glm::translate(glm::mat4(1.0f), {0.0f, 1.5f, 0.02f}), 1.9f, 0.85f);
    return root;
}

// --- the temple's hill and the deck sites -------------------------------------

void World::_place_temple() {
    // The origin stands for "no temple". _place_viewdecks and _build_houses compare against it, so
    // every early return here must leave it at zero.
    temple_pos = glm::vec3(0.0f);
    temple_yaw = 0.0f;
    const int n = static_cast<int>(road_points.size());
    if (viewpoints.size() < 4 || n < 10) return;
    // Index 3 is Snow View; the search runs along the road on both sides of it.
    const glm::vec3 V = viewpoints[3].pos;
    const int bi = _nearest_idx(road_points, V);
    std::vector<std::pair<glm::vec2, glm::vec2>> segs;
    // Gathers the road and mall segments that start within 1800 m of the viewpoint, so the
    // clearance test in the inner loop need not go through both whole lines.
    for (const auto* pts : {&road_points, &mall_points})
        for (size_t q = 0; q + 1 < pts->size(); ++q)
            if (glm::length(flat((*pts)[q]) - flat(V)) <= 1800.0f)
                segs.push_back({flat((*pts)[q]), flat((*pts)[q + 1])});
    float best = 1e30f, best_lo = 0.0f, best_hi = 0.0f;
    glm::vec3 best_c(0.0f), best_back(0.0f);
    bool found = false;
    // Tries up to 60 road points either way, on both sides of the road and at three distances, and
    // keeps the cheapest spot. The points closest to the viewpoint are left out.
    for (int k = -60; k <= 60; ++k) {
        if (std::abs(k) < 3) continue;
        const int i = bi + k;
        // The directions below read from i - 2 to i + 3, so this bound keeps both ends inside the
        // road's points.
        if (i < 3 || i > n - 4) continue;
        glm::vec3 dir = road_points[size_t(i + 2)] - road_points[size_t(i - 2)];
        dir.y = 0.0f;
        if (glm::length(dir) < 1.0f) continue;
        dir = glm::normalize(dir);
        glm::vec3 nxt = road_points[size_t(i + 3)] - road_points[size_t(i + 1)];
        const float nl = glm::length(nxt);
        // The angle in radians between the road here and just ahead. nxt keeps its height, so a
        // steep stretch counts as bend too. The clamp stops rounding from handing acos a value
        // outside -1 to 1, which would give NaN.
        const float bend = nl > 1e-5f ? std::acos(std::clamp(glm::dot(dir, nxt / nl), -1.0f, 1.0f)) : 0.0f;
        const glm::vec3 right(-dir.z, 0.0f, dir.x);
        for (float side : {-1.0f, 1.0f}) {
            const glm::vec3 back = right * side;
            // xax and back are the temple's own x and z axes, the same frame that temple_yaw gives
            // later. The samples therefore cover the ground the court will really stand on.
            const glm::vec3 xax(back.z, 0.0f, -back.x);
            for (float off : {19.0f, 22.0f, 26.0f}) {
                const glm::vec3 c = road_points[size_t(i)] + back * off;
                float lo = 1e30f, hi = -1e30f, clear = 1e30f;
                for (int a = 0; a < 8; ++a)
                    for (int b = 0; b < 6; ++b) {
                        // 8 by 6 samples span x from -7.5 to 17.5 and z from -13.5 to 7.5, with -z
                        // toward the road.
                        const float x = -7.5f + 25.0f * a / 7.0f, z = -13.5f + 21.0f * b / 5.0f;
                        const glm::vec3 p = c + xax * x + back * z;
                        const float g = terrain.ground_at(p.x, p.z);
                        lo = std::min(lo, g);
                        hi = std::max(hi, g);
                        // Six points on the two side edges stand for the whole outline, which
                        // keeps the costly distance test off the other 42 samples.
                        const bool border = (a == 0 || a == 7) && (b == 0 || b == 3 || b == 5);
                        if (border)
                            for (const auto& s : segs)
                                clear = std::min(clear, WalkSpace::_seg_dist(flat(p), s.first, s.second));
                    }
                // On a straight road the near edge lies off - 13.5 m away: 22 gives 8.5 m and is
                // dropped, 26 gives 12.5 m and passes. The shorter distances need a road that
                // curves away.
                if (clear < 9.5f) continue;
                // Uneven ground weighs most, in metres. A spread of 4 m, 10 points away, a bend of
                // 0.1 and 26 m off cost 4 + 0.2 + 0.5 + 0.35 = 5.05.
                const float cost = (hi - lo) + 0.02f * std::abs(k) + 5.0f * bend + 0.05f * (off - 19.0f);
                if (cost < best) {
                    best = cost;
                    best_c = c;
                    best_back = back;
                    best_lo = lo;
                    best_hi = hi;
                    found = true;
                }
            }
        }
    }
    if (!found) return;
    const glm::vec3 foot = best_c + best_back * (-9.5f - 3.5f);
    // The floor lies 45 percent up the ground's spread, but at least 0.9 m above the ground 13 m
    // in front of the centre. With ground from 1990 to 1996 that is 1992.7; if the foot is at
    // 1992.5, the second value, 1993.4, wins.
    const float level = std::max(best_lo + 0.45f * (best_hi - best_lo), terrain.ground_at(foot.x, foot.z) + 0.9f);
    temple_pos = {best_c.x, level, best_c.z};
    // The temple looks along its -z, toward the road (-back).
    temple_yaw = std::atan2(best_back.x, best_back.z);
    Log::info(strf("world: temple at (%.1f, %.1f, %.1f), ground under the court varies %.1f m, court %.1f m above its "
                   "lowest corner",
                   temple_pos.x, temple_pos.y, temple_pos.z, best_hi - best_lo, level - best_lo));
}

void World::_place_viewdecks() {
    // Runs after _place_temple, whose result it tests. A viewpoint whose deck stays unset gets no
    // deck in _build_viewdecks and no cleared room in _build_houses.
    for (Viewpoint& vp : viewpoints) {
        const auto s = ViewDeck::site(terrain, vp.pos, vp.look_at, road_points, mall_points);
        if (!s) {
            Log::info("world: no room for a deck at " + vp.name);
            continue;
        }
        // Closer than 45 m in plan to the temple the deck gives way.
        if (temple_pos != glm::vec3(0.0f) && glm::length(flat(s->pos) - flat(temple_pos)) < 45.0f) continue;
        Site site;
        site.pos = s->pos;
        site.yaw = s->yaw;
        site.drop = s->drop;
        site.rise = s->rise;
        site.road_dist = vp.road_dist;
        vp.deck = site;
        Log::info(strf("world: deck at %s: %.1f m above the lowest ground under it, hill %.1f m above it",
                       vp.name.c_str(), s->drop, s->rise));
    }
}

void World::_build_viewdecks() {
    // The visitors' registry (tourists) and the voices are made here once the
    // visitors are part of the game; until then the decks stand without sightseers.
    int n = 0;
    std::shared_ptr<Model> bench_model, scope_model;
    bool tried_models = false;
    for (const Viewpoint& vp : viewpoints) {
        if (!vp.deck) continue;
        // The models are loaded at the first deck that needs them. tried_models keeps a missing
        // file from being looked for again at the next deck.
        if (!bench_model && !tried_models) {
            tried_models = true;
            bench_model = _load_scene(std::string(MODELS) + "/deck_bench.glb");
            scope_model = _load_scene(std::string(MODELS) + "/deck_telescope.glb");
        }
        std::string name = "Deck_" + vp.name;
        // Takes the spaces out of the node's name: "Deck_High Ridge" becomes "Deck_HighRidge".
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
        auto* deck = add<ViewDeck>(name);
        deck->set_position(vp.deck->pos);
        deck->set_rotation_euler({0.0f, vp.deck->yaw, 0.0f});
        // Sightseers: written down in deck_sightseers and stood on the deck by the
        // visitors' registry, which is built before the decks.
        const ViewDeck::AddVisitor add_visitor = [this](const std::string& kind, const glm::vec3& pos, float yaw,
                                                        float seat_h) {
            // The record is kept even while there is no registry; with one, the visitor is also
            // added at once.
            deck_sightseers.push_back({kind, pos, yaw, seat_h});
            if (tourists) tourists->add(kind, pos, yaw, seat_h);
        };
        // The benches and telescope are instanced copies of the baked models, one
        // batch per model and deck, drawn only near the deck.
        PropBatch* benches = nullptr;
        PropBatch* scopes = nullptr;
        if (bench_model) {
            benches = deck->add<PropBatch>("Benches");
            benches->setup(*bench_model, ViewDeck::VISIBLE_TO);
        }
        if (scope_model) {
            scopes = deck->add<PropBatch>("Telescope");
            scopes->setup(*scope_model, ViewDeck::VISIBLE_TO);
        }
        // benches or scopes is null when its model did not load. n counts the decks built, not the
        // viewpoints, so the numbers run on without gaps where a viewpoint has no deck.
        deck->build(terrain, terrain_view, &walk, benches, scopes, n++, add_visitor);
        view_decks.push_back(deck);
    }
}

// --- houses and shops ---------------------------------------------------------

void World::_build_houses() {
    houses = add<Houses>();
    houses->build_road_grid(road_points, mall_points);
    // The box-built shops stand whatever house models are missing.
    houses->build_shops(terrain, road_points);
    std::vector<std::shared_ptr<Model>> loaded;
    // These are bare pointers into the models; loaded holds the owning references and has to
    // outlive the place_houses calls.
    std::vector<std::pair<int, const Model*>> models;
    const char* names[3] = {"house_a.glb", "house_b.glb", "house_c.glb"};
    for (int i = 0; i < 3; ++i) {
        auto m = _load_scene(std::string(MODELS) + "/" + names[i]);
        if (!m) continue;
        loaded.push_back(m);
        // The model's number travels with it, so a missing house_b.glb leaves 0 and 2 rather than
        // renumbering house_c.
        models.push_back({i, m.get()});
    }
    auto at = [&](const char* key, glm::vec2 fallback) {
        if (!world_info.contains(key)) return fallback;
        const json& t = Json::object(world_info, key);
        return glm::vec2(static_cast<float>(Json::finite(t, "x", 0.0)), static_cast<float>(Json::finite(t, "z", 0.0)));
    };
    const glm::vec2 town = at("nainital_town", {0.0f, 0.0f});
    const glm::vec2 kath = at("kathgodam", {0.0f, 0.0f});
    // 150 m toward -x and 1250 m toward +z from the lake's centre.
    const glm::vec2 shore = lake_center + glm::vec2(-150.0f, 1250.0f);
    // The places' room: the decks, the temple court and its approach.
    std::vector<glm::vec2> clear;
    // Needs the deck sites and the temple already placed; whatever is not set by now gets no room
    // kept for it.
    for (const Viewpoint& vp : viewpoints)
        if (vp.deck) clear.push_back(flat(vp.deck->pos));
    if (temple_pos != glm::vec3(0.0f)) clear.push_back(flat(temple_pos));
    // The villages' centres, rings and tracks.
    if (hamlets)
        for (const glm::vec2& k : hamlets->keep_outs())
            clear.push_back(k);
    if (yatri_site) clear.push_back(flat(yatri_site->pos));
    if (!models.empty()) {
        houses->place_houses(terrain, {town, 90, 620, 20, 1958, 2320, 0.42f}, _rng, models, clear);
        houses->place_houses(terrain, {shore, 70, 460, 6, 1958, 2350, 0.42f}, _rng, models, clear);
        houses->place_houses(terrain, {kath, 80, 380, 7, 300, 760, 0.25f}, _rng, models, clear);
        houses->place_houses(terrain, {kath, 60, 520, 15, 300, 760, 0.25f}, _rng, models, clear);
    }
    // Both lists are appended to, since they may already hold entries. An obstacle is x, z and
    // radius in its x, y and z, which is how walker_keep_out reads it.
    house_positions.insert(house_positions.end(), houses->keep_out.begin(), houses->keep_out.end());
    obstacles.insert(obstacles.end(), houses->circles.begin(), houses->circles.end());
    Log::info(strf("world: %zu houses and %zu shops", houses->houses.size(), houses->shops.size()));
}

// --- the town's people ------------------------------------------------------

void World::_build_humans() {
    std::vector<glm::vec2> spots;
    auto spot = [&](const char* key, std::initializer_list<glm::vec2> offs) {
        // A place missing from world_info adds no spots, so its figures are simply left out.
        if (!world_info.contains(key)) return;
        const json& t = Json::object(world_info, key);
        const glm::vec2 c(static_cast<float>(Json::finite(t, "x", 0.0)), static_cast<float>(Json::finite(t, "z", 0.0)));
        for (const glm::vec2& o : offs)
            spots.push_back(c + o);
    };
    spot("nainital_town", {{25.0f, 10.0f}, {-30.0f, 45.0f}});
    spot("tallital", {{15.0f, 0.0f}, {-20.0f, 30.0f}});
    spot("kathgodam", {{-40.0f, 20.0f}});
    // One baked character serves everyone, coloured by the figure's variant.
    std::shared_ptr<Model> model;
    bool tried = false;
    townsfolk = add<Townsfolk>();
    // The character is loaded on the first request and the number asked for is ignored. A failed
    // load is not repeated and gives null each time. The callback refers to locals of this method,
    // so it must not be called after the method returns.
    townsfolk->build(terrain, spots, mall_points, _rng, [&](int) -> const Model* {
        if (!tried) {
            tried = true;
            model = _load_scene(std::string(CHARACTER_DIR) + "/" + CHARACTERS[0].id + ".glb");
        }
        return model.get();
    });
}

void World::_update_walkers(float dt) {
    if (townsfolk) townsfolk->update(_time, dt);
    _update_roadside(dt);
}

// --- keeping a walker out of solid circles ------------------------------------

bool World::_guards_built_place(size_t slot, const glm::vec3& c) const {
    // New slots are filled with NaN, which equals nothing, so the test below fails for them and
    // their first answer is worked out. The cache grows with obstacles and stays in step with it
    // by index.
    if (_guard_cache.size() < obstacles.size()) _guard_cache.resize(obstacles.size(), {glm::vec3(NAN), false});
    auto& entry = _guard_cache[slot];
    // The answer holds as long as the circle in this slot is unchanged. It does not follow changes
    // in walk, so built floors should be in place before walkers start asking.
    if (entry.first == c) return entry.second;
    // Probes the centre, then eight directions 45 degrees apart at the full and half radius, 17
    // points at most, stopping at the first that lies on something built.
    bool hit = walk.on_built(c.x, c.y);
    for (int k = 0; k < 8 && !hit; ++k) {
        const float a = k * PI / 4.0f;
        hit = walk.on_built(c.x + std::cos(a) * c.z, c.y + std::sin(a) * c.z) ||
              walk.on_built(c.x + std::cos(a) * c.z * 0.5f, c.y + std::sin(a) * c.z * 0.5f);
    }
    entry = {c, hit};
    return hit;
}

glm::vec3 World::walker_keep_out(const glm::vec3& from, const glm::vec3& to) const {
    (void)from;
    glm::vec3 p = to;
    // Moves p straight out to the edge of the circle: with the centre at (0, 0) and keep 2, a
    // walker at (1, 0) ends at (2, 0). Right at the centre there is no direction to push in, so p
    // stays. The height is left alone.
    auto push = [&p](float cx, float cz, float keep) {
        const glm::vec2 d(p.x - cx, p.z - cz);
        const float len = glm::length(d);
        if (len < keep && len > 0.001f) {
            const glm::vec2 q = glm::vec2(cx, cz) + d / len * keep;
            p.x = q.x;
            p.z = q.y;
        }
    };
    for (size_t i = 0; i < obstacles.size(); ++i) {
        const glm::vec3& o = obstacles[i];
        if (o.z <= 0.0f) continue;
        // A cheap box test before the dearer checks. Its 1 m margin has to stay at least as large
        // as WALKER_R, or circles within reach would be skipped.
        if (std::fabs(p.x - o.x) > o.z + 1.0f || std::fabs(p.z - o.y) > o.z + 1.0f) continue;
        // A circle does not push a walker who stands on a built floor, nor does one that overlaps
        // such a floor; otherwise it would bar the way onto it.
        if (walk.on_built(p.x, p.z) || _guards_built_place(i, o)) continue;
        // Circles over 4 m count at 80 percent: a radius of 5 keeps the walker 4 m plus WALKER_R
        // away, while a radius of 4 counts in full.
        push(o.x, o.y, (o.z > 4.0f ? 0.8f * o.z : o.z) + WALKER_R);
    }
    if (!tree_grid.empty()) {
        // floor, not a plain cast, so that -0.5 falls in cell -1 and not in cell 0 with the
        // positive side.
        const int cx = static_cast<int>(std::floor(p.x / Vehicle::TREE_CELL));
        const int cz = static_cast<int>(std::floor(p.z / Vehicle::TREE_CELL));
        // The neighbouring cells are searched too, because a trunk just across a cell border can
        // still be within reach.
        for (int ox = -1; ox <= 1; ++ox)
            for (int oz = -1; oz <= 1; ++oz) {
                const TrunkGrid::Floats t = tree_grid.find(cx + ox, cz + oz);
                // Trunks are packed as x, z, radius, and the bound leaves out an incomplete last
                // triple. The radius is capped at 0.6 and just 0.6 of WALKER_R is added, so
                // walkers pass closer to trunks than to other obstacles.
                for (size_t i = 0; i + 2 < t.size(); i += 3)
                    if (std::fabs(p.x - t[i]) < 2.0f && std::fabs(p.z - t[i + 1]) < 2.0f)
                        push(t[i], t[i + 1], std::min(t[i + 2], 0.6f) + 0.6f * WALKER_R);
            }
    }
    return p;
}

} // namespace hv
