// The player's car and bike in the world: made from their model files, given
// their plates, put at the start of the road, the bike parked on its stand, the
// driver seated, and the camera made; plus the world's answers to landings and
// crashes of the vehicle in use.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/render/Model.h"
#include "game/vehicles/ChaseCam.h"
#include "game/vehicles/NamePlate.h"
#include "game/vehicles/VehicleCatalog.h"
#include "game/world/World.h"
#include "game/people/IntroCutscene.h"
#include "game/people/Wear.h"
#include "game/people/Driver.h"
#include "game/people/DriverRig.h"

namespace hv {

// Each vehicle is wired to the world's terrain, obstacle and tree data by pointer and then handed
// to the node tree, while the world keeps bare pointers to it. _build_vehicles fixes the order:
// both vehicles, plates, placing, the choice of active_vehicle, and only then the driver, who
// needs a vehicle to sit in. After that, active_vehicle and state decide what happens: landings
// and crashes of the other vehicle are dropped, and _update_driver seats the driver again when the
// active vehicle changes. A model that fails to load leaves a null pointer, which the other
// methods check for.
Vehicle* World::_make_vehicle(const std::string& scene_name, bool bike) {
    auto scene = _load_scene(std::string(MODELS) + "/" + scene_name);
    if (!scene) return nullptr;
    auto v = std::make_unique<Vehicle>(bike ? "Bike" : "Car");
    v->kin_wheelbase = VehicleCatalog::kin_wheelbase(bike ? "bike" : "car");
    v->model_id = scene_name.substr(0, scene_name.rfind('.'));
    auto row = VehicleCatalog::MODELS.find(v->model_id);
    v->ride = row != VehicleCatalog::MODELS.end() ? row->second.ride : VehicleCatalog::Ride{};
    v->setup(scene->instantiate(), &terrain, bike);
    v->water_y = lake_water_y;
    v->lake_center = lake_center;
    v->landed.connect([this](float impact, float air, Vehicle* who) { _on_landed(impact, air, who); });
    v->obstacles = &obstacles;
    v->tree_grid = &tree_grid;
    v->crashed.connect([this](float impact, std::string what, Vehicle* who) { _on_crash(impact, what, who); });
    return static_cast<Vehicle*>(add_child(std::move(v)));
}

void World::_build_vehicles() {
    car = _make_vehicle("suv.glb", false);
    bike = _make_vehicle("roadster.glb", true);
    _build_name_plates();
    if (road_points.size() > 10) {
        const glm::vec3 spawn = road_points[3];
        glm::vec3 dir = road_points[9] - road_points[3];
        dir.y = 0.0f;
        // With the height removed, two points above each other would leave no direction, and the
        // normalize below would divide by zero.
        if (glm::length(dir) < 1e-4f) dir = glm::vec3(0.0f, 0.0f, -1.0f);
        // Yaw 0 faces -Z: a road running along (0, 0, -1) gives atan2(0, 1) = 0, and the
        // right-hand vector below becomes (1, 0, 0), so the bike stands 5 units to the car's
        // right.
        spawn_yaw = std::atan2(-dir.x, -dir.z);
        spawn_point = spawn;
        if (car) car->place_at(spawn, spawn_yaw);
        const glm::vec3 right = glm::normalize(glm::vec3(-dir.z, 0.0f, dir.x));
        if (bike) bike->place_at(spawn + right * 5.0f, spawn_yaw);
    }
    _park_bike();
    // The bike stands in when the car's model did not load. This must come before _make_driver,
    // which gives up without an active vehicle.
    active_vehicle = car ? car : bike;
    if (active_vehicle) active_vehicle->active = false;
    _make_driver();
    // The boarding scene, made once; its end begins the drive.
    auto scene = std::make_unique<IntroCutscene>("IntroCutscene");
    intro = static_cast<IntroCutscene*>(add_child(std::move(scene)));
    intro->finished.connect([this]() { _on_intro_finished(); }, life());
    intro->tree_exiting.connect([this]() { intro = nullptr; }, life());
}

// The stand is up and the lean zero only while the bike is the active vehicle outside the title.
// The bike is then placed at its own present spot and yaw, taking the simulated position when
// there is a valid one.
void World::_park_bike() {
    if (!bike) return;
    const bool ridden = active_vehicle == bike && state != State::TITLE;
    bike->stand_down = ridden ? 0.0f : 1.0f;
    bike->park_lean = ridden ? 0.0f : -0.17f;
    bike->place_at(bike->sim_valid() ? bike->sim_position() : bike->position(), bike->yaw);
}

void World::_on_landed(float impact, float air_time, Vehicle* v) {
    // Hops with less than 0.18 of air time are ignored, so small bumps make neither sound nor
    // shake.
    if (v != active_vehicle || state != State::DRIVING || air_time < 0.18f) return;
    if (impact > 2.0f) _play_vehicle_sfx(impact > 7.0f ? "crash" : "door_close");
    // The larger value wins, so a light landing never cuts short a stronger shake. An impact of 7
    // gives 0.5, and from 8.4 up it stays at 0.6.
    if (cam) cam->shake = std::max(cam->shake, std::clamp(impact / 14.0f, 0.0f, 0.6f));
}

void World::_on_crash(float impact, const std::string& /*what*/, Vehicle* v) {
    if (v != active_vehicle || state != State::DRIVING) return;
    _play_vehicle_sfx("crash");
    // Even a slight touch shakes by 0.15; an impact of 9 gives 0.5 and the cap is 0.8.
    if (cam) cam->shake = std::clamp(impact / 18.0f, 0.15f, 0.8f);
}

void World::_play_vehicle_sfx(const std::string& name) {
    last_vehicle_sfx = name;
    play_sfx(name);
}

// Compares addresses and never reads through the given pointer, since the plate may have gone with
// a replaced model. The lookup is by name, so a plate renamed to "NamePlate_old" no longer counts.
bool World::_plate_alive(const NamePlate* plate) const {
    for (const Vehicle* v : {car, bike})
        if (v && v->model && v->model->find<NamePlate>("NamePlate", false) == plate) return true;
    return false;
}

// Can be run again after a model change: plates still in place are queued for freeing, then the
// list is refilled. The old plate must lose its name before the new one is added, or _plate_alive
// could find the wrong one.
void World::_build_name_plates() {
    for (NamePlate* p : name_plates)
        if (_plate_alive(p)) p->queue_free();
    name_plates.clear();
    for (Vehicle* v : {car, bike}) {
        if (!v || !v->model) continue;
        const VehicleCatalog::Plate& fit = VehicleCatalog::spec(v->model_id).plate;
        auto plate = std::make_unique<NamePlate>("NamePlate");
        glm::mat4 xf = glm::rotate(glm::mat4(1.0f), fit.tilt, glm::vec3(1.0f, 0.0f, 0.0f));
        // Writing the fourth column after the rotation moves the tilted plate to its fitting point
        // without turning that offset.
        xf[3] = glm::vec4(fit.pos, 1.0f);
        plate->set_transform(xf);
        plate->build(fit.size, fit.depth > 0.0f ? fit.depth : 0.012f);
        // A plate freed with an old model may still hang there until the frame
        // ends.
        if (Node* old = v->model->find_child("NamePlate", false)) old->set_name("NamePlate_old");
        name_plates.push_back(static_cast<NamePlate*>(v->model->add_child(std::move(plate))));
    }
    _update_name_plates();
}

void World::_update_name_plates() {
    const ShopCatalog::Item style = _plate_style();
    const bool shown = !settings || settings->getb("vehicle/name_plate");
    for (NamePlate* p : name_plates) {
        if (!_plate_alive(p)) continue;
        p->set_style(style);
        p->set_text(player_name.empty() ? std::string("Player") : player_name);
        p->set_visible(shown);
    }
}

// The old driver goes first, so any failure below leaves driver null, not pointing at a node about
// to be freed.
void World::_make_driver() {
    if (driver) {
        driver->queue_free();
        driver = nullptr;
    }
    const int idx = std::clamp(character_choice, 0, CHARACTER_COUNT - 1);
    const std::string id = CHARACTERS[static_cast<size_t>(idx)].id;
    auto model = _load_scene(std::string(CHARACTER_DIR) + "/" + id + ".glb");
    if (!model || !active_vehicle) return;
    auto d = std::make_unique<Driver>("Driver");
    if (!d->setup(*model, id)) return;
    auto* placed = static_cast<Driver*>(add_child(std::move(d)));
    placed->attach(active_vehicle);
    // Attaching can fail, and the driver's own vehicle field is the only sign of it here.
    if (placed->vehicle != active_vehicle) {
        placed->queue_free();
        return;
    }
    placed->set_visible(false);
    driver = placed;
    apply_wardrobe();
}

// The wish is kept in _driver_hidden because _update_driver sets the visibility anew and would
// otherwise undo it.
void World::set_driver_visible(bool on) {
    _driver_hidden = !on;
    if (driver) driver->set_visible(on && state != State::TITLE);
}

void World::_update_driver() {
    if (!driver || !active_vehicle) return;
    // Out of the vehicle the driver is shown even if hidden earlier, and the seat and camera eye
    // are left alone.
    if (state == State::ONFOOT || state == State::BOAT) {
        driver->set_visible(true);
        return;
    }
    if (driver->vehicle != active_vehicle) driver->attach(active_vehicle);
    const bool shown = state != State::TITLE && !_driver_hidden;
    driver->set_visible(shown);
    const bool in_cabin = state == State::DRIVING && cam && cam->view == ChaseCam::View::COCKPIT;
    if (driver->rig) {
        driver->rig->set_head_visible(!in_cabin);
        // A hat or glasses would sit in front of the driver's-view camera.
        if (Wear* w = driver->rig->find<Wear>("Wear", false))
            for (const char* slot : {"head", "eyes"})
                if (Node3D* p = w->piece(slot))
                    if (p->visible() == in_cabin) p->set_visible(!in_cabin);
    }
    if (!cam) return;
    cam->has_eye_override = shown;
    if (shown) {
        const glm::vec3 head =
            glm::vec3(glm::inverse(active_vehicle->global_transform()) * glm::vec4(driver->head_point(), 1.0f));
        // The head point was brought into the vehicle's own space, so this offset turns with it:
        // slightly up, and forward along -Z.
        cam->eye_override = head + glm::vec3(0.0f, 0.03f, -0.09f);
    }
}

void World::_build_camera() {
    cam = static_cast<ChaseCam*>(add_child(std::make_unique<ChaseCam>("ChaseCam")));
    // The camera gets the address of the world's list, not a copy, so the list must outlive it.
    cam->solids = &view_solids;
    if (active_vehicle) cam->set_follow(active_vehicle);
    cam->mode = ChaseCam::Mode::MANUAL;
}

} // namespace hv
