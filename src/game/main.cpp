// The program's entry: reads the command line, brings up the platform, starts
// the launch hand-off (an installed update pack first, then the world) and runs
// the main loop until the window closes or the frame budget is spent. In the
// browser the page calls one frame at a time instead of a loop.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/audio/AudioServer.h"
#include "engine/core/GamePaths.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/core/UserDir.h"
#include "engine/platform/HeapTuning.h"
#include "engine/platform/LocalService.h"
#include "engine/platform/Platform.h"
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "engine/core/WebUserStore.h"
#include "engine/platform/WebPlatform.h"
#else
#include "engine/platform/SdlPlatform.h"
#endif
#include "engine/render/GlRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/ui/Font.h"
#include "engine/ui/GlUiDrawer.h"
#include "engine/ui/Gui.h"
#include "game/core/GameSettings.h"
#include "game/core/InputMap.h"
#include "game/update/Updater.h"
#include "game/world/Launch.h"
#include "game/world/World.h"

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
        } else if (a == "--quick-play") {
            World::launch_quick_play = true;
        } else if (a == "--invite" && i + 1 < argc) {
            // An invite link (or a bare room code): the room is joined from the title.
            World::launch_invite = argv[++i];
            if (World::launch_invite.find("room=") == std::string::npos)
                World::launch_invite = "room=" + World::launch_invite;
        } else if (a == "--help" || a == "-h") {
            std::printf("usage: hillvane [--headless] [--frames N] [--invite LINK] [--quick-play]\n");
            std::exit(0);
        } else {
            std::fprintf(stderr, "hillvane: unknown option '%s' (try --help)\n", a.c_str());
            return false;
        }
    }
    return true;
}

// Everything the running game holds, kept off the stack so that the browser's
// frame-by-frame calls find it.
struct Game {
    Options opt;
    std::unique_ptr<Clock> clock;
    StepClock* step_clock = nullptr;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<Renderer> renderer;
    GlRenderer* gl_renderer = nullptr;
    std::unique_ptr<GlUiDrawer> ui_drawer;
    std::unique_ptr<SceneTree> tree;
    std::unique_ptr<Gui> gui;
    LocalService service;
    std::vector<InputEvent> events;
    long frame = 0;

    // Brings up the window, the renderer and the start scene; false (and an exit
    // code in `code`) when the game cannot run here.
    bool start(int& code);
    // One frame; false when the game is over.
    bool step();
    // Lets go of everything; the game's exit code.
    int finish();
};

bool Game::start(int& code) {
    // A file-size limit must fail a save, not end the game; a crash's temp files go.
    UserDir::prepare_for_saves();

    GamePaths::mount_game_folders();

    // Sign in, Online and the update check work out of the box: with no address
    // in settings.cfg for one of them, the game runs its own service on this
    // machine (shared with the player's other games) before the world reads
    // where to go. A configured address wins for its own use.
    if (!GameSettings::names_every_service()) {
        if (!LocalService::supported())
            Log::info("online: this build has no service of its own; the page's site serves it");
        else if (service.start())
            LocalService::set_current(&service);
        else
            Log::info("online: no game service (" + service.error() +
                      "); Sign in and Online need an address in settings.cfg");
    }

    // Headless runs step a fixed 60 Hz clock so they are reproducible.
    if (opt.headless) {
        auto sc = std::make_unique<StepClock>();
        step_clock = sc.get();
        clock = std::move(sc);
    } else {
        clock = std::make_unique<RealClock>();
    }

    // A window with GL, or (headless) no window and the null renderer, which
    // walks the same scene and counts the same draws.
    if (opt.headless)
        platform = std::make_unique<HeadlessPlatform>();
    else
#ifdef __EMSCRIPTEN__
        platform = std::make_unique<WebPlatform>();
#else
        platform = std::make_unique<SdlPlatform>();
#endif
    WindowConfig wc;
    if (!platform->init(wc)) {
        Log::error("hillvane: could not open the game window (is a display available? try --headless)");
        code = 1;
        return false;
    }
    if (platform->has_gl_context()) {
        auto gl = std::make_unique<GlRenderer>();
        if (!gl->init()) {
            Log::error("hillvane: the graphics driver cannot run the game (OpenGL 3.3 or ES 3.0 needed)");
            platform->shutdown();
            code = 1;
            return false;
        }
        gl->set_screen_size(platform->drawable_size());
        gl_renderer = gl.get();
        renderer = std::move(gl);
        // Without its UI the game cannot be played, but the world still runs and draws.
        ui_drawer = std::make_unique<GlUiDrawer>();
        if (!ui_drawer->init()) {
            Log::error("hillvane: the UI cannot be drawn on this graphics driver");
            ui_drawer.reset();
        }
    } else {
        renderer = std::make_unique<NullRenderer>();
        renderer->main_view().size = platform->window_size();
    }
    // Without a sound card the game still runs, mixing into memory.
    AudioServer::main().open_output(opt.headless);

    Renderer::set_current(renderer.get());
    Platform::set_current(platform.get());
    tree = std::make_unique<SceneTree>(clock.get());
    InputMap::install(tree->input());
    gui = std::make_unique<Gui>(*tree, platform.get());
    gui->set_window_size(platform->window_size());
    GlRenderer* glr = gl_renderer;
    Platform* pp = platform.get();
    Gui* g = gui.get();
    platform->on_resized = [glr, pp, g](glm::ivec2) {
        if (glr) glr->set_screen_size(pp->drawable_size());
        g->set_window_size(pp->window_size());
    };
    renderer->main_view().world = tree->root();
    tree->set_draw_handler([this]() {
        renderer->set_time(tree->clock().now_sec());
        renderer->draw_frame();
        const DrawList& ui = gui->build_draw_list();
        if (ui_drawer) ui_drawer->draw(ui, platform->drawable_size());
    });

    // The start scene: it lays an installed update pack over the game's folders and
    // at the end of the first frame hands over to the world. Fonts are read after
    // it, so a pack's fonts win too.
    tree->root()->add<Launch>();
    Font::load_default();
    return true;
}

