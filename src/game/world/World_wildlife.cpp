// The birds and the animals in the world: the birds wake with the people of the
// hills, the animals once the road's furniture, the vehicles and the traffic
// stand. Both run their own frames; the "Animals" setting shows or hides the
// animals (SettingsApply), the weather the high birds.
#include <cmath>

#include "game/nature/Birds.h"
#include "game/nature/Weather.h"
#include "game/nature/Wildlife.h"
#include "game/vehicles/ChaseCam.h"
#include "game/vehicles/Vehicle.h"
#include "game/world/World.h"

namespace hv {

void World::_build_birds() {
    birds = add<Birds>();
    // The perched birds fly up from the player's vehicle, the parties cross ahead of it.
    birds->threat = [this](Birds::Threat& t) {
        if (!active_vehicle) return false;
        t.pos = glm::vec3(active_vehicle->step_transform()[3]);
        t.fwd = active_vehicle->forward_vec();
        t.speed = active_vehicle->speed;
        return true;
    };
    Birds::Ground ground;
    ground.terrain = &terrain;
    ground.road_points = road_points;
    ground.mall_points = mall_points;
    for (const Viewpoint& vp : viewpoints)
        ground.viewpoints.push_back(vp.pos);
    ground.lake = {lake_center.x, lake_water_y, lake_center.y};
    birds->build(ground);
    if (weather) birds->set_flying_visible(!weather->lights_wanted());
}

void World::_build_wildlife() {
    wildlife = add<Wildlife>();
    Wildlife::Surroundings around;
    if (temple_pos != glm::vec3(0.0f)) around.temple = temple_pos;
    if (lakefront_site) around.lakefront = std::make_pair(lakefront_site->pos, lakefront_site->yaw);
    around.threat = [this]() -> std::optional<Wildlife::Threat> {
        if (!active_vehicle) return std::nullopt;
        return Wildlife::Threat{glm::vec3(active_vehicle->step_transform()[3]), std::fabs(active_vehicle->speed)};
    };
    around.camera = [this]() -> const Node3D* { return cam; };
    wildlife->build(around, &terrain, road_furniture);
}

} // namespace hv
