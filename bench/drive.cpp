// A vehicle on auto drive up the baked main road for ten minutes of game time
// (one with HV_BENCH_SHORT=1), headless, stepped at 60 Hz: what one vehicle's
// fixed-rate step costs, with the scripted driver that steers it.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/game/vehicles/RoadPilot.h"
#include "engine/core/Files.h"
#include "engine/core/GamePaths.h"
#include "engine/core/Vfs.h"
#include "game/vehicles/Vehicle.h"
#include "game/vehicles/VehicleCatalog.h"
#include "game/world/World.h"

using namespace hv;

int main() {
    // Any value of the variable shortens the run, even 0 or an empty one.
    const bool short_run = std::getenv("HV_BENCH_SHORT") != nullptr;
    const double game_seconds = short_run ? 60.0 : 600.0;
    // The bench sits one folder below the build's data folder.
    std::string dir = GamePaths::data_dir();
    // The other folder is tried only when HILLVANE_DATA_DIR is unset, so a wrong setting ends in
    // the error below instead of measuring different data.
    if (!std::getenv("HILLVANE_DATA_DIR") && !Files::exists(Files::join(dir, "heights.bin")))
        dir = Files::join(Files::dirname(GamePaths::program_dir()), "data");
    if (!Files::exists(Files::join(dir, "heights.bin")) || !Vfs::main().mount_dir(dir, "data")) {
        std::fprintf(stderr, "drive: no baked data folder (set HILLVANE_DATA_DIR or build the bake)\n");
        return 1;
    }
    World world;
    world._load_data();
    // Made from the loaded terrain, so it has to come after the load.
    hvtest::RoadPilot pilot(world.terrain);
    if (!world.terrain.has_road_bake() || !pilot.ok()) {
        std::fprintf(stderr, "drive: the data folder has no road bake\n");
        return 1;
    }

    Vehicle car("Car");
    car.kin_wheelbase = VehicleCatalog::kin_wheelbase("car");
    car.setup(nullptr, &world.terrain, false);
    car.lake_center = world.lake_center;
    car.water_y = world.lake_water_y;
    car.auto_drive = true;
    car.active = true;
    const float* s = world.terrain.section(pilot.first() + 20);
    // The signs make yaw 0 stand for TX 0 and TZ -1, while TX 1 and TZ 0 give minus a quarter
    // turn.
    car.place_at({s[TerrainData::CX], 0.0f, s[TerrainData::CZ]}, std::atan2(-s[TerrainData::TX], -s[TerrainData::TZ]));

    // 36000 steps for the full run and 3600 for the short one.
    const int steps = static_cast<int>(game_seconds * 60.0);
    const double dt = 1.0 / 60.0;
    double metres = 0.0, step_ns = 0.0, top = 0.0;
    int off_road = 0, airborne = 0;
    glm::vec3 last = car.sim_position();
    for (int i = 0; i < steps; ++i) {
        // The pilot acts before the clock is read, so its own cost stays out of the time per step.
        pilot.drive(car);
        const auto t0 = std::chrono::steady_clock::now();
        car.physics_process(dt);
        const auto t1 = std::chrono::steady_clock::now();
        step_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
        const glm::vec3 p = car.sim_position();
        // Distance is summed step by step over x and z, so bends count in full and climbing adds
        // nothing.
        metres += glm::length(glm::vec2(p.x - last.x, p.z - last.z));
        last = p;
        top = std::max(top, static_cast<double>(car.get_speed_kmh()));
        // Adds 1 for a step that ends off the road. The count is only printed and does not change
        // the exit code.
        off_road += !world.terrain.on_road(p.x, p.z);
        airborne += car.airborne;
    }
    // Nanoseconds to microseconds: 72000000 ns over 36000 steps is 2.00 us each.
    const double us_per_step = step_ns / steps / 1000.0;
    std::printf("steps: %d\n", steps);
    // The mean is over game time, not the time the bench took: 6000 m in 600 s is 10 m/s, or 36
    // km/h.
    std::printf("mean speed: %.1f km/h, top %.1f km/h\n", metres / game_seconds * 3.6, top);
    std::printf("steps off the road: %d, airborne: %d\n", off_road, airborne);
    std::printf("drive: %.0f m in %.0f s game time, %.2f us/step\n", metres, game_seconds, us_per_step);
    return 0;
}
