// The villages and hill camps: planned once the roads and stops are known, so
// the houses and the forest keep clear of them, and built with the places.
#include "engine/core/Log.h"
#include "game/nature/Forest.h"
#include "game/nature/Meadow.h"
#include "game/people/Tourists.h"
#include "game/vehicles/ChaseCam.h"
#include "game/places/Hamlets.h"
#include "game/terrain/TerrainView.h"
#include "game/world/World.h"

namespace hv {

void World::_plan_hamlets() {
    if (hamlets) return;
    hamlets = add<Hamlets>();
    hamlets->tree_exiting.connect([this]() { hamlets = nullptr; }, life());
    hamlets->plan(this);
    // The roadside life joins its biker camps next; the scattered houses and the
    // forest read the keep-outs of every village and camp after that.
}

void World::_build_hamlets() {
    if (!hamlets) return;
    hamlets->camera_pos = [this]() -> std::optional<glm::vec3> {
        if (!cam) return std::nullopt;
        return cam->global_position();
    };
    hamlets->daylight = [this]() { return day_bright; };
    hamlets->build(this, tourists);
    obstacles.insert(obstacles.end(), hamlets->obstacles.begin(), hamlets->obstacles.end());
    // The houses and yards are only known now: the forest gives up the trees
    // that stand on them, in the trunk grid it handed the world, and their crowns.
    if (auto* f = dynamic_cast<Forest*>(forest)) view_solids.drop_crowns(f->clear_round(hamlets->footprints));
    if (auto* m = dynamic_cast<Meadow*>(meadow)) m->refresh_sites();
    if (terrain_view) terrain_view->set_fields(hamlets->fields());
}

} // namespace hv
