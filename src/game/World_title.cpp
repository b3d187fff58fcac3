// The title side of the world: its screens, the slowly swinging title camera,
// the openers the menus call, and what the player owns applied to the vehicles
// and the driver.
#include "game/World.h"

namespace hv {

void World::_build_title() {}
void World::_title_enter() {}
void World::_title_camera(double) {}
void World::open_shop(const std::string&) {}
void World::open_game_settings() {}
void World::open_controls() {}
void World::open_settings() {}
void World::open_gallery() {}
void World::close_gallery() {}
void World::set_fullscreen(bool) {}
void World::play_click() {}
std::string World::character_model() const { return CHARACTERS[0].id; }
void World::use_character(const std::string&) {}
bool World::owns_character(int) const { return true; }
std::string World::garage_model(const std::string& slot) const { return slot == "bike" ? "roadster" : "suv"; }
void World::apply_garage() {}
void World::apply_shop_look(bool) {}
void World::apply_extras() {}
void World::apply_wardrobe() {}
void World::on_shop_bought(const std::string&) {}

} // namespace hv
