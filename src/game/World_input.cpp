// The two input handlers of the ride and the actions the game adds itself.
#include "engine/core/InputEvent.h"
#include "game/World.h"

namespace hv {

bool World::input(const InputEvent&) { return false; }
bool World::unhandled_input(const InputEvent&) { return false; }
void World::_f_action() {}
void World::_on_pose_button(int) {}
void World::set_auto_drive(bool) {}
void World::open_pause_menu() {}
void World::back_to_road() {}

} // namespace hv
