// A ride from the title into the drive and back, the swap between the 4x4 and
// the bike on the road, and the travel log that every frame of driving feeds.
// Pieces whose objects arrive later (the intro cutscene, sounds, the relay
// room, the account) join these steps with their own work.
#include <cmath>

#include "engine/ui/Label.h"
#include "engine/ui/UiLayer.h"
#include "game/economy/Economy.h"
#include "game/vehicles/ChaseCam.h"
#include "game/economy/Journey.h"
#include "game/core/Lang.h"
#include "game/vehicles/VehicleCatalog.h"
#include "game/menus/TitleScreen.h"
#include "game/menus/TouchControls.h"
#include "game/vehicles/Boats.h"
#include "game/world/World.h"
#include "game/places/Temple.h"
#include "game/places/TempleWalk.h"
#include "game/people/Driver.h"
#include "game/menus/BigMap.h"
#include "game/people/OnFoot.h"
#include "game/people/IntroCutscene.h"
#include "engine/audio/AudioPlayer.h"

namespace hv {

void World::begin_drive() {
    if (state == State::DRIVING) return;
    if (state == State::TITLE) set_time_of_day(_drive_hour);
    if (economy) economy->on_begin_drive();
    state = State::DRIVING;
    if (title_layer) title_layer->set_visible(false);
    if (hud) hud->set_visible(true);
    if (photo_hint) photo_hint->hide();
    // Begun another way than by its end, the boarding scene stops where it stands.
    if (intro) intro->running = false;
    if (active_vehicle) {
        active_vehicle->active = true;
        active_vehicle->shake = 0.0f;
        active_vehicle->door_open["R"] = 0.0f;
        if (cam) {
            cam->set_follow(active_vehicle);
            cam->set_view(ChaseCam::View::CHASE);
        }
    }
    // Seated again, whatever the walk or the boat last asked of the body.
    if (driver) driver->override_pose.reset();
    _park_bike();
    _audio_start();
    _update_driver();
    // The mouse looks round the vehicle from here; Esc (the pause menu) frees it.
    _capture_mouse(true);
}

void World::start_intro() {
    if (state != State::TITLE || !active_vehicle || !driver || !intro) {
        begin_drive();
        return;
    }
    set_time_of_day(_drive_hour);
    state = State::INTRO;
    if (title_layer) title_layer->set_visible(false);
    if (hud) hud->set_visible(false);
    if (cam) cam->mode = ChaseCam::Mode::MANUAL;
    driver->attach(active_vehicle);
    if (wind_player && !wind_player->is_playing()) wind_player->play();
    IntroCutscene::Stage stage;
    stage.cam = cam;
    stage.play_sfx = [this](const std::string& name) { play_sfx(name); };
    stage.engine_audio_on = [this]() { engine_audio_on(); };
    stage.set_engine_rev = [this](float v) { engine_rev = v; };
    stage.height_at = [this](float x, float z) { return terrain.height_at(x, z); };
    intro->start(stage, active_vehicle, driver);
    _capture_mouse(true);
}

void World::_on_intro_finished() {
    if (state != State::INTRO) return;
    begin_drive();
    toast(Lang::t("Welcome, ") + (player_name.empty() ? std::string("Player") : player_name) + "!");
}

void World::_to_title() {
    // Going to the title leaves the online room first.
    _mp_leave_for_title();
    _journey_fresh = true;
    // So a new trip begins even when the title is left again before another frame runs.
    _journey_was_driving = false;
    if (journey) journey->save_local();
    _account_push_if_dirty();
    // Only the running game keeps the ride on disk; a world inside a test or bench keeps none.
    if (is_running_scene()) save_progress();
    _drive_hour = time_of_day;
    if (on_foot) on_foot->cancel();
    if (big_map) big_map->close();
    state = State::TITLE;
    set_time_of_day(TITLE_HOUR);
    _title_enter();
    if (temple) temple->leave();
    if (touch) touch->release_all();
    if (intro) intro->running = false;
    if (active_vehicle) active_vehicle->active = false;
    if (title_layer) title_layer->set_visible(true);
    if (hud) hud->set_visible(false);
    if (cam) {
        cam->mode = ChaseCam::Mode::MANUAL;
        cam->fov = 75.0f;
        cam->near_plane = 0.3f;
    }
    // The walker lets the figure go: it is seated again below and may be rebuilt
    // before the next walk.
    if (onfoot) {
        if (onfoot->active) onfoot->end();
        onfoot->driver = nullptr;
    }
    // Afloat, the rowing ends where the boat is; the figure goes back to its seat below.
    if (boats_sys && boats_sys->player_active) boats_sys->disembark();
    if (driver) {
        driver->override_pose.reset();
        const bool seated = driver->vehicle == active_vehicle && driver->parent() == active_vehicle;
        if (active_vehicle && !seated) driver->attach(active_vehicle);
    }
    if (car) {
        car->door_open["R"] = 0.0f;
        car->shake = 0.0f;
    }
    _audio_stop();
    _park_bike();
    _update_driver();
    _capture_mouse(false);
}

void World::switch_vehicle() {
    if (state != State::DRIVING || !car || !bike || !active_vehicle) return;
    Vehicle* from = active_vehicle;
    Vehicle* to = from == car ? bike : car;
    const float yaw = from->yaw;
    const glm::vec3 fwd(-std::sin(yaw), 0.0f, -std::cos(yaw));
    const glm::vec3 right(std::cos(yaw), 0.0f, -std::sin(yaw));
    const glm::vec3 at = glm::vec3(from->step_transform()[3]) - fwd * 7.0f + right * 2.5f;
    to->place_at(at, yaw);
    from->active = false;
    to->active = true;
    active_vehicle = to;
    set_horn(false);
    if (cam) {
        cam->set_follow(to);
        cam->set_view(ChaseCam::View::CHASE);
    }
    _update_vehicle_label();
    _park_bike();
    if (driver) driver->attach(to);
    _update_driver();
    engine_audio_on();
    play_click();
    toast(Lang::t("Switched to the ") + Lang::t(VehicleCatalog::spec(to->model_id).short_name));
}

void World::_build_account() {
    auto log = std::make_unique<Journey>();
    // Only the running game keeps a travel log on disk.
    log->persist = keeps_files() && is_running_scene();
    journey = static_cast<Journey*>(add_child(std::move(log)));
    journey->tree_exiting.connect([this]() { journey = nullptr; }, life());
    journey->place_reached.connect(
        [this](std::string name, double secs) {
            // Queued behind a message still on show, so the welcome at the start
            // of a drive (right at Kathgodam's stop) is not lost.
            toast_after(Lang::tf("Reached %s  •  %s", {place_text(name), Journey::clock(secs)}));
        },
        life());
    journey->climb_finished.connect(
        [this](double secs, bool best) {
            toast(Lang::tf("Kathgodam to the lake in %s%s",
                           {Journey::clock(secs), best ? Lang::t("  •  your best!") : std::string()}));
        },
        life());
    // The named stops come from the place boards; without them the log still
    // counts drives, time, distance and climbs.
    std::vector<Journey::Stop> stops;
    for (const auto& s : _journey_stops())
        stops.push_back({s.first, s.second});
    journey->setup(stops, road_total);
    _build_account_online();
}

void World::_update_journey(double dt) {
    if (!journey) return;
    const bool driving = state == State::DRIVING && active_vehicle;
    if (driving) {
        const float d = _road_dist_of(glm::vec3(active_vehicle->step_transform()[3]));
        if (!_journey_was_driving && _journey_fresh) {
            journey->begin_trip(d);
            _journey_fresh = false;
        }
        journey->update(dt, d, active_vehicle->speed);
    }
    _journey_was_driving = driving;
}

} // namespace hv
