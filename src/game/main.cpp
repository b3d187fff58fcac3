// The program's entry: reads the command line, brings up the platform and runs
// the main loop until the window closes or the frame budget is spent.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/GamePaths.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/platform/Platform.h"

using namespace hv;

namespace {

struct Options {
    bool headless = false;
    long frames = -1; // run forever
};

bool parse_options(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames" && i + 1 < argc) {
            char* end = nullptr;
            long n = std::strtol(argv[++i], &end, 10);
            if (!end || *end || n < 0) {
                std::fprintf(stderr, "hillvane: --frames wants a whole number, got '%s'\n", argv[i]);
                return false;
            }
            o.frames = n;
        } else if (a == "--help" || a == "-h") {
            std::printf("usage: hillvane [--headless] [--frames N]\n");
            std::exit(0);
        } else {
            std::fprintf(stderr, "hillvane: unknown option '%s' (try --help)\n", a.c_str());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!parse_options(argc, argv, opt)) return 2;

    GamePaths::mount_game_folders();

    // Headless runs step a fixed 60 Hz clock so they are reproducible.
    std::unique_ptr<Clock> clock;
    StepClock* step_clock = nullptr;
    if (opt.headless) {
        auto sc = std::make_unique<StepClock>();
        step_clock = sc.get();
        clock = std::move(sc);
    } else {
        clock = std::make_unique<RealClock>();
    }

    std::unique_ptr<Platform> platform = std::make_unique<HeadlessPlatform>();
    WindowConfig wc;
    if (!platform->init(wc)) {
        Log::error("hillvane: could not start the platform");
        return 1;
    }
    if (!opt.headless) Log::warning("hillvane: no window backend in this build yet; running headless");

    SceneTree tree(clock.get());
    std::vector<InputEvent> events;
    long frame = 0;
    while (opt.frames < 0 || frame < opt.frames) {
        bool quit = false;
        events.clear();
        platform->poll_events(events, quit);
        if (quit) break;
        for (auto& ev : events)
            tree.push_input(ev);
        if (step_clock) step_clock->advance(SceneTree::PHYSICS_DT);
        if (!tree.iteration()) break;
        platform->swap_buffers();
        ++frame;
    }
    int code = tree.exit_code();
    platform->shutdown();
    return code;
}
