// The villages and hill camps: planned once the roads and stops are known, so
// the houses and the forest keep clear of them, and built with the places.
#include "engine/core/Log.h"
#include "game/nature/Forest.h"
#include "game/nature/Meadow.h"
#include "game/people/Tourists.h"
#include "game/vehicles/ChaseCam.h"
#include "game/places/Hamlets.h"
#include "game/terrain/PlaceSigns.h"
#include "game/terrain/TerrainView.h"
#include "game/vehicles/VehicleExtras.h"
#include "game/world/World.h"

namespace hv {

void World::_plan_hamlets() {
    if (hamlets) return;
    hamlets = add<Hamlets>();
    hamlets->tree_exiting.connect([this]() { hamlets = nullptr; }, life());
    hamlets->plan(hamlets_inputs());
    // The roadside life joins its biker camps next; the scattered houses and the
    // forest read the keep-outs of every village and camp after that.
}

HamletsInputs World::hamlets_inputs() const {
    HamletsInputs in;
    in.terrain = &terrain;
    if (place_signs)
        for (const auto& s : place_signs->stops)
            in.stops.push_back({s.name, s.dist_m});
    in.road = road_points;
    in.road_len = road_total;
    in.road_at = [this](float d) -> std::optional<std::pair<glm::vec3, glm::vec3>> {
        auto rp = road_point_at(d);
        if (!rp) return std::nullopt;
        return std::make_pair(rp->pos, rp->dir);
    };
    in.water_y = lake_water_y;
    in.lake_centre = lake_center;
    return in;
}

void World::_build_hamlets() {
    if (!hamlets) return;
    hamlets->camera_pos = [this]() -> std::optional<glm::vec3> {
        if (!cam) return std::nullopt;
        return cam->global_position();
    };
    hamlets->daylight = [this]() { return day_bright; };
    Hamlets::Host host;
    host.signs = place_signs;
    host.terrain_view = terrain_view;
    host.glow = VehicleExtras::glow_texture();
    host.add_person = Tourists::placer(tourists);
    hamlets->build(host);
    obstacles.insert(obstacles.end(), hamlets->obstacles.begin(), hamlets->obstacles.end());
    // The houses and yards are only known now: the forest gives up the trees
    // that stand on them, in the trunk grid it handed the world, and their crowns.
    if (auto* f = dynamic_cast<Forest*>(forest)) view_solids.drop_crowns(f->clear_round(hamlets->footprints));
    if (auto* m = dynamic_cast<Meadow*>(meadow)) m->refresh_sites();
    if (terrain_view) terrain_view->set_fields(hamlets->fields());
}

} // namespace hv
