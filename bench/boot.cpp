// Builds the whole world inside another scene from the baked data, the way tests
// do, and prints what each boot stage took (the mean of several boots; one with
// HV_BENCH_SHORT=1), ending with the line "boot total: <ms> ms".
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
    std::printf("boot total: %.3f ms\n", total);
    return 0;
}
