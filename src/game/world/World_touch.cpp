// The touch controls in the world: made hidden with the HUD, shown whenever a touch
// screen is there (or the setting asks for them), their menu icon and actions.
#include "engine/platform/Platform.h"
#include "engine/ui/UiLayer.h"
#include "game/menus/TouchControls.h"
#include "game/core/GameSettings.h"
#include "game/world/SettingsApply.h"
#include "game/world/World.h"

namespace hv {

bool World::touch_wanted() const {
    if (force_touch) return true;
    const int choice = settings ? settings->geti("controls/touch_controls") : 0;
    if (choice == 1) return true;
    if (choice == 2) return false;
    const Platform* p = Platform::current();
    return SettingsApply::is_phone() || (p && p->has_touch_screen());
}

void World::_build_touch() {
    if (touch || !hud) return;
    auto t = std::make_unique<TouchControls>("TouchControls");
    t->hooks.mode = [this]() -> std::string {
        if (state == State::ONFOOT) return "foot";
        if (state == State::BOAT) return "boat";
        return "drive";
    };
    t->hooks.vehicle = [this]() { return active_vehicle; };
    t->hooks.bike = [this]() { return bike; };
    t->hooks.camera = [this]() { return cam; };
    t->hide();
    touch = static_cast<TouchControls*>(hud->add_child(std::move(t)));
    touch->tree_exiting.connect([this]() { touch = nullptr; }, life());
    touch->menu_pressed.connect(
        [this]() {
            if (state == State::DRIVING || state == State::ONFOOT) open_pause_menu();
        },
        life());
    touch->action.connect([this](const std::string& id) { _on_touch_action(id); }, life());
}

} // namespace hv
