// Draws a small screen with real GL (software Mesa under Xvfb) and checks the
// pixels: text inside the boxes it belongs to, the icon, the bar's fill.
#include <cstdlib>
#include <string>

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "UiTestFonts.h"
#include "engine/core/Files.h"
#include "engine/core/SceneTree.h"
#include "engine/ui/Button.h"
#include "engine/ui/GlUiDrawer.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Label.h"
#include "engine/ui/LineEdit.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/UiLayer.h"
#include "support/XDisplay.h"

// Mesa, X and SDL keep some allocations for the life of the process; they are
// not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libGLX\nleak:libGL.so\nleak:libEGL\nleak:libgallium\nleak:libLLVM\nleak:libSDL2\nleak:libX11\n"
           "leak:libxcb\nleak:libdbus\nleak:libglapi\nleak:dri\n";
}

using namespace hv;

namespace {

struct Box {
    int x, y, w, h;
};

} // namespace

// One private X server, window and off-screen target for every test here: SDL
// keeps its first display for the life of the process.
class RenderTest : public ::testing::Test {
protected:
    static constexpr int W = 1280, H = 720;
    static void SetUpTestSuite() {
        x = new hvtest::XDisplay{420};
        if (!x->ok()) return;
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        win = SDL_CreateWindow("ui test", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!win) return;
        ctx = SDL_GL_CreateContext(win);
        if (!ctx) return;
        // Drawn into an off-screen target: a hidden window's own buffer is undefined.
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    static void TearDownTestSuite() {
        if (ctx) {
            glDeleteRenderbuffers(1, &rb);
            glDeleteFramebuffers(1, &fbo);
            SDL_GL_DeleteContext(ctx);
        }
        if (win) SDL_DestroyWindow(win);
        ctx = nullptr;
        win = nullptr;
        // No SDL_Quit: it unloads the GL driver, and the leak checker could then no
        // longer tell the driver's own leftovers from ours.
        delete x;
        x = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(x && x->ok()) << "no X display and Xvfb would not start";
        ASSERT_TRUE(win && ctx) << SDL_GetError();
        ASSERT_TRUE(complete);
        hvtest::use_game_fonts();
    }
    // Draws the GUI's screen and reads it back, top row first; also saved as `png`.
    static Image draw(Gui& gui, const std::string& png) {
        Image shot;
        GlUiDrawer drawer;
        if (!drawer.init()) return shot;
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        drawer.draw(gui.build_draw_list(), {W, H});
        glFinish();
        shot.create(W, H);
        std::vector<uint8_t> rows(static_cast<size_t>(W) * H * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        for (int y = 0; y < H; ++y)
            std::copy_n(&rows[static_cast<size_t>(H - 1 - y) * W * 4], W * 4,
                        &shot.pixels[static_cast<size_t>(y) * W * 4]);
        shot.save_png(std::string(HV_BUILD_DIR) + "/" + png);
        drawer.release();
        return shot;
    }
    static hvtest::XDisplay* x;
    static SDL_Window* win;
    static SDL_GLContext ctx;
    static GLuint fbo, rb;
    static bool complete;
};
hvtest::XDisplay* RenderTest::x = nullptr;
SDL_Window* RenderTest::win = nullptr;
SDL_GLContext RenderTest::ctx = nullptr;
GLuint RenderTest::fbo = 0;
GLuint RenderTest::rb = 0;
bool RenderTest::complete = false;

TEST_F(RenderTest, ScreenWithHindiLabelButtonFieldAndBar) {
    {
        SceneTree tree;
        Gui gui(tree);
        gui.set_window_size({W, H});
        auto* layer = tree.root()->add<UiLayer>("Screen", 1);
        auto* panel = layer->add<Panel>("Panel");
        panel->set_offsets({100, 100, 700, 600});
        panel->style.bg_color = {0.045f, 0.075f, 0.105f, 1.0f};
        panel->style.set_corner_radius_all(14);

        auto* label = panel->add<Label>("Hindi", "पहले गाड़ी रोकें");
        label->set_offsets({20, 20, 580, 80});
        label->font_size = 36;
        label->look.color = {1, 1, 1, 1};

        auto* button = panel->add<Button>("Go", "START DRIVE");
        button->set_offsets({20, 120, 320, 180});
        Image icon;
        icon.create(24, 24, {255, 0, 255, 255});
        button->icon = std::make_shared<Texture>(icon, false);
        button->font_size = 20;

        auto* edit = panel->add<LineEdit>("Name");
        edit->set_offsets({20, 220, 420, 270});
        edit->font_size = 24;
        edit->set_text("Player");

        auto* bar = panel->add<ProgressBar>("Bar");
        bar->set_offsets({20, 320, 420, 350});
        bar->fill.bg_color = {0.0f, 1.0f, 0.0f, 1.0f};
        bar->background.bg_color = {0.0f, 0.0f, 0.4f, 1.0f};
        bar->set_value(50);

        GlUiDrawer drawer;
        ASSERT_TRUE(drawer.init());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        drawer.draw(gui.build_draw_list(), {W, H});
        glFinish();
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        Image shot;
        shot.create(W, H);
        std::vector<uint8_t> rows(static_cast<size_t>(W) * H * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        for (int y = 0; y < H; ++y)
            std::copy_n(&rows[static_cast<size_t>(H - 1 - y) * W * 4], W * 4,
                        &shot.pixels[static_cast<size_t>(y) * W * 4]);
        shot.save_png(std::string(HV_BUILD_DIR) + "/ui_render_test.png");

        auto count = [&](Box b, auto pred) {
            int n = 0;
            for (int y = b.y; y < b.y + b.h; ++y)
                for (int x = b.x; x < b.x + b.w; ++x)
                    n += pred(shot.pixel(x, y));
            return n;
        };
        auto bright = [](glm::u8vec4 p) { return p.r > 160 && p.g > 160 && p.b > 160; };
        auto magenta = [](glm::u8vec4 p) { return p.r > 200 && p.g < 60 && p.b > 200; };
        auto green = [](glm::u8vec4 p) { return p.g > 200 && p.r < 60 && p.b < 60; };
        auto rect_of = [](const Control* c) {
            glm::vec4 r = c->global_rect();
            return Box{static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.z), static_cast<int>(r.w)};
        };
        const Box lb = rect_of(label), bb = rect_of(button), eb = rect_of(edit), pb = rect_of(bar);
        // Hindi text: plenty of ink in the label's box, and its words really shaped
        // (the box holds the text's measured width, not one glyph per letter).
        EXPECT_GT(count(lb, bright), 400);
        const int text_w = static_cast<int>(label->combined_minimum_size().x);
        EXPECT_EQ(count({lb.x + text_w + 6, lb.y, lb.w - text_w - 6, lb.h}, bright), 0);
        // Between the label and the button there is only the panel.
        EXPECT_EQ(count({lb.x, lb.y + lb.h + 5, 500, 30}, bright), 0);
        EXPECT_GT(count(bb, magenta), 24 * 24 / 2);
        EXPECT_GT(count(bb, bright), 100);
        EXPECT_GT(count(eb, bright), 100);
        EXPECT_EQ(count({eb.x + eb.w + 10, eb.y, 100, eb.h}, bright), 0);
        const int half = pb.w / 2;
        EXPECT_GT(count({pb.x, pb.y, half - 2, pb.h}, green), (half - 2) * pb.h * 9 / 10);
        EXPECT_EQ(count({pb.x + half + 2, pb.y, half - 2, pb.h}, green), 0);
        // Outside the panel nothing was drawn.
        EXPECT_EQ(count({800, 0, 480, 720}, [](glm::u8vec4 p) { return p.r + p.g + p.b > 0; }), 0);
        drawer.release();
    }
}

namespace {

// The stretches of headline bar in a box: the row holding the longest run of
// ink is the bar's row; with one row either side, every run of inked columns
// at least `min_len` long is one unbroken stretch of bar. (Shorter runs are the
// separate tops some letters have, like the curl of अ.)
std::vector<std::pair<int, int>> headline_runs(const Image& shot, Box b, int min_len) {
    auto ink = [&](int x, int y) {
        const glm::u8vec4 p = shot.pixel(x, y);
        return p.r + p.g + p.b > 3 * 110;
    };
    int best_row = b.y, best = -1;
    for (int y = b.y; y < b.y + b.h; ++y) {
        int run = 0;
        for (int x = b.x; x < b.x + b.w; ++x) {
            run = ink(x, y) ? run + 1 : 0;
            if (run > best) best = run, best_row = y;
        }
    }
    std::vector<std::pair<int, int>> runs;
    int start = -1;
    for (int x = b.x; x <= b.x + b.w; ++x) {
        bool on = false;
        for (int y = best_row - 1; y <= best_row + 1 && x < b.x + b.w; ++y)
            on = on || ink(x, y);
        if (on && start < 0) start = x;
        if (!on && start >= 0) {
            if (x - start >= min_len) runs.emplace_back(start, x - 1);
            start = -1;
        }
    }
    return runs;
}

// Leftmost and rightmost inked columns of a box.
std::pair<int, int> ink_span(const Image& shot, Box b) {
    int lo = b.x + b.w, hi = -1;
    for (int y = b.y; y < b.y + b.h; ++y)
        for (int x = b.x; x < b.x + b.w; ++x) {
            const glm::u8vec4 p = shot.pixel(x, y);
            if (p.r + p.g + p.b > 3 * 110) lo = std::min(lo, x), hi = std::max(hi, x);
        }
    return {lo, hi};
}

} // namespace

// A spaced, bold Hindi header and a Hindi button as the menus draw them: every
// word's headline is one unbroken bar (no letter spacing inside a joined word),
// while the same spacing still widens a Latin header.
// A picture read from a file and only ever drawn goes up once and lets its
// pixels go; it draws on from its GL copy, with the next drawer too.
TEST_F(RenderTest, APictureOnlyDrawnLetsItsPixelsGoAndDrawsOn) {
    SceneTree tree;
    Gui gui(tree);
    gui.set_window_size({W, H});
    auto* layer = tree.root()->add<UiLayer>("Screen", 1);
    auto* button = layer->add<Button>("Go", "");
    button->set_offsets({100, 100, 300, 200});
    Image icon;
    icon.create(24, 24, {255, 0, 255, 255});
    button->icon = Texture::from_bytes(icon.encode_png(), "icon.png");
    ASSERT_TRUE(button->icon);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const Image shot = draw(gui, "ui_dropped_icon.png");
        ASSERT_FALSE(shot.empty());
        const glm::vec4 r = button->global_rect();
        int magenta = 0;
        for (int y = int(r.y); y < int(r.y + r.w); ++y)
            for (int x = int(r.x); x < int(r.x + r.z); ++x) {
                const glm::u8vec4 p = shot.pixel(x, y);
                magenta += p.r > 200 && p.g < 60 && p.b > 200;
            }
        EXPECT_GT(magenta, 24 * 24 / 2);
        EXPECT_TRUE(button->icon->pixels_dropped());
        EXPECT_TRUE(button->icon->image().empty());
        EXPECT_EQ(button->icon->width(), 24);
    }
}

TEST_F(RenderTest, SpacedHindiKeepsItsHeadlineWhileLatinIsSpaced) {
    SceneTree tree;
    Gui gui(tree);
    gui.set_window_size({W, H});
    auto* layer = tree.root()->add<UiLayer>("Screen", 1);
    auto spaced_bold = Font::variation(Font::default_font(), 0.35f, 4);

    auto* header = layer->add<Label>("Header", "अपनी सवारी चुनें");
    header->set_offsets({40, 40, 900, 110});
    header->font_size = 40;
    header->font = spaced_bold;
    header->look.color = {1, 1, 1, 1};

    auto* button = layer->add<Button>("SignIn", "साइन इन करें");
    button->set_offsets({40, 140, 440, 200});
    button->font_size = 24;
    button->font = Font::variation(Font::default_font(), 0.15f, 3);
    button->font_color = {1, 1, 1, 1};
    for (StyleBoxFlat* st : {&button->style_normal, &button->style_hover, &button->style_focus})
        st->bg_color = {0.05f, 0.08f, 0.1f, 1.0f};

    auto* latin = layer->add<Label>("Latin", "SETTINGS");
    latin->set_offsets({40, 240, 600, 300});
    latin->font_size = 30;
    latin->font = spaced_bold;
    latin->look.color = {1, 1, 1, 1};
    auto* latin_plain = layer->add<Label>("LatinPlain", "SETTINGS");
    latin_plain->set_offsets({40, 320, 600, 380});
    latin_plain->font_size = 30;
    latin_plain->font = Font::variation(Font::default_font(), 0.35f, 0);
    latin_plain->look.color = {1, 1, 1, 1};

    const Image shot = draw(gui, "ui_spacing_test.png");
    ASSERT_EQ(shot.width, W);
    auto rect_of = [](const Control* c) {
        glm::vec4 r = c->global_rect();
        return Box{static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.z), static_cast<int>(r.w)};
    };

    // Three words, three unbroken bars; spacing inside a word would cut one into two.
    const std::pair<const Control*, float> hindi[] = {{header, header->font_size}, {button, button->font_size}};
    for (const auto& [c, size] : hindi) {
        const auto runs = headline_runs(shot, rect_of(c), static_cast<int>(size * 0.4f));
        EXPECT_EQ(runs.size(), 3u) << c->name() << ": the headline of a Hindi word is cut" << [&] {
            std::string o;
            for (auto& r : runs)
                o += " " + std::to_string(r.first) + "-" + std::to_string(r.second);
            return o;
        }();
    }

    // Latin keeps its letter spacing: 8 letters with 4 more units after each.
    const auto spaced = ink_span(shot, rect_of(latin));
    const auto plain = ink_span(shot, rect_of(latin_plain));
    EXPECT_NEAR((spaced.second - spaced.first) - (plain.second - plain.first), 7 * 4, 3);
}
