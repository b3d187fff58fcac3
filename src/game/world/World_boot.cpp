// The staged boot: eighteen weighted stages behind the loading screen when the
// world is the running scene, or all of them at once inside another scene; then
// the update check a little after the screen has gone.
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/platform/LocalService.h"
#include "engine/platform/PageScript.h"
#include "engine/platform/Platform.h"
#include "engine/render/Renderer.h"
#include "game/nature/Forest.h"
#include "game/nature/Meadow.h"
#include "game/nature/Weather.h"
#include "game/world/BootScreen.h"
#include "game/world/SettingsApply.h"
#include "game/menus/UpdateDialog.h"
#include "game/update/Updater.h"
#include "game/world/SettingsApply.h"
#include "game/world/World.h"
#include "game/terrain/RoadView.h"
#include "game/terrain/TerrainBody.h"
#include "game/terrain/TerrainView.h"
#include "game/vehicles/Traffic.h"

namespace hv {

const std::vector<World::BootStep>& World::_boot_steps() {
    static const std::vector<BootStep> steps = {
        {"Reading the map of the hills", 2.5f, &World::_boot_data},
        {"Raising the Himalaya", 7.0f, &World::_boot_ground},
        {"Laying the road to Nainital", 4.0f, &World::_boot_roads},
        {"Choosing the temple's hill", 2.5f, &World::_place_temple},
        {"Choosing the viewpoints", 0.5f, &World::_place_viewdecks},
        {"Finding room for the villages", 0.5f, &World::_boot_sites},
        {"Setting up the roadside stalls", 1.0f, &World::_boot_roadside},
        {"Building the houses", 0.5f, &World::_build_houses},
        {"Planting the forest", 18.0f, &World::_build_trees},
        {"Scattering rocks and flowers", 0.5f, &World::_build_rocks_ground},
        {"Waking the people of the hills", 4.0f, &World::_boot_life},
        {"Parking the car and the bike", 12.5f, &World::_boot_vehicles},
        {"Painting the signs and menus", 25.0f, &World::_build_ui},
        {"Listening for friends", 0.5f, &World::_boot_online},
        {"Tuning the engine and the bells", 0.5f, &World::_build_audio},
        {"Opening the temple", 18.0f, &World::_boot_temple},
        {"Opening the shops", 1.5f, &World::_boot_places},
        {"Lighting the lamps", 4.0f, &World::_boot_finish},
    };
    return steps;
}

void World::_run_stage(size_t i) {
    const BootStep& step = _boot_steps()[i];
    const auto t0 = std::chrono::steady_clock::now();
    (this->*step.fn)();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    _boot_times.push_back({step.text, ms});
    if (_log_boot_times) Log::info(strf("boot: %s %ld ms", step.text, std::lround(ms)));
    _boot_done_weight += step.weight;
    boot_fraction = _boot_total_weight > 0.0f ? std::min(_boot_done_weight / _boot_total_weight, 1.0f) : 1.0f;
}

void World::_boot_all_at_once() {
    // A world built inside another scene (tests, benchmarks) writes no travel log,
    // account or ride progress; settings changes are still saved.
    _keeps_files = false;
    _boot_total_weight = 0.0f;
    for (const BootStep& s : _boot_steps())
        _boot_total_weight += s.weight;
    for (size_t i = 0; i < _boot_steps().size(); ++i)
        _run_stage(i);
    _boot_done = true;
}

void World::_boot_staged() {
    const Platform* platform = Platform::current();
    auto screen = std::make_unique<BootScreen>(tree()->clock().unix_time(), platform && platform->has_touch_screen());
    boot = static_cast<BootScreen*>(add_child(std::move(screen)));
    boot->tree_exiting.connect([this]() { boot = nullptr; }, life());

    _mode_before_boot = process_mode();
    set_process_mode(ProcessMode::DISABLED);

    _boot_total_weight = 0.0f;
    for (const BootStep& s : _boot_steps())
        _boot_total_weight += s.weight;
    _boot_done_weight = 0.0f;
    const char* times = std::getenv("BOOT_TIMES");
    _log_boot_times = times && *times;
    _boot_stage_shown(0);
}

// Shows stage i's text, lets two frames draw it, then does the stage's work.
void World::_boot_stage_shown(size_t i) {
    if (i >= _boot_steps().size()) {
        _boot_wrap_up();
        return;
    }
    if (boot) boot->set_progress(_boot_done_weight / _boot_total_weight, _boot_steps()[i].text);
    tree()->after_frames(
        2,
        [this, i]() {
            // The page hides its own loading bar once the game's screen is up.
            if (!_page_told && PageScript::available()) {
                _page_told = true;
                PageScript::run(BootScreen::page_js());
            }
            _run_stage(i);
            _boot_stage_shown(i + 1);
        },
        life());
}

void World::_boot_wrap_up() {
    if (boot) boot->set_progress(1.0f, "Ready");
    set_process_mode(_mode_before_boot);
    if (boot) boot->finish();
    _boot_done = true;
    // Everything that reads the places' meshes while the world is built has.
    if (Renderer* r = Renderer::current()) r->set_uploads_ahead(true);
    booted.emit();
    if (settings && settings->getb("game/check_updates"))
        tree()->after(
            UPDATE_CHECK_DELAY, [this]() { check_for_updates(); }, life());
}

void World::check_for_updates() {
    if (!updater) {
        auto u = std::make_unique<Updater>();
        u->set_process_mode(ProcessMode::ALWAYS);
        const std::string from_file = GameSettings::update_url(SETTINGS_PATH);
        const std::string from_page =
            PageScript::available() ? Updater::page_manifest_url(PageScript::ask("location.href")) : "";
        const LocalService* own = LocalService::current();
        u->url = !from_file.empty()   ? from_file
                 : !from_page.empty() ? from_page
                 : own                ? own->update_url()
                                      : std::string();
        updater = static_cast<Updater*>(add_child(std::move(u)));
        updater->checked.connect([this](std::string kind) { _on_update_checked(kind); }, life());
        updater->tree_exiting.connect([this]() { updater = nullptr; }, life());
    }
    updater->check();
}

void World::_on_update_checked(const std::string& kind) {
    if (kind != "pack" && kind != "app" && kind != "web") return;
    // One offer per run at most, and only on the title: a reply that comes in
    // during a ride is dropped rather than kept for later.
    if (_update_offer_done) return;
    _update_offer_done = true;
    if (state == State::TITLE) show_update_dialog();
}

void World::show_update_dialog() {
    _update_offer_shown = true;
    if (update_dialog || !updater) return;
    auto d = std::make_unique<UpdateDialog>();
    update_dialog = static_cast<UpdateDialog*>(add_child(std::move(d)));
    update_dialog->tree_exiting.connect([this]() { update_dialog = nullptr; }, life());
    UpdateDialog::Hooks hooks;
    hooks.click = [this]() { play_click(); };
    update_dialog->setup(updater, std::move(hooks));
}

// --- the stages -------------------------------------------------------------
// Each runs what the game has so far; objects of later parts join their stage.

void World::_boot_data() {
    _load_data();
    _build_environment();
    _build_weather();
}

void World::_boot_ground() {
    _build_terrain();
    _build_water();
}

void World::_build_terrain() {
    terrain_view = add<TerrainView>();
    // Laid out once at the detail the settings ask for, not at the default and
    // then again when the settings are applied at the end of the boot.
    if (settings) {
        const SettingsApply::GroundDetail g =
            SettingsApply::ground_detail(settings->effective_preset(SettingsApply::is_phone()));
        terrain_view->set_detail(g.ground_pixels, g.region_from, g.near_zone, g.finest);
    }
    terrain_view->build(terrain);
    add<TerrainBody>()->build(terrain);
}

void World::_boot_roads() {
    _build_roads();
    _build_guardrails();
    walk.terrain = &terrain;
    _build_viewpoints();
}

void World::_build_roads() {
    road_view = add<RoadView>();
    road_view->terrain = &terrain;
    road_view->build();
}

void World::_build_guardrails() {
    // The road furniture and the place boards take the same spans; a missing
    // file still leaves them to be built without hairpin spans.
    RoadView::GuardrailFile g = RoadView::read_guardrails("data/guardrails.json");
    if (g.is_object) road_view->build_guardrails(g.segments);
    _build_road_furniture(g.segments);
}

void World::_boot_sites() {
    _plan_hamlets();
    _place_yatri_shed();
}
void World::_boot_roadside() {
    _site_lakefront();
    _plan_roadside();
}
void World::_build_trees() {
    _plant_forest();
    _add_furniture_solids();
}
void World::_build_rocks_ground() {
    if (auto* f = dynamic_cast<Forest*>(forest))
        obstacles.insert(obstacles.end(), f->collide_rocks.begin(), f->collide_rocks.end());
}
void World::_boot_life() {
    _build_boats();
    _build_onfoot();
    _build_humans();
    _build_birds();
}
void World::_boot_vehicles() {
    _build_vehicles();
    traffic = add<Traffic>();
    Traffic::Host host;
    host.player = [this]() { return active_vehicle; };
    host.obstacles = &obstacles;
    host.driving = [this]() { return state == State::DRIVING; };
    host.lights = [this]() { return headlights_on || (weather && weather->lights_wanted()); };
    host.load_sound = [this](const std::string& path, bool loop) { return _load_wav(path, loop); };
    traffic->build(&host, &terrain);
    _build_landslide();
    _build_wildlife();
    _build_camera();
}
void World::_build_ui() { _build_hud(); }
void World::_boot_temple() {
    // Before any place adds its people, and before the voices that hear them.
    _build_tourists();
    // The temple first: its court and stairs take their ground holes before the decks.
    _build_temple();
    _build_viewdecks();
    _build_yatri_shed();
    _build_hamlets();
    _build_lakefront();
    // After the villages' build, which puts up the biker camps' tents.
    _build_roadside();
    // The flowers and the meadow once every site has cut its hole in the ground
    // and the villages have listed their flower beds.
    _build_flora();
    _build_wake();
    _build_voices();
}
void World::_boot_places() {
    _build_account();
    _build_economy();
    _build_settings_menu();
    _build_temple_walk();
}

void World::_boot_finish() {
    SettingsApply::all(*this);
    _apply_quality();
    SettingsApply::day_length(*this);
    SettingsApply::traffic(*this);
    // Every site hole is cut by now: the grass learns them and the villages' paint.
    if (auto* m = dynamic_cast<Meadow*>(meadow)) m->refresh_sites();
    set_time_of_day(TITLE_HOUR);
    Log::info(strf("Hillvane Drive: world ready. Road points: %zu, mall: %zu", road_points.size(), mall_points.size()));
}

} // namespace hv
