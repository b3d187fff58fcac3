// The title screen drawn on GL (software Mesa under a private Xvfb) in English
// and in Hindi at 1280 x 720, over a painted stand-in for the hills. The pictures
// stay in the build tree as screenshots/title_en.png and screenshots/title_hi.png.
#include <cmath>
#include <functional>

#include <SDL.h>
#include <epoxy/gl.h>

#include "TitleScreenFixture.h"
#include "engine/core/Files.h"
#include "engine/render/Image.h"
#include "engine/ui/Canvas2D.h"
#include "engine/ui/GlUiDrawer.h"
#include "engine/ui/UiLayer.h"
#include "support/GlCanvas.h"
#include "support/XDisplay.h"

using namespace hv;

using hvtest::count_if;

namespace {

constexpr int W = 1280, H = 720;

// An afternoon sky over two ranges of hills and a valley, where the game shows
// the parked car at the title hour.
void paint_hills(UiPainter& p, glm::vec2 s) {
    p.gradient({0, 0, s.x, s.y * 0.62f}, {0.36f, 0.56f, 0.78f, 1}, {0.5f, 0.68f, 0.86f, 1}, {0.93f, 0.84f, 0.68f, 1},
               {0.86f, 0.8f, 0.7f, 1});
    struct Ridge {
        float level, depth, freq;
        glm::vec4 col;
    };
    const Ridge ridges[] = {{0.42f, 0.16f, 2.3f, {0.42f, 0.5f, 0.6f, 1}},
                            {0.55f, 0.14f, 3.7f, {0.23f, 0.36f, 0.3f, 1}},
                            {0.72f, 0.1f, 5.1f, {0.16f, 0.27f, 0.17f, 1}}};
    for (const Ridge& r : ridges) {
        std::vector<glm::vec2> pts;
        for (int i = 0; i <= 64; ++i) {
            const float u = i / 64.0f;
            const float h = std::sin(u * r.freq * 3.1f + r.level * 9.0f) * 0.6f + std::sin(u * r.freq * 7.3f) * 0.4f;
            pts.push_back({u * s.x, s.y * (r.level - r.depth * 0.5f * (1.0f + h))});
        }
        pts.push_back({s.x, s.y});
        pts.push_back({0, s.y});
        p.polygon(pts, r.col);
    }
    // The road climbing the near slope.
    std::vector<glm::vec2> road;
    for (int i = 0; i <= 24; ++i) {
        const float t = i / 24.0f;
        road.push_back({s.x * (0.7f + 0.08f * std::sin(t * 5.0f)), s.y * (1.0f - 0.32f * t)});
    }
    p.polyline(road, 9.0f, {0.32f, 0.31f, 0.3f, 1});
}

using Canvas = hvtest::GlCanvas;

class TitleScreenshot : public hvtest::TitleTest {
protected:
    void SetUp() override {
        TitleTest::SetUp();
        auto* back = tree.root()->add<UiLayer>("Backdrop", 0);
        auto* hills = back->add<Canvas2D>("Hills");
        hills->set_full_rect();
        hills->on_draw = paint_hills;
        world->has_progress = true;
        world->progress_road_dist = 12340.0f;
        title->refresh();
        // The boot's enter fades the column in; the pictures show it done.
        for (int i = 0; i < 12; ++i)
            tree.iteration_dt(0.1);
        gui->layout();
    }
    Image draw(GlUiDrawer& drawer, const Canvas& canvas) {
        Image shot;
        tree.set_draw_handler([&]() {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            drawer.draw(gui->build_draw_list(), {W, H});
            glFinish();
            shot = canvas.read();
        });
        frames(2);
        tree.set_draw_handler(nullptr);
        return shot;
    }
};

// The primary button's gold fill.
bool gold(glm::u8vec4 p) { return p.r > 215 && p.g > 160 && p.g < 215 && p.b < 90; }

float luma(glm::u8vec4 p) { return 0.3f * p.r + 0.59f * p.g + 0.11f * p.b; }

} // namespace

TEST_F(TitleScreenshot, TitleInEnglishAndHindi) {
    ASSERT_TRUE(baked.have_assets()) << "the asset bake has not run";
    hvtest::XDisplay x{380};
    ASSERT_TRUE(x.ok()) << "no X display and Xvfb would not start";
    Canvas canvas;
    ASSERT_TRUE(canvas.ok()) << SDL_GetError();
    GlUiDrawer drawer;
    ASSERT_TRUE(drawer.init());

    title->set_visible(false);
    const Image bare = draw(drawer, canvas);
    title->set_visible(true);
    const Image en = draw(drawer, canvas);
    const glm::vec4 start = button("StartDrive")->global_rect();
    const glm::vec4 menu = part("Menu")->global_rect();
    Lang::set_language(Lang::HINDI);
    title->refresh();
    const Image hi = draw(drawer, canvas);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    drawer.release();
    ASSERT_FALSE(en.empty());
    ASSERT_FALSE(hi.empty());

    EXPECT_TRUE(hvtest::save_screenshots("title", en, hi));

    // The gold START button stands at the left, the menu's width, and is gold
    // across most of it in both languages.
    EXPECT_NEAR(start.x, 83.2f, 0.5f);
    EXPECT_NEAR(start.z, 372.0f, 0.5f);
    for (const Image* img : {&en, &hi})
        EXPECT_GT(count_if(*img, start, gold), static_cast<int>(start.z * start.w * 0.6f));
    // Nothing of it on the bare hills.
    EXPECT_LT(count_if(bare, start, gold), 50);

    // The shades darken the left side and the top and leave the middle right alone.
    auto darker = [&](int px, int py) { return luma(bare.pixel(px, py)) - luma(en.pixel(px, py)); };
    EXPECT_GT(darker(12, 360), 60.0f);
    EXPECT_GT(darker(640, 8), 20.0f);
    EXPECT_LT(std::fabs(darker(1100, 150)), 2.0f);

    // The menu reads differently in Hindi; the hills on the right do not change.
    int differ = 0, same_right = 0;
    for (int y = static_cast<int>(menu.y); y < static_cast<int>(menu.y + menu.w); ++y)
        for (int xx = static_cast<int>(menu.x); xx < static_cast<int>(menu.x + menu.z); ++xx)
            differ += en.pixel(xx, y) != hi.pixel(xx, y);
    for (int y = 200; y < 300; ++y)
        for (int xx = 1000; xx < 1100; ++xx)
            same_right += en.pixel(xx, y) == hi.pixel(xx, y);
    EXPECT_GT(differ, 500);
    EXPECT_EQ(same_right, 100 * 100);
}
