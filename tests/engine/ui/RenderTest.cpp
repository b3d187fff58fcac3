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

TEST(RenderTest, ScreenWithHindiLabelButtonFieldAndBar) {
    hvtest::XDisplay x{420};
    ASSERT_TRUE(x.ok()) << "no X display and Xvfb would not start";
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    const int W = 1280, H = 720;
    SDL_Window* win = SDL_CreateWindow("ui test", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_TRUE(win) << SDL_GetError();
    SDL_GLContext ctx = SDL_GL_CreateContext(win);
    ASSERT_TRUE(ctx) << SDL_GetError();

    // Drawn into an off-screen target: a hidden window's own buffer is undefined.
    GLuint fbo = 0, rb = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    hvtest::use_game_fonts();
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
    glDeleteRenderbuffers(1, &rb);
    glDeleteFramebuffers(1, &fbo);
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(win);
    // No SDL_Quit: it unloads the GL driver, and the leak checker could then no
    // longer tell the driver's own leftovers from ours.
}
