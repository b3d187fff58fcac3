// The world's own work per frame, headless: the world booted inside another
// scene from the baked data, a ride begun on auto drive up the main road with
// the traffic at its highest density, and two minutes of game time (thirty
// seconds with HV_BENCH_SHORT=1) stepped at 60 frames a second. Nothing is
// drawn. Prints the traffic's share and ends with the whole world's logic per
// frame and the number of agents it ran. The birds and the animals run inside
// the world's frame; their own share is timed on top, with the car standing by
// the busiest stretch of animals.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/game/vehicles/RoadPilot.h"
#include "engine/core/Files.h"
#include "engine/core/GamePaths.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/core/Vfs.h"
#include "game/nature/Birds.h"
#include "game/nature/Wildlife.h"
#include "game/vehicles/Traffic.h"
#include "game/people/RiderFigures.h"
#include "game/places/RoadsideLife.h"
#include "game/people/Townsfolk.h"
#include "game/world/World.h"

using namespace hv;

namespace {

bool mount(const char* what) {
    std::string dir = Files::join(GamePaths::program_dir(), what);
    if (!Files::is_dir(dir)) dir = Files::join(Files::dirname(GamePaths::program_dir()), what);
    return Files::is_dir(dir) && Vfs::main().mount_dir(dir, what);
}

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main() {
    const bool short_run = std::getenv("HV_BENCH_SHORT") != nullptr;
    const double game_seconds = short_run ? 30.0 : 120.0;
    if (!mount("data") || !Vfs::main().exists("data/heights.bin")) {
        std::fprintf(stderr, "world: no baked data folder next to the bench (build the bake first)\n");
        return 1;
    }
    mount("assets");
    Log::set_quiet(true);

    SceneTree tree;
    Node* scene = tree.root()->add<Node>("Bench");
    World* world = scene->add<World>();
    hvtest::RoadPilot pilot(world->terrain);
    if (!world->terrain.has_road_bake() || !pilot.ok() || !world->active_vehicle) {
        std::fprintf(stderr, "world: the data folder has no road bake or the world no vehicle\n");
        return 1;
    }
    Traffic* traffic = world->traffic;
    if (traffic) {
        traffic->set_density(1.0f);
        // The bench runs the traffic's fixed-rate work itself, to time it on its own.
        traffic->set_physics_process(false);
    }
    Vehicle* car = world->active_vehicle;
    car->auto_drive = true;
    // Every rider group moved and placed each frame, wherever the camera is; one
    // group rides up behind the car and one comes down towards it, so their
    // riders are close to for much of the ride.
    if (world->roadside && world->roadside->riders.groups.size() >= 3) {
        RiderGroups& rg = world->roadside->riders;
        rg.place_all = true;
        const float at = world->_road_dist_of(glm::vec3(car->step_transform()[3]));
        rg.groups[0].dist = std::max(at - 120.0f, RiderGroups::TURN_M + 5.0f);
        rg.groups[0].dir = 1;
        rg.groups[2].dist = at + 700.0f;
        rg.groups[2].dir = -1;
    }
    world->begin_drive();

    const double dt = SceneTree::PHYSICS_DT;
    const int frames = static_cast<int>(game_seconds / dt + 0.5);
    double world_ms = 0.0, traffic_ms = 0.0, worst_traffic = 0.0;
    int most_bodies = 0, body_frames = 0;
    for (int i = 0; i < frames; ++i) {
        pilot.drive(*car);
        auto t0 = std::chrono::steady_clock::now();
        tree.iteration_dt(dt);
        world_ms += ms_since(t0);
        if (world->rider_figures && world->rider_figures->shown() > 0) {
            most_bodies = std::max(most_bodies, world->rider_figures->shown());
            ++body_frames;
        }
        if (traffic) {
            t0 = std::chrono::steady_clock::now();
            traffic->physics_process(dt);
            const double t = ms_since(t0);
            traffic_ms += t;
            worst_traffic = std::max(worst_traffic, t);
        }
    }
    // The worst case on top: every vehicle within 600 m of the player, so each is
    // stepped every tick (ten seconds of it).
    double near_ms = 0.0;
    const int near_frames = 600;
    if (traffic && !traffic->_roads.empty()) {
        traffic->_update_player_road(true);
        const float at = traffic->_player.fi;
        for (int i = 0; i < traffic->vehicle_count(); ++i)
            traffic->place_vehicle(i, "main", at + float((i / 2) * 6 + 10), i % 2 ? 1 : -1);
        for (int i = 0; i < near_frames; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            traffic->physics_process(dt);
            near_ms += ms_since(t0);
        }
        std::printf("traffic, every vehicle near: %.3f ms/frame\n", near_ms / near_frames);
    }
    // The animals and birds on their own: the car parked where most groups are
    // within the step reach, every group there stepped and drawn each frame.
    double life_ms = 0.0, worst_life = 0.0;
    int stepped = 0;
    Wildlife* wl = world->wildlife;
    Birds* birds = world->birds;
    if (wl && !wl->groups.empty()) {
        glm::vec3 best = wl->groups[0]->home;
        int best_n = 0;
        for (const auto& g : wl->groups) {
            int n = 0;
            for (const auto& o : wl->groups)
                if (std::hypot(o->home.x - g->home.x, o->home.z - g->home.z) <= Wildlife::STEP_M)
                    n += int(o->members.size());
            if (n > best_n) {
                best_n = n;
                best = g->home;
            }
        }
        stepped = best_n;
        for (int i = 0; i < near_frames; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            wl->step(float(dt), best + glm::vec3(0.0f, 0.0f, float(i % 120)), 9.0f, false);
            wl->draw_near(best);
            if (birds) {
                birds->step(float(dt));
                birds->draw();
            }
            const double t = ms_since(t0);
            life_ms += t;
            worst_life = std::max(worst_life, t);
        }
        std::printf("animals and birds, busiest stretch: %.3f ms/frame (worst %.3f ms), %d animals stepped of %zu\n",
                    life_ms / near_frames, worst_life, stepped, wl->animals.size());
    }
    // A held key's repeats, each routed through the whole booted world as a
    // frame's input is: the nodes' pass, then the pass for what the UI leaves.
    const int repeats = 2000;
    const auto t_in = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i)
        tree.route_input(InputEvent::key(Key::W, true, true));
    const double input_ms = ms_since(t_in) / repeats;
    tree.route_input(InputEvent::key(Key::W, false));
    std::printf("input: %.4f ms an event (a held key's repeats)\n", input_ms);
    int animals = wl ? int(wl->animals.size()) : 0;
    int bird_n = 0;
    if (birds) {
        for (const auto* list : {&birds->flocks, &birds->singles})
            for (const auto& f : *list)
                bird_n += int(f.birds.size());
        bird_n += int(birds->perched.size());
        for (const auto& p : birds->near_parties)
            bird_n += int(p.birds.size());
    }
    const int agents = (traffic ? traffic->active_count() : 0) + animals + bird_n;
    std::printf("frames: %d (%.0f s of game time)\n", frames, game_seconds);
    std::printf("road distance: %.0f m of %.0f m\n", world->_road_dist_of(glm::vec3(car->step_transform()[3])),
                world->road_total);
    std::printf("traffic: %.3f ms/frame (worst %.3f ms), %d vehicles, %d horns\n", traffic_ms / frames, worst_traffic,
                traffic ? traffic->active_count() : 0, traffic ? traffic->horns_sounded : 0);
    if (world->roadside)
        std::printf("rider groups: %zu groups, %d riders placed every frame; up to %d in their own bodies, in %d "
                    "frames\n",
                    world->roadside->riders.groups.size(), world->roadside->riders.rider_count(), most_bodies,
                    body_frames);
    // The town's standing figures and Mall Road's walkers are posed in every frame of it.
    if (world->townsfolk)
        std::printf("people: %zu standing figures and %zu Mall Road walkers posed every frame\n",
                    world->townsfolk->standing.size(), world->townsfolk->walkers.size());
    std::printf("world with the busiest animals: %.3f ms/frame logic\n",
                (world_ms + traffic_ms) / frames + life_ms / std::max(near_frames, 1));
    std::printf("world: %.3f ms/frame logic, %d agents (%d vehicles, %d animals, %d birds)\n",
                (world_ms + traffic_ms) / frames, agents, traffic ? traffic->active_count() : 0, animals, bird_n);
    return 0;
}
