// Cost of the UI per frame: layout and draw list of a menu-sized screen (a HUD
// layer plus a scrolling list of buttons), and routing pointer motion over it.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "engine/core/GamePaths.h"
#include "engine/core/SceneTree.h"
#include "engine/ui/Button.h"
#include "engine/ui/Font.h"
#include "engine/ui/FontFace.h"
#include "engine/ui/Gui.h"
#include "engine/ui/HBoxContainer.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollContainer.h"
#include "engine/ui/UiLayer.h"
#include "engine/ui/VBoxContainer.h"

using namespace hv;

// Gets fonts in place, builds one fixed node tree, then times two separate loops over it: draw
// list builds first, pointer events second. The loop code changes no node between draw list
// builds, so that figure is for an unchanging screen after a warm-up build. Each figure is the
// loop's total time divided by the frame count.
int main() {
    const bool short_run = std::getenv("HV_BENCH_SHORT") != nullptr;
    const int frames = short_run ? 100 : 1000;
    GamePaths::mount_game_folders();
    Font::load_default();
    if (Font::default_font()->faces().empty()) {
        // No baked assets: the same files from the system.
        for (const char* f : {"NotoSans-Regular.ttf", "NotoSansDevanagari-Regular.ttf", "NotoSansSymbols2-Regular.ttf"})
            Font::default_font()->add_fallback(FontFace::load_file(std::string("/usr/share/fonts/truetype/noto/") + f));
    }
    // Declared before the Gui that is built on it, so it is destroyed after it.
    SceneTree tree;
    Gui gui(tree);
    gui.set_window_size({1920, 1080});
    auto* hud = tree.root()->add<UiLayer>("Hud", 1);
    // Lines sit 30 px apart and are 28 px high, the last at 400 to 428. Odd and even lines
    // alternate scripts, so both Latin and Devanagari text are laid out.
    for (int i = 0; i < 14; ++i) {
        auto* l = hud->add<Label>("Line", i % 2 ? "Next: Bhowali  •  4.2 km" : "पहले गाड़ी रोकें, फिर उतरें");
        l->set_offsets({14.0f, 10.0f + 30 * i, 600.0f, 38.0f + 30 * i});
        l->look.shadow_color = {0, 0, 0, 0.6f};
    }
    auto* menu = tree.root()->add<UiLayer>("Menu", 5);
    auto* scroll = menu->add<ScrollContainer>();
    scroll->set_offsets({700, 40, 1200, 680});
    auto* list = scroll->add<VBoxContainer>();
    // Starts at the 14 HUD labels; each row adds itself, its button and its price, giving 14 + 60
    // * 3 = 194. The layers, the scroll container and the list are not counted.
    int controls = 14;
    for (int i = 0; i < 60; ++i) {
        auto* row = list->add<HBoxContainer>();
        auto* b = row->add<Button>("Buy", "Buy for 250");
        // At 48 px or more a row, the 60 rows need at least 2880 px against a 640 px view, so most
        // lie outside it.
        b->custom_minimum_size = {0, 48};
        b->size_flags_horizontal = SizeFlags::EXPAND_FILL;
        row->add<Label>("Price", "सेटिंग्स  ★★★☆");
        controls += 3;
    }
    gui.build_draw_list(); // warm the shape cache and the atlas
    auto t0 = std::chrono::steady_clock::now();
    size_t verts = 0, batches = 0;
    for (int f = 0; f < frames; ++f) {
        const DrawList& dl = gui.build_draw_list();
        // Overwritten, not summed: the printed counts are the last frame's.
        verts = dl.vertices().size();
        batches = dl.batches().size();
    }
    const double draw_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / frames;
    t0 = std::chrono::steady_clock::now();
    // x sweeps 900 to 1199 and wraps, staying over the scrolling list; a short run stops at 999.
    for (int f = 0; f < frames; ++f)
        tree.route_input(InputEvent::motion({900.0f + f % 300, 300.0f}, {1, 0}));
    const double input_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / frames;
    std::printf("controls: %d\nvertices: %zu\nbatches: %zu\n", controls, verts, batches);
    std::printf("pointer motion: %.3f ms per event\n", input_ms);
    std::printf("ui frame: %.3f ms per layout and draw list (%d controls)\n", draw_ms, controls);
    return 0;
}
