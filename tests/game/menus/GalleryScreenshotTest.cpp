// The photo gallery with three photos and photo mode's keys, drawn on GL
// (software Mesa under a private Xvfb) at 1280 x 720 in English and Hindi. The
// pictures stay in the build tree as screenshots/gallery_*.png and
// screenshots/photo_mode_*.png.
#include <functional>

#include <SDL.h>
#include <epoxy/gl.h>

#include "SetupFixture.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Image.h"
#include "engine/ui/Canvas2D.h"
#include "engine/ui/GlUiDrawer.h"
#include "engine/ui/HBoxContainer.h"
#include "engine/ui/TextureRect.h"
#include "game/menus/GalleryScreen.h"
#include "game/menus/PhotoModeScreen.h"
#include "support/GlCanvas.h"
#include "support/XDisplay.h"

using namespace hv;

using hvtest::count_if;

namespace {

constexpr int W = 1280, H = 720;

// Three photos told apart by their colours: a sky over a hillside.
const glm::u8vec4 SKY[3] = {{220, 120, 60, 255}, {90, 150, 230, 255}, {240, 200, 80, 255}};
const glm::u8vec4 HILL{30, 110, 40, 255};

std::string photo_png(int i) {
    Image img;
    img.create(640, 360, HILL);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x)
            img.set_pixel(x, y, SKY[i]);
    return img.encode_png();
}

std::function<bool(glm::u8vec4)> near_colour(glm::u8vec4 c) {
    return [c](glm::u8vec4 p) { return std::abs(p.r - c.r) + std::abs(p.g - c.g) + std::abs(p.b - c.b) < 24; };
}

bool bright(glm::u8vec4 p) { return p.r > 200 && p.g > 200 && p.b > 200; }

class GalleryScreenshot : public hvtest::SetupTest {
protected:
    void TearDown() override {
        Renderer::set_current(nullptr);
        SetupTest::TearDown();
    }
    // A world with `show` run on it, its UI drawn over a plain backdrop; `after`
    // reads what it needs of the world before the world goes.
    Image draw(GlRenderer& r, GlUiDrawer& drawer, const hvtest::GlCanvas& canvas, GLint canvas_fb,
               const std::function<void()>& show, const std::function<void()>& after = nullptr) {
        Image out;
        auto* back = tree.root()->add<UiLayer>("Backdrop", 0);
        auto* hills = back->add<Canvas2D>("Hills");
        hills->set_full_rect();
        hills->on_draw = [](UiPainter& p, glm::vec2 s) {
            p.gradient({0, 0, s.x, s.y}, {0.36f, 0.56f, 0.78f, 1}, {0.5f, 0.68f, 0.86f, 1}, {0.2f, 0.3f, 0.2f, 1},
                       {0.22f, 0.34f, 0.22f, 1});
        };
        boot();
        if (HasFatalFailure()) return out;
        show();
        bool grab = false;
        tree.set_draw_handler([&]() {
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(canvas_fb));
            glViewport(0, 0, W, H);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            drawer.draw(gui->build_draw_list(), {W, H});
            glFinish();
            if (grab) out = canvas.read();
        });
        frames(3);
        grab = true;
        frames(1);
        tree.set_draw_handler(nullptr);
        if (after) after();
        world->parent()->queue_free();
        back->queue_free();
        world = nullptr;
        frames(1);
        (void)r;
        return out;
    }
    glm::vec4 px_rect(const Control* c) const {
        const glm::vec4 g = c->global_rect();
        const float u = gui->unit_px();
        return {g.x * u, g.y * u, g.z * u, g.w * u};
    }
};

struct Gl {
    hvtest::XDisplay x{381};
    hvtest::GlCanvas canvas{W, H};
    GLint fb = 0;
    GlRenderer renderer;
    GlUiDrawer drawer;
    Node3D empty{"Nothing"};
    bool init() {
        if (!x.ok() || !canvas.ok()) return false;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
        if (!renderer.init()) return false;
        renderer.set_screen_size({W, H});
        renderer.main_view().world = &empty;
        Renderer::set_current(&renderer);
        return drawer.init();
    }
};

} // namespace

// One X server and one GL context for the whole suite: both screens in one run.
TEST_F(GalleryScreenshot, GalleryWithThreePhotosAndPhotoModesKeys) {
    Gl gl;
    ASSERT_TRUE(gl.init()) << "no GL under Xvfb: " << SDL_GetError();
    {
        SCOPED_TRACE("gallery");
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(UserDir::write("photos/photo_" + std::to_string(1798700000 + i) + ".png", photo_png(i)));

        glm::vec4 picture{0}, thumbs[3];
        auto open = [&]() {
            world->title_layer->find<Button>("PhotosButton")->pressed.emit();
            world->_gallery_step(1);
        };
        auto rects = [&]() {
            picture = px_rect(world->gallery_image);
            for (int i = 0; i < 3; ++i)
                thumbs[i] = px_rect(world->gallery_screen->find<Button>("Thumb" + std::to_string(i)));
        };
        const Image en = draw(gl.renderer, gl.drawer, gl.canvas, gl.fb, open, rects);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(UserDir::write("settings.cfg", "[game]\nlanguage=1\n"));
        const Image hi = draw(gl.renderer, gl.drawer, gl.canvas, gl.fb, open);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_FALSE(en.empty());
        ASSERT_FALSE(hi.empty());
        EXPECT_TRUE(hvtest::save_screenshots("gallery", en, hi));

        // The second photo fills the picture area, kept in its proportions (16:9 here),
        // and each thumbnail shows its own photo.
        const float area = picture.z * picture.w;
        EXPECT_GT(count_if(en, picture, near_colour(SKY[1])), area * 0.3f);
        EXPECT_GT(count_if(en, picture, near_colour(HILL)), area * 0.2f);
        EXPECT_LT(count_if(en, picture, near_colour(SKY[0])), area * 0.01f);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_GT(count_if(en, thumbs[i], near_colour(SKY[i])), thumbs[i].z * thumbs[i].w * 0.25f);
        }
    }
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(UserDir::write("settings.cfg", "[game]\nlanguage=0\n"));
    {
        SCOPED_TRACE("photo mode");
        glm::vec4 hint{0};
        bool hud_shown = true;
        auto enter = [&]() {
            world->begin_drive();
            frames(2);
            world->_photo_key();
        };
        auto rects = [&]() {
            hint = px_rect(world->photo_layer->hint());
            hud_shown = world->hud->visible();
        };
        const Image en = draw(gl.renderer, gl.drawer, gl.canvas, gl.fb, enter, rects);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(UserDir::write("settings.cfg", "[game]\nlanguage=1\n"));
        const Image hi = draw(gl.renderer, gl.drawer, gl.canvas, gl.fb, enter);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_FALSE(en.empty());
        EXPECT_TRUE(hvtest::save_screenshots("photo_mode", en, hi));

        EXPECT_FALSE(hud_shown);
        EXPECT_GT(count_if(en, hint, bright), 300) << "the keys are written along the bottom";
        // Above the band there is only the view (here the plain backdrop): no HUD line.
        EXPECT_EQ(count_if(en, {0, 0, W, H * 0.6f}, bright), 0);
    }
    gl.drawer.release();
}