bool Game::step() {
    if (opt.frames >= 0 && frame >= opt.frames) return false;
    bool quit = false;
    events.clear();
    platform->poll_events(events, quit);
    if (quit) return false;
    for (auto& ev : events)
        tree->push_input(ev);
    if (step_clock) step_clock->advance(SceneTree::PHYSICS_DT);
    if (!tree->iteration()) return false;
    AudioServer::main().poll(tree->last_frame_dt());
    platform->swap_buffers();
    platform->end_frame();
    ++frame;
    return true;
}

int Game::finish() {
    int code = tree->exit_code();
    AudioServer::main().close();
    if (ui_drawer) ui_drawer->release();
    ui_drawer.reset();
    renderer.reset(); // its GL objects go while the context is still there
    platform->shutdown();
    // The service stops once no other game holds it.
    service.stop();
    return code;
}

#ifdef __EMSCRIPTEN__
// The browser build: the player's saved files load from IndexedDB first, then the
// game starts, then one frame per call until the game ends.
Game* g_game = nullptr;
bool g_started = false;

void web_frame() {
    Game& game = *g_game;
    if (!g_started) {
        if (!WebUserStore::ready()) return; // wait for the saved files, a frame at a time
        if (WebUserStore::failed())
            Log::warning("hillvane: this browser keeps no saved files; progress lasts until the page closes");
        int code = 0;
        g_started = true;
        if (!game.start(code)) {
            emscripten_cancel_main_loop();
            return;
        }
    }
    if (!game.step()) {
        emscripten_cancel_main_loop();
        game.finish();
    }
}
#endif

} // namespace

int main(int argc, char** argv) {
    HeapTuning::keep_freed_memory();
    Game* game = new Game; // lives as long as the program (the browser keeps calling it)
    if (!parse_options(argc, argv, game->opt)) return 2;

#ifdef __EMSCRIPTEN__
    (void)argv;
    g_game = game;
    WebUserStore::mount(GamePaths::user_dir());
    // The browser paces the frames (0: its display rate); main returns into the page.
    emscripten_set_main_loop(web_frame, 0, 0);
    return 0;
#else
    int code = 0;
    if (!game->start(code)) return code;
    while (game->step()) {
    }
    code = game->finish();
    // A freshly installed update runs from the next start: the dialog's restart
    // ends the game, and it starts again here with the same arguments.
    if (Updater::restart_wanted && code == 0) {
#if defined(__linux__) || defined(__APPLE__) || defined(__FreeBSD__)
        std::fflush(nullptr);
#if defined(__linux__)
        execv("/proc/self/exe", argv);
#endif
        execv(argv[0], argv);
        Log::warning("hillvane: could not start the game again; open it to play the update");
#endif
    }
    delete game;
    return code;
#endif
}
