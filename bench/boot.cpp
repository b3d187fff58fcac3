// Builds the whole world inside another scene from the baked data, the way tests
// do, and prints what each boot stage took (the mean of several boots; one with
// HV_BENCH_SHORT=1), then the villages' own share of their stages: the plan
// read from the baked plan file, the search made when that file is missing or
// damaged, and the build. Ends with the line "boot total: <ms> ms".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/Files.h"
#include "engine/core/GamePaths.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/core/Vfs.h"
#include "game/places/Hamlets.h"
#include "game/vehicles/VehicleExtras.h"
#include "game/world/World.h"

using namespace hv;

namespace {

// The baked folders sit one level above the bench unless the environment says otherwise.
bool mount_baked() {
    const std::string above = Files::dirname(GamePaths::program_dir());
    std::string data = GamePaths::data_dir(), assets = GamePaths::assets_dir();
    if (!std::getenv("HILLVANE_DATA_DIR") && !Files::exists(Files::join(data, "heights.bin")))
        data = Files::join(above, "data");
    if (!std::getenv("HILLVANE_ASSETS_DIR") && !Files::is_dir(assets)) assets = Files::join(above, "assets");
    if (!Files::exists(Files::join(data, "heights.bin")) || !Vfs::main().mount_dir(data, "data")) return false;
    Vfs::main().mount_dir(assets, "assets");
    return true;
}

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

struct VillageTimes {
    double from_file = 0.0, search = 0.0, build = 0.0;
    size_t villages = 0, camps = 0, houses = 0, animals = 0, fires = 0;
    bool read_file = false;
};

// The villages planned and built again beside the booted world's own.
VillageTimes time_villages(World* world, int runs, const std::string& scratch) {
    VillageTimes vt;
    const Hamlets::Inputs in = world->hamlets_inputs();
    // The world's boards, ground and glow; nobody moves in.
    Hamlets::Host host;
    host.signs = world->place_signs;
    host.terrain_view = world->terrain_view;
    host.glow = VehicleExtras::glow_texture();
    for (int r = 0; r < runs; ++r) {
        Hamlets h;
        auto t0 = std::chrono::steady_clock::now();
        h.plan(in);
        vt.from_file += ms_since(t0) / runs;
        vt.read_file = h.from_file;
        t0 = std::chrono::steady_clock::now();
        h.build(host);
        vt.build += ms_since(t0) / runs;
        vt.villages = h.villages.size();
        vt.camps = h.camps.size();
        vt.houses = size_t(h.houses_built);
        vt.animals = h.cattle.size();
        vt.fires = h.fires.size();
    }
    // A damaged plan file over the baked one: the plan is searched afresh.
    const std::string dir = Files::join(scratch, "plan");
    if (Files::make_dirs(dir) && Files::write_atomic(Files::join(dir, "hamlets_plan.bin"), "damaged") &&
        Vfs::main().mount_dir(dir, "data")) {
        for (int r = 0; r < runs; ++r) {
            Hamlets h;
            const auto t0 = std::chrono::steady_clock::now();
            h.plan(in);
            vt.search += ms_since(t0) / runs;
        }
        Vfs::main().unmount(dir);
    }
    return vt;
}

} // namespace

int main() {
    const bool short_run = std::getenv("HV_BENCH_SHORT") != nullptr;
    const int runs = short_run ? 1 : 5;
    if (!mount_baked()) {
        std::fprintf(stderr, "boot: no baked data folder (set HILLVANE_DATA_DIR or build the bake)\n");
        return 1;
    }
    // The player's own settings must not change what is measured.
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/hv-bench-boot.XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    const char* user = ::mkdtemp(buf.data());
    if (!user) {
        std::fprintf(stderr, "boot: cannot make a scratch per-user folder\n");
        return 1;
    }
    ::setenv("HILLVANE_USER_DIR", user, 1);
    Log::set_hook([](Log::Level, const std::string&) {});
    Log::set_quiet(true);

    const auto& steps = World::_boot_steps();
    std::vector<double> ms(steps.size(), 0.0);
    VillageTimes vt;
    for (int r = 0; r < runs; ++r) {
        SceneTree tree;
        Node* host = tree.root()->add<Node>("Host");
        World* world = static_cast<World*>(host->add_child(std::make_unique<World>()));
        const auto& times = world->boot_times();
        if (times.size() != steps.size()) {
            std::fprintf(stderr, "boot: the world ran %zu stages, not %zu\n", times.size(), steps.size());
            return 1;
        }
        for (size_t i = 0; i < times.size(); ++i)
            ms[i] += times[i].ms / runs;
        if (r + 1 == runs) vt = time_villages(world, short_run ? 1 : 3, user);
    }
    Log::set_quiet(false);
    Log::set_hook(nullptr);
    Files::remove_tree(user);

    double total = 0.0;
    std::printf("boot stages, mean of %d boot%s inside another scene:\n", runs, runs == 1 ? "" : "s");
    for (size_t i = 0; i < steps.size(); ++i) {
        std::printf("  %2zu %-34s %9.3f ms\n", i + 1, steps[i].text, ms[i]);
        total += ms[i];
    }
    std::printf("villages (%zu villages, %zu camps, %zu houses, %zu animals, %zu fires):\n", vt.villages, vt.camps,
                vt.houses, vt.animals, vt.fires);
    std::printf("  plan from the baked plan file %s %9.3f ms\n", vt.read_file ? "    " : "(not read!)", vt.from_file);
    std::printf("  plan searched (file damaged)      %9.3f ms\n", vt.search);
    std::printf("  build (no people)                 %9.3f ms\n", vt.build);
    std::printf("boot total: %.3f ms\n", total);
    return 0;
}
