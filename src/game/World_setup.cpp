// The ride setup screen between the title and the drive: a name, the 4x4 or the
// bike, a character, each on a card with a turning preview.
#include "game/World.h"

namespace hv {

void World::_build_setup() {}
void World::open_setup() {}
void World::close_setup() {}
void World::confirm_setup() {}
void World::select_vehicle(const std::string&) {}
void World::select_character(int) {}
void World::_refresh_setup_progress() {}
void World::_on_restart_from_start() {}
void World::_refresh_owned_cards() {}
void World::_refresh_vehicle_cards() {}

} // namespace hv
