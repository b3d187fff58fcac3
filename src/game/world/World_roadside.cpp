// The lakefront terrace on Mall Road: where it stands (found in the boot stage
// of the roadside stalls, so the trees, flowers and animals can keep to it) and
// its building once the visitors' registry exists.
#include <chrono>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Rng.h"
#include "game/places/LakeFront.h"
#include "game/people/Tourists.h"
#include "game/world/World.h"

namespace hv {

void World::_site_lakefront() {
    lakefront_site.reset();
    LakeFront::Ground g;
    g.terrain = &terrain;
    g.mall_points = mall_points;
    g.road_points = road_points;
    g.water_depth = [this](float x, float z) { return water_depth_at(x, z); };
    g.water_y = lake_water_y;
    for (const Viewpoint& vp : viewpoints)
        if (vp.deck) g.deck_sites.push_back(vp.deck->pos);
    if (temple_pos != glm::vec3(0.0f)) g.temple = temple_pos;
    const auto s = LakeFront::site(g);
    if (!s) {
        Log::info("world: no room for the lakefront terrace");
        return;
    }
    Site site;
    site.pos = s->pos;
    site.yaw = s->yaw;
    site.road_dist = _road_dist_of(s->pos);
    site.path = s->path;
    site.rise = s->rise;
    lakefront_site = site;
    Log::info(strf("world: lakefront terrace at (%.1f, %.1f, %.1f), steps %.1f m long rising %.2f m", s->pos.x,
                   s->pos.y, s->pos.z, s->path, s->rise));
}

void World::_build_lakefront() {
    if (!lakefront_site) return;
    const Site& s = *lakefront_site;
    lakefront = add<LakeFront>("LakeFront");
    lakefront->tree_exiting.connect([this]() { lakefront = nullptr; }, life());
    lakefront->set_position(s.pos);
    lakefront->set_rotation_euler({0.0f, s.yaw, 0.0f});
    uint64_t seed = lakefront_seed;
    if (seed == 0)
        seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) | 1u;
    Rng rng(seed);
    const bool kids = tourists && !tourists->kid_ids.empty();
    lakefront->build(terrain, terrain_view, &walk, rng, kids, LakeFront::to_registry(tourists), s.path, s.rise);
    // The cars keep off the terrace: circles along its middle line.
    const glm::mat4 xf = lakefront->global_transform();
    for (int k = 0; k < 5; ++k) {
        const glm::vec3 c = glm::vec3(xf * glm::vec4(-8.8f + 4.4f * k, 0.0f, 0.0f, 1.0f));
        obstacles.push_back({c.x, c.z, 3.2f});
    }
}

} // namespace hv
