// The update dialog over the title, drawn on GL (software Mesa under a private
// Xvfb) in English and in Hindi at 1280 x 720: the offer of a pack and the
// download under way. The pictures stay in the build tree as
// screenshots/update_offer_*.png and update_progress_*.png.
#include <SDL.h>
#include <epoxy/gl.h>

#include "UpdateDialogFixture.h"
#include "engine/render/Image.h"
#include "engine/ui/Canvas2D.h"
#include "engine/ui/GlUiDrawer.h"
#include "engine/ui/UiLayer.h"
#include "support/GlCanvas.h"
#include "support/XDisplay.h"

using namespace hv;
using hvtest::count_if;
using hvtest::pack_bytes;

namespace {

constexpr int W = 1280, H = 720;

void paint_view(UiPainter& p, glm::vec2 s) {
    // The gradient runs down to 55% of the height and the ground, painted after it, starts at 50%.
    // At 720 they overlap from y 360 to 396, so no gap shows at the horizon.
    p.gradient({0, 0, s.x, s.y * 0.55f}, {0.4f, 0.6f, 0.82f, 1}, {0.5f, 0.68f, 0.86f, 1}, {0.9f, 0.86f, 0.74f, 1},
               {0.86f, 0.82f, 0.72f, 1});
    p.rect({0, s.y * 0.5f, s.x, s.y * 0.5f}, {0.2f, 0.32f, 0.18f, 1});
}

// The limit on blue keeps out the pale horizon of paint_view, whose 0.9, 0.86, 0.74 has a blue of
// about 189.
bool gold(glm::u8vec4 p) { return p.r > 200 && p.g > 150 && p.g < 220 && p.b < 110; }

class UpdateDialogScreenshot : public hvtest::UpdateDialogTest {
protected:
    // Runs three frames and keeps the last. Afterwards the tree gets a handler that only builds
    // the draw list, which also drops the references to this call's locals.
    Image draw(GlUiDrawer& drawer, const hvtest::GlCanvas& canvas) {
        Image shot;
        tree.set_draw_handler([&]() {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            drawer.draw(gui->build_draw_list(), {W, H});
            glFinish();
            shot = canvas.read();
        });
        frames(3);
        tree.set_draw_handler([this]() { gui->build_draw_list(); });
        return shot;
    }
    // The rectangles are measured while the dialog is open, because the pixels are counted only
    // after both runs have closed theirs.
    struct Shots {
        Image offer, progress;
        glm::vec4 main_button, bar;
    };
    Shots shoot(int language, GlUiDrawer& drawer, const hvtest::GlCanvas& canvas) {
        Shots s;
        start_world();
        auto* back = tree.root()->add<UiLayer>("Backdrop", 0);
        auto* view = back->add<Canvas2D>("View");
        view->set_full_rect();
        view->on_draw = paint_view;
        // The language is set before offer() brings up the dialog, so the dialog's texts are made
        // in it.
        world->set_setting("game/language", language);
        UpdateDialog* d = offer();
        EXPECT_TRUE(d);
        if (!d) return s;
        s.offer = draw(drawer, canvas);
        // Read before the press, which takes the dialog from its offer to the download.
        s.main_button = d->button("UpdateNow")->global_rect();
        press(d->button("UpdateNow"));
        // The bar must be past 0.4 before the picture is taken, which leaves a margin over the 0.3
        // of its area that the test wants in gold.
        EXPECT_TRUE(wait([&]() { return d->progress_bar() && d->progress_bar()->value() > 0.4f; }));
        world->updater->set_process_mode(ProcessMode::DISABLED); // hold the bar where it is
        s.progress = draw(drawer, canvas);
        s.bar = d->progress_bar()->global_rect();
        // Processing is switched back on before the dialog closes in mid-download. The pack is not
        // installed, so build 9 is still new to the second run.
        world->updater->set_process_mode(ProcessMode::ALWAYS);
        d->close();
        back->queue_free();
        frames(1);
        return s;
    }
};

} // namespace

TEST_F(UpdateDialogScreenshot, OfferAndProgressInEnglishAndHindi) {
    ASSERT_TRUE(baked.have_assets()) << "the asset bake has not run";
    hvtest::XDisplay x{430};
    ASSERT_TRUE(x.ok()) << "no X display and Xvfb would not start";
    hvtest::GlCanvas canvas;
    ASSERT_TRUE(canvas.ok()) << SDL_GetError();
    GlUiDrawer drawer;
    ASSERT_TRUE(drawer.init());

    const std::string bytes = pack_bytes(9, app_base(), 3u << 20);
    hvtest::UpdateSite::Reply pack;
    pack.body = bytes;
    // About 3 MB in pieces of 64 KB makes some 48 pieces, and with 0.03 seconds between them the
    // download lasts about 1.4 seconds. That leaves time to catch the bar partly filled.
    pack.chunk = 64 * 1024;
    pack.chunk_gap_sec = 0.03;
    site.route("game-9.pck", pack);
    site.manifest(manifest(9, app_base(), pack_row(bytes)));

    const Shots en = shoot(Lang::ENGLISH, drawer, canvas);
    const Shots hi = shoot(Lang::HINDI, drawer, canvas);
    // Asked once after both runs, while the context is still there, so a GL error from either
    // language fails here.
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    drawer.release();

    EXPECT_TRUE(hvtest::save_screenshots("update_offer", en.offer, hi.offer));
    EXPECT_TRUE(hvtest::save_screenshots("update_progress", en.progress, hi.progress));

    // The main button is gold; the bar is partly filled in gold; Hindi reads differently.
    for (const Shots* s : {&en, &hi}) {
        // The rectangle's z and w are its width and height, so the limit is a share of its area: a
        // button of 200 by 50 needs more than 4000 gold pixels.
        EXPECT_GT(count_if(s->offer, s->main_button, gold),
                  static_cast<int>(s->main_button.z * s->main_button.w * 0.4f));
        EXPECT_GT(count_if(s->progress, s->bar, gold), static_cast<int>(s->bar.z * s->bar.w * 0.3f));
    }
    // Compares 560 by 320 pixels around the centre of the window at 640, 360. That is 179200
    // pixels, so the 300 asked for are under 0.2% of them.
    int differ = 0;
    for (int y = 200; y < 520; ++y)
        for (int xx = 360; xx < 920; ++xx)
            differ += en.offer.pixel(xx, y) != hi.offer.pixel(xx, y);
    EXPECT_GT(differ, 300) << "the dialog reads differently in Hindi";
}
