// The world's tables, its start-up up to the boot stages, and the settings it
// reads before anything is built.
#include <algorithm>
#include <cmath>

#include "engine/core/SceneTree.h"
#include "engine/ui/Gui.h"
#include "game/core/UiKit.h"
#include "game/core/Lang.h"
#include "game/world/SettingsApply.h"
#include "game/world/WebHooks.h"
#include "game/world/World.h"

namespace hv {

const std::array<World::Character, World::CHARACTER_COUNT> World::CHARACTERS = {{
    {"arjun", "Arjun", "Weekend rider"},
    {"meera", "Meera", "Road-trip regular"},
    {"kabir", "Kabir", "Trail scout"},
    {"tara", "Tara", "Hill explorer"},
    {"rocky", "Rocky", "Night cruiser"},
    {"gopal", "Gopal", "Knows every bend"},
    {"emma", "Emma", "Backpacker"},
    {"jack", "Jack", "Photographer"},
    {"wei", "Wei", "City traveller"},
    {"lin", "Lin", "Tea collector"},
    {"kofi", "Kofi", "Long-distance rider"},
    {"amara", "Amara", "Sharp suit, sharp lines"},
}};

const std::array<const char*, 12> World::VISITORS = {"emma", "kofi", "lin",   "gopal", "jack",  "amara",
                                                     "wei",  "tara", "kabir", "meera", "rocky", "arjun"};
const std::array<const char*, 2> World::KIDS = {"chintu", "pinky"};

const std::array<glm::vec3, 6> World::SHIRT_COLORS = {{{0.75f, 0.2f, 0.15f},
                                                       {0.95f, 0.7f, 0.15f},
                                                       {0.15f, 0.5f, 0.5f},
                                                       {0.9f, 0.9f, 0.88f},
                                                       {0.45f, 0.25f, 0.55f},
                                                       {0.2f, 0.35f, 0.75f}}};
const std::array<glm::vec3, 6> World::PANTS_COLORS = {{{0.15f, 0.2f, 0.45f},
                                                       {0.12f, 0.12f, 0.14f},
                                                       {0.35f, 0.25f, 0.15f},
                                                       {0.25f, 0.3f, 0.25f},
                                                       {0.5f, 0.4f, 0.3f},
                                                       {0.3f, 0.3f, 0.35f}}};

const World::EngineSpec World::ENGINE_SPEC_CAR = {850.0f, 4700.0f, {13, 23, 34, 46, 58}, 1400.0f, 4000.0f};
const World::EngineSpec World::ENGINE_SPEC_BIKE = {1050.0f, 5400.0f, {12, 21, 31, 43, 58}, 1250.0f, 4200.0f};

const World::EngineSpec& World::engine_spec(const std::string& kind) {
    return kind == "bike" ? ENGINE_SPEC_BIKE : ENGINE_SPEC_CAR;
}

bool World::is_running_scene() const { return tree() && parent() == tree()->root(); }

void World::ready() {
    if (_started) return;
    _started = true;
    // The running game answers the browser page's questions (WebHooks).
    if (is_running_scene()) WebHooks::attach(this);
    _rng.seed(RNG_SEED);
    _ensure_actions();
    _load_settings();
    // Before the loading screen exists, so its very first frame is in the player's language.
    Lang::set_language(settings->geti("game/language"));
    _load_progress();
    // The saved window: size and mode, vsync and the frame cap, before the first frame.
    SettingsApply::display(*this, "");
    // The design canvas fitted to the window now, not only at its first resize,
    // so the loading screen and the HUD are laid out at the player's scale.
    UiKit::apply_scale(tree() ? Gui::of(tree()) : nullptr);
    if (is_running_scene())
        _boot_staged();
    else
        _boot_all_at_once();
}

void World::_load_settings() {
    if (!settings) settings = std::make_unique<GameSettings>();
    PlayerRecord player;
    settings->load_file(player, CHARACTER_COUNT);
    player_name = player.name;
    vehicle_choice = player.vehicle == "bike" ? "bike" : "car";
    character_choice = std::min(std::max(player.character, 0), CHARACTER_COUNT - 1);
    mp_url = player.mp_url;
    res_index = std::min(std::max(settings->geti("display/resolution"), 0), GameSettings::RESOLUTION_COUNT - 1);
    fullscreen = settings->getb("display/fullscreen");
    quality_choice = quality_choice_of(settings->geti("graphics/preset"));
}

bool World::_save_settings() {
    if (!settings) return false;
    PlayerRecord player;
    player.name = player_name;
    player.vehicle = vehicle_choice;
    player.character = character_choice;
    player.mp_url = mp_url;
    return settings->save_file(player);
}

void World::set_time_of_day(float hour) {
    if (!std::isfinite(hour)) return;
    time_of_day = std::fmod(std::fmod(hour, 24.0f) + 24.0f, 24.0f);
    _apply_time_of_day();
}

} // namespace hv
