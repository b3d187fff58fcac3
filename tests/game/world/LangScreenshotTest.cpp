// Draws a few rows of the table in Hindi and Hinglish with the UI toolkit on real GL
// (software Mesa under a private Xvfb) and keeps the picture in the build tree as
// lang_rows.png: Devanagari must come out through the fallback font Lang puts in force.
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "engine/core/Files.h"
#include "support/XDisplay.h"
#include "engine/core/SceneTree.h"
#include "engine/render/Image.h"
#include "engine/ui/Font.h"
#include "engine/ui/FontFace.h"
#include "engine/ui/GlUiDrawer.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/UiLayer.h"
#include "game/core/Lang.h"

// Mesa, X and SDL keep some allocations for the life of the process. Weak, so
// another GL test in this program may carry the same list.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libGLX\nleak:libGL.so\nleak:libEGL\nleak:libgallium\nleak:libLLVM\nleak:libSDL2\nleak:libX11\n"
           "leak:libxcb\nleak:libdbus\nleak:libglapi\nleak:dri\n";
}

using namespace hv;

namespace {

// The baked fonts when the assets are built, else the system's copy of the same files.
std::string font_file(const std::string& name) {
    const std::string baked = std::string(HV_BUILD_DIR) + "/assets/fonts/" + name;
    return Files::exists(baked) ? baked : "/usr/share/fonts/truetype/noto/" + name;
}


bool any_face_draws(const Font& font, uint32_t cp) {
    for (auto& f : font.faces())
        if (f && f->has_char(cp)) return true;
    return false;
}

} // namespace

TEST(LangScreenshot, HindiAndHinglishRowsDrawWithTheFallbackFont) {
    Lang::reset_for_tests();
    auto def = Font::default_font();
    auto latin = FontFace::load_file(font_file("NotoSans-Regular.ttf"));
    ASSERT_TRUE(latin) << "no Latin UI font";
    def->add_fallback(latin);
    ASSERT_FALSE(any_face_draws(*def, U'स'));

    // What the toolkit's font setup hands in; the file is the game's Devanagari face.
    Lang::set_font_fallback_hook([def](const std::string& game_path) {
        EXPECT_EQ(game_path, Lang::FONT);
        auto face = FontFace::load_file(font_file("NotoSansDevanagari-Regular.ttf"));
        if (!face || def->faces().empty() || def->has_fallback(face.get())) return false;
        def->add_fallback(face);
        return true;
    });
    Lang::set_language(Lang::HINDI);
    ASSERT_TRUE(Lang::font_fallback_in_force());
    EXPECT_TRUE(any_face_draws(*def, U'स'));

    hvtest::XDisplay x{460};
    ASSERT_TRUE(x.ok()) << "no X display and Xvfb would not start";
#if defined(__SANITIZE_ADDRESS__)
    // The GL driver's own allocations are freed by nobody and come from a module
    // unloaded by exit, so no suppression can name it; ours are checked elsewhere.
    __lsan::ScopedDisabler driver_allocations;
#endif
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    const int W = 1280, H = 720;
    SDL_Window* win = SDL_CreateWindow("lang rows", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_TRUE(win) << SDL_GetError();
    SDL_GLContext ctx = SDL_GL_CreateContext(win);
    ASSERT_TRUE(ctx) << SDL_GetError();
    GLuint fbo = 0, rb = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    // Left column Hindi, right column Hinglish; labels are given English keys and the
    // translation service turns them, except the filled format, translated first.
    const char* keys[] = {"START DRIVE", "Settings", "Stop the vehicle first, then get out", "Lighting the lamps",
                          "Microphone off"};
    {
        SceneTree tree;
        Gui gui(tree);
        gui.set_window_size({W, H});
        auto* layer = tree.root()->add<UiLayer>("Screen", 1);
        auto* panel = layer->add<Panel>("Panel");
        panel->set_offsets({20, 20, 1260, 700});
        panel->style.bg_color = {0.045f, 0.075f, 0.105f, 1.0f};
        std::vector<Label*> hindi, hinglish;
        float y = 20;
        for (const char* key : keys) {
            auto* l = panel->add<Label>("hi_" + std::to_string(hindi.size()), key);
            l->set_offsets({20, y, 610, y + 60});
            l->font_size = 30;
            l->look.color = {1, 1, 1, 1};
            hindi.push_back(l);
            y += 80;
        }
        auto* filled = panel->add<Label>("hi_filled", Lang::tf("%s  •  %.1f km left", {"Jeolikote", 12.5}));
        filled->set_offsets({20, y, 610, y + 60});
        filled->font_size = 30;
        filled->look.color = {1, 1, 1, 1};
        hindi.push_back(filled);

        GlUiDrawer drawer;
        ASSERT_TRUE(drawer.init());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        drawer.draw(gui.build_draw_list(), {W, H});

        // The same keys again in Hinglish, in the right column of the same frame.
        Lang::set_language(Lang::HINGLISH);
        for (Label* l : hindi)
            l->hide();
        y = 20;
        for (const char* key : keys) {
            auto* l = panel->add<Label>("hl_" + std::to_string(hinglish.size()), key);
            l->set_offsets({640, y, 1230, y + 60});
            l->font_size = 30;
            l->look.color = {1, 1, 1, 1};
            hinglish.push_back(l);
            y += 80;
        }
        auto* filled2 = panel->add<Label>("hl_filled", Lang::tf("%s  •  %.1f km left", {"Jeolikote", 12.5}));
        filled2->set_offsets({640, y, 1230, y + 60});
        filled2->font_size = 30;
        filled2->look.color = {1, 1, 1, 1};
        hinglish.push_back(filled2);
        panel->style.bg_color = {0, 0, 0, 0};
        drawer.draw(gui.build_draw_list(), {W, H});
        glFinish();
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        Image shot;
        shot.create(W, H);
        std::vector<uint8_t> rows(static_cast<size_t>(W) * H * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        for (int yy = 0; yy < H; ++yy)
            std::copy_n(&rows[static_cast<size_t>(H - 1 - yy) * W * 4], W * 4,
                        &shot.pixels[static_cast<size_t>(yy) * W * 4]);
        EXPECT_TRUE(shot.save_png(std::string(HV_BUILD_DIR) + "/lang_rows.png"));

        auto ink = [&](const Label* l) {
            glm::vec4 r = l->global_rect();
            int n = 0;
            for (int py = static_cast<int>(r.y); py < static_cast<int>(r.y + r.w); ++py)
                for (int px = static_cast<int>(r.x); px < static_cast<int>(r.x + r.z); ++px) {
                    glm::u8vec4 p = shot.pixel(px, py);
                    n += p.r > 160 && p.g > 160 && p.b > 160;
                }
            return n;
        };
        for (size_t i = 0; i < hindi.size(); ++i) {
            EXPECT_GT(ink(hindi[i]), 200) << "Hindi row " << i;
            EXPECT_GT(ink(hinglish[i]), 200) << "Hinglish row " << i;
        }
        drawer.release();
    }
    glDeleteRenderbuffers(1, &rb);
    glDeleteFramebuffers(1, &fbo);
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(win);
    SDL_Quit();
    Lang::reset_for_tests();
}
