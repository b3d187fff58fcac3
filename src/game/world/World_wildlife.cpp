// The birds and the animals in the world: the birds wake with the people of the
// hills, the animals once the road's furniture, the vehicles and the traffic
// stand. Both run their own frames; the "Animals" setting shows or hides the
// animals (SettingsApply), the weather the high birds.
#include "game/nature/Birds.h"
#include "game/nature/Weather.h"
#include "game/nature/Wildlife.h"
#include "game/world/World.h"

namespace hv {

void World::_build_birds() {
    birds = add<Birds>();
    birds->build(this);
    if (weather) birds->set_flying_visible(!weather->lights_wanted());
}

void World::_build_wildlife() {
    wildlife = add<Wildlife>();
    wildlife->build(this, &terrain, road_furniture);
}

} // namespace hv
