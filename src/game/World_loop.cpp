// The world's per-frame work and the toasts.
#include "game/World.h"

namespace hv {

void World::process(double dt) { _frame(static_cast<float>(dt)); }
void World::_frame(float) {}
void World::_run_toast(float) {}
void World::_update_play_lines(float) {}
void World::_update_mode_line() {}
void World::_update_prompt_on_foot() {}
void World::_find_viewpoint() {}
void World::toast_after(const std::string& msg) { toast(msg); }

} // namespace hv
