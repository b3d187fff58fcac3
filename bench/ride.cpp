// A whole ride, headless: the world booted inside another scene from the baked
// data, a ride begun from the title on auto drive up the main road, and two
// minutes of game time (thirty seconds with HV_BENCH_SHORT=1) stepped at 60
// frames a second, with the travel log and the wallet counting as they would in
// play. Prints what the ride reached and what a frame of the whole world costs.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/game/vehicles/RoadPilot.h"
#include "engine/core/Files.h"
#include "engine/core/GamePaths.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/core/Vfs.h"
#include "game/economy/Journey.h"
#include "game/vehicles/VehicleCatalog.h"
#include "game/economy/Wallet.h"
#include "game/world/World.h"

using namespace hv;

namespace {

bool mount(const char* what) {
    std::string dir = Files::join(GamePaths::program_dir(), what);
    if (!Files::is_dir(dir)) dir = Files::join(Files::dirname(GamePaths::program_dir()), what);
    return Files::is_dir(dir) && Vfs::main().mount_dir(dir, what);
}

// The named stops as the place boards list them: the places of places.json with a board.
std::vector<Journey::Stop> read_stops() {
    std::vector<Journey::Stop> out;
    json doc;
    if (!Json::load_vfs("data/places.json", doc, "ride") || !doc.is_object()) return out;
    for (const json& p : Json::array(doc, "places")) {
        if (!p.is_object() || !Json::boolean(p, "board")) continue;
        out.push_back({Json::str(p, "name"), static_cast<float>(Json::finite(p, "dist_m", -1.0))});
    }
    return out;
}

// The rider lets auto drive keep the pace, steers along the road and asks for
// more on open stretches, easing off before the tighter bends.
void ride_on(const hvtest::RoadPilot& pilot, const TerrainData& t, Vehicle& v) {
    pilot.drive(v);
    if (v.debug_throttle < 0.0f) return;
    const glm::vec3 p = glm::vec3(v.step_transform()[3]);
    const auto near = t.nearest_road(p.x, p.z);
    if (!near) return;
    const float speed = std::fabs(v.speed);
    const int reach = static_cast<int>((20.0f + speed * speed / 6.0f) / t.road_step) + 2;
    float tight = 1e9f;
    for (int k = near->index; k <= std::min(pilot.last(), near->index + reach); ++k)
        tight = std::min(tight, std::fabs(t.section(k)[TerrainData::RADIUS]));
    const float safe = std::sqrt(0.5f * v.grip * tight);
    v.debug_throttle = speed < safe - 1.0f ? 1.0f : 0.0f;
}

} // namespace

int main() {
    const bool short_run = std::getenv("HV_BENCH_SHORT") != nullptr;
    const double game_seconds = short_run ? 30.0 : 120.0;
    if (!mount("data") || !Vfs::main().exists("data/heights.bin")) {
        std::fprintf(stderr, "ride: no baked data folder next to the bench (build the bake first)\n");
        return 1;
    }
    mount("assets");
    Log::set_quiet(true);

    SceneTree tree;
    Node* scene = tree.root()->add<Node>("Bench");
    const auto b0 = std::chrono::steady_clock::now();
    World* world = scene->add<World>();
    const double boot_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - b0).count();
    hvtest::RoadPilot pilot(world->terrain);
    if (!world->terrain.has_road_bake() || !pilot.ok() || world->road_points.size() <= 10) {
        std::fprintf(stderr, "ride: the data folder has no road bake\n");
        return 1;
    }

    // Until the boot makes them, the bench brings the parts of a ride the world lacks:
    // the travel log, its named stops, the wallet and the car at the start of the road.
    if (!world->journey) world->_build_account();
    world->journey->setup(read_stops(), world->road_total);
    Wallet* wallet = scene->add<Wallet>();
    wallet->setup(world->journey);
    world->journey->place_reached.connect(
        [wallet](std::string name, double) { wallet->earn_once("place:" + name, 50, "First visit"); });
    if (!world->car) {
        Vehicle* car = world->add<Vehicle>("Car");
        car->kin_wheelbase = VehicleCatalog::kin_wheelbase("car");
        car->setup(nullptr, &world->terrain, false);
        car->lake_center = world->lake_center;
        car->water_y = world->lake_water_y;
        car->obstacles = &world->obstacles;
        car->tree_grid = &world->tree_grid;
        const glm::vec3 p3 = world->road_points[3], p9 = world->road_points[9];
        world->spawn_point = p3;
        world->spawn_yaw = std::atan2(-(p9.x - p3.x), -(p9.z - p3.z));
        world->_place_at_spawn(car);
        world->car = car;
    }
    if (!world->active_vehicle) world->active_vehicle = world->car;
    Vehicle* car = world->active_vehicle;
    car->auto_drive = true;

    std::vector<std::pair<std::string, double>> reached;
    world->journey->place_reached.connect([&](std::string name, double secs) { reached.push_back({name, secs}); });
    world->begin_drive();

    const double dt = SceneTree::PHYSICS_DT;
    const int frames = static_cast<int>(game_seconds / dt + 0.5);
    double frame_ms = 0.0;
    for (int i = 0; i < frames; ++i) {
        ride_on(pilot, world->terrain, *car);
        const auto t0 = std::chrono::steady_clock::now();
        tree.iteration_dt(dt);
        frame_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }

    const Journey& log = *world->journey;
    std::printf("boot: %.0f ms\n", boot_ms);
    std::printf("frames: %d (%.0f s of game time)\n", frames, game_seconds);
    for (const auto& [name, secs] : reached)
        std::printf("reached %s after %s\n", name.c_str(), Journey::clock(secs).c_str());
    std::printf("road distance: %.0f m of %.0f m\n", world->_road_dist_of(glm::vec3(car->step_transform()[3])),
                world->road_total);
    std::printf("ride: %.0f m, %zu places, %lld coins, %.3f ms/frame\n", log.trip_m, log.trip_places.size(),
                static_cast<long long>(wallet->balance()), frame_ms / frames);
    return 0;
}
