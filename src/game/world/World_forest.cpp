// The forest as the world plants it: the keep-out points gathered, the plants
// read from the baked data, the foliage materials and showcase tree copied and
// the trunk grid taken over (the road furniture's solids join it next); the
// flowers and the meadow handed what they grow round.
#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "game/nature/Flowers.h"
#include "game/nature/Forest.h"
#include "game/nature/Meadow.h"
#include "game/places/Hamlets.h"
#include "game/places/TempleHall.h"
#include "game/vehicles/Boats.h"
#include "game/world/World.h"

namespace hv {

namespace {

// What the flowers and palms are planted round, as the world stands when they are.
Flowers::Ground flower_ground(World& w) {
    Flowers::Ground g;
    g.walk = &w.walk;
    g.water_depth = [&w](float x, float z) { return w.water_depth_at(x, z); };
    g.road_length = w.road_total;
    if (w.mall_points.size() > 2 && !w.mall_cumdist.empty()) g.road_length += w.mall_cumdist.back();
    g.road_at = [&w](float dist) -> std::optional<Flowers::Along> {
        const std::optional<World::RoadPoint> rp = w.road_point_at(dist);
        if (!rp) return std::nullopt;
        return Flowers::Along{rp->pos, rp->dir};
    };
    for (const World::Viewpoint& vp : w.viewpoints) {
        Flowers::Viewpoint v;
        v.pos = vp.pos;
        if (vp.deck) v.deck = Flowers::Site{vp.deck->pos, vp.deck->yaw};
        g.viewpoints.push_back(v);
    }
    g.hamlets = w.hamlets;
    g.temple = w.temple != nullptr;
    g.temple_pos = w.temple_pos;
    g.temple_yaw = w.temple_yaw;
    if (w.lakefront_site) g.lakefront = Flowers::Site{w.lakefront_site->pos, w.lakefront_site->yaw};
    if (w.boats_sys)
        for (const Boats::Station& st : w.boats_sys->stations)
            g.stations.push_back({st.shore, st.dir});
    g.obstacles = &w.obstacles;
    return g;
}

} // namespace

void World::_gather_keep_outs() {
    if (lakefront_site) {
        const glm::vec2 a(std::cos(lakefront_site->yaw), -std::sin(lakefront_site->yaw));
        const glm::vec2 p(lakefront_site->pos.x, lakefront_site->pos.z);
        for (float s : {-8.0f, -3.0f, 2.0f, 7.0f})
            house_positions.push_back(p + a * s);
    }
    for (const Viewpoint& vp : viewpoints) {
        if (!vp.deck) continue;
        const glm::vec2 a(std::cos(vp.deck->yaw), -std::sin(vp.deck->yaw));
        const glm::vec2 p(vp.deck->pos.x, vp.deck->pos.z);
        for (float s : {-4.0f, 0.0f, 4.0f}) {
            house_positions.push_back(p + a * s);
            // The deck is solid to vehicles; a walker steps onto it (its circles guard a built floor).
            const glm::vec2 c = p + a * s;
            obstacles.push_back({c.x, c.y, 2.7f});
        }
    }
    // The passenger shed: trees and houses keep off its platform, vehicles bump its
    // back half (the kerb in front stays free for the taxi).
    if (yatri_site) {
        const glm::vec2 a(std::cos(yatri_site->yaw), -std::sin(yatri_site->yaw));
        const glm::vec2 out(std::sin(yatri_site->yaw), std::cos(yatri_site->yaw));
        const glm::vec2 p(yatri_site->pos.x, yatri_site->pos.z);
        for (float s : {-6.0f, -3.0f, 0.0f, 3.0f, 6.0f})
            house_positions.push_back(p + a * s);
        for (float s : {-3.6f, 0.0f, 3.6f}) {
            const glm::vec2 c = p + a * s + out * 0.6f;
            obstacles.push_back({c.x, c.y, 1.9f});
        }
    }
    // The temple court and the stairs before its gate: no trees, and its walls
    // stop vehicles (the gate stays open).
    if (temple_pos != glm::vec3(0.0f)) {
        const glm::vec2 ax(std::cos(temple_yaw), -std::sin(temple_yaw)), az(std::sin(temple_yaw), std::cos(temple_yaw));
        const glm::vec2 o(temple_pos.x, temple_pos.z);
        auto at = [&](float x, float z) { return o + ax * x + az * z; };
        for (glm::vec2 l : {glm::vec2(-2.5f, -1.0f), glm::vec2(12.5f, -1.0f), glm::vec2(0.0f, -18.0f)})
            house_positions.push_back(at(l.x, l.y));
        const glm::vec2 lo = TempleHall::COURT_MIN, hi = TempleHall::COURT_MAX;
        for (float x = lo.x; x <= hi.x + 1e-3f; x += 2.0f) {
            obstacles.push_back({at(x, hi.y).x, at(x, hi.y).y, 1.0f});
            if (std::fabs(x - TempleHall::GATE_X) > TempleHall::GATE_W * 0.5f + 1.0f)
                obstacles.push_back({at(x, lo.y).x, at(x, lo.y).y, 1.0f});
        }
        for (float z = lo.y; z <= hi.y + 1e-3f; z += 2.0f) {
            obstacles.push_back({at(lo.x, z).x, at(lo.x, z).y, 1.0f});
            obstacles.push_back({at(hi.x, z).x, at(hi.x, z).y, 1.0f});
        }
    }
    // The villages and every camp, the biker camps joined by the roadside life included.
    if (hamlets) {
        const std::vector<glm::vec2> keep = hamlets->keep_outs();
        house_positions.insert(house_positions.end(), keep.begin(), keep.end());
    }
}

void World::_plant_forest() {
    if (forest) return;
    auto* f = add<Forest>("Forest");
    forest = f;
    f->tree_exiting.connect([this]() { forest = nullptr; }, life());
    _gather_keep_outs();
    f->view_solids = &view_solids;
    f->build(house_positions);
    foliage_wind_mats = f->wind_mats;
    showcase_tree = f->showcase_tree;
    showcase_tree_h = f->showcase_tree_h;
    f->hand_grid_to(tree_grid);
}

void World::_build_flora() {
    if (!flowers) {
        auto* f = add<Flowers>();
        flowers = f;
        f->tree_exiting.connect([this]() { flowers = nullptr; }, life());
        f->ground = flower_ground(*this);
        f->build(&terrain);
    }
    if (!meadow) {
        auto* m = add<Meadow>();
        meadow = m;
        m->tree_exiting.connect([this]() { meadow = nullptr; }, life());
        m->build(&terrain, terrain_view, {road_points, mall_points}, lake_center, lake_water_y);
        m->set_detail(phone_mode);
        // The grass sways with the trees.
        for (const auto& mat : m->materials())
            foliage_wind_mats.push_back(mat);
    }
}

void World::set_wind_strength(float strength) {
    for (const std::shared_ptr<Material>& m : foliage_wind_mats)
        if (m && m->has_param("wind_strength")) m->set_float("wind_strength", strength);
}

float World::wind_for(float rain, float storm) {
    auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    return WIND_CALM + WIND_RAIN * unit(rain) + WIND_STORM * unit(storm);
}

void World::weather_wind(float rain, float storm) {
    // Every frame of a change, but only a change the eye can see reaches the materials.
    const float w = wind_for(rain, storm);
    if (std::abs(w - wind_now) < 0.005f) return;
    wind_now = w;
    set_wind_strength(w);
}

} // namespace hv
