// The ride setup screen drawn on GL (software Mesa under a private Xvfb) in
// English and in Hindi at 1280 x 720: the renderer draws every card's preview
// into its off-screen view and the UI shows those pictures in the cards. The
// pictures stay in the build tree as screenshots/setup_en.png and setup_hi.png.
#include <functional>

#include <SDL.h>
#include <epoxy/gl.h>

#include "SetupFixture.h"
#include "engine/core/Files.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Image.h"
#include "engine/ui/Canvas2D.h"
#include "engine/ui/GlUiDrawer.h"
#include "game/core/Lang.h"
#include "game/menus/PreviewView.h"
#include "support/GlCanvas.h"
#include "support/XDisplay.h"

using namespace hv;

using hvtest::count_if;

namespace {

constexpr int W = 1280, H = 720;

int differing(const Image& a, const Image& b, glm::vec4 r) {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.w); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.z); ++x) {
            const glm::u8vec4 p = a.pixel(x, y), q = b.pixel(x, y);
            n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30;
        }
    return n;
}

// The primary button's gold fill.
bool gold(glm::u8vec4 p) { return p.r > 215 && p.g > 160 && p.g < 215 && p.b < 90; }
bool white(glm::u8vec4 p) { return p.r > 235 && p.g > 235 && p.b > 235; }
// The previews' own background, (0.07, 0.11, 0.16).
bool backdrop(glm::u8vec4 p) { return std::abs(p.r - 18) < 12 && std::abs(p.g - 28) < 12 && std::abs(p.b - 41) < 12; }

class SetupScreenshot : public hvtest::SetupTest {
protected:
    void TearDown() override {
        Renderer::set_current(nullptr);
        SetupTest::TearDown();
    }
    // A world in the given language with its setup screen open, drawn twice: with
    // every preview's subject and with the subjects hidden.
    void draw_both(GlRenderer& r, GlUiDrawer& drawer, const hvtest::GlCanvas& canvas, GLint canvas_fb, Image& with,
                   Image& without) {
        auto* back = tree.root()->add<UiLayer>("Backdrop", 0);
        auto* hills = back->add<Canvas2D>("Hills");
        hills->set_full_rect();
        hills->on_draw = [](UiPainter& p, glm::vec2 s) {
            p.gradient({0, 0, s.x, s.y}, {0.36f, 0.56f, 0.78f, 1}, {0.5f, 0.68f, 0.86f, 1}, {0.2f, 0.3f, 0.2f, 1},
                       {0.22f, 0.34f, 0.22f, 1});
        };
        boot();
        if (HasFatalFailure()) return;
        world->player_name = "Asha Rawat";
        world->has_progress = true;
        world->progress_road_dist = 12340.0f;
        world->open_setup();
        Image* into = nullptr;
        tree.set_draw_handler([&]() {
            r.draw_frame();
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(canvas_fb));
            glViewport(0, 0, W, H);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            drawer.draw(gui->build_draw_list(), {W, H});
            glFinish();
            if (into) *into = canvas.read();
        });
        frames(3);
        into = &with;
        frames(1);
        for (Node3D* p : world->_previews)
            p->set_visible(false);
        into = &without;
        frames(1);
        tree.set_draw_handler(nullptr);
        rects = {world->_car_card->find<PreviewView>("Preview")->global_rect(),
                 world->_char_cards[0]->find<PreviewView>("Preview")->global_rect(),
                 world->_char_cards[4]->find<PreviewView>("Preview")->global_rect(),
                 dynamic_cast<Control*>(setup_part("Header")->find_child("Title", false))->global_rect(),
                 world->setup_go_btn->global_rect(),
                 world->setup_progress_label->global_rect()};
        world->parent()->queue_free();
        back->queue_free();
        world = nullptr;
        frames(1);
    }
    // car preview, two character previews, the header's title, Go, the saved-ride line
    std::vector<glm::vec4> rects;
};

} // namespace

TEST_F(SetupScreenshot, SetupScreenInEnglishAndHindi) {
    hvtest::XDisplay x{380};
    ASSERT_TRUE(x.ok()) << "no X display and Xvfb would not start";
    hvtest::GlCanvas canvas(W, H);
    ASSERT_TRUE(canvas.ok()) << SDL_GetError();
    GLint canvas_fb = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &canvas_fb);
    GlRenderer renderer;
    ASSERT_TRUE(renderer.init());
    renderer.set_screen_size({W, H});
    Node3D empty("Nothing");
    renderer.main_view().world = &empty;
    // The previews join the renderer that is current when they are made.
    Renderer::set_current(&renderer);
    GlUiDrawer drawer;
    ASSERT_TRUE(drawer.init());

    Image en, en_bare, hi, hi_bare;
    draw_both(renderer, drawer, canvas, canvas_fb, en, en_bare);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<glm::vec4> r = rects;
    // The world puts the player's language in force from the settings file.
    ASSERT_TRUE(UserDir::write("settings.cfg", "[game]\nlanguage=1\n"));
    draw_both(renderer, drawer, canvas, canvas_fb, hi, hi_bare);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    drawer.release();
    ASSERT_FALSE(en.empty());
    ASSERT_FALSE(hi.empty());

    EXPECT_TRUE(hvtest::save_screenshots("setup", en, hi));

    for (const Image* img : {&en, &hi}) {
        // Each card shows its picture: the preview's own background, no blank white
        // texture, and the subject drawn over it (it differs from the picture without).
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const float area = r[i].z * r[i].w;
            EXPECT_GT(count_if(*img, r[i], backdrop), area * 0.25f);
            EXPECT_LT(count_if(*img, r[i], white), area * 0.05f);
        }
        EXPECT_GT(count_if(*img, r[4], gold), r[4].z * r[4].w * 0.4f) << "the gold Go button";
    }
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_GT(differing(en, en_bare, r[i]), r[i].z * r[i].w * 0.08f) << "the subject shows in preview " << i;
        EXPECT_GT(differing(hi, hi_bare, r[i]), r[i].z * r[i].w * 0.08f) << "the subject shows in preview " << i;
    }
    // The picture stands upright: the subject stands on its disc, in the lower part.
    const glm::vec4 car = r[0];
    const glm::vec4 top{car.x, car.y, car.z, car.w * 0.12f};
    EXPECT_GT(count_if(en, top, backdrop), top.z * top.w * 0.9f) << "above the car there is only background";
    // The header, Go and the saved-ride line change with the language; the car's picture does not.
    EXPECT_GT(differing(en, hi, r[3]), 100);
    EXPECT_GT(differing(en, hi, r[4]), 100);
    EXPECT_GT(differing(en, hi, r[5]), 100);
    EXPECT_LT(differing(en, hi, r[0]), r[0].z * r[0].w * 0.02f);
}
