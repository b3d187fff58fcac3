// The pause menu over the HUD and two pages of the settings screen, drawn on GL
// (software Mesa under a private Xvfb) in English and in Hindi at 1280 x 720.
// The pictures stay in the build tree as screenshots/pause_*.png,
// settings_graphics_*.png and settings_vehicle_*.png.
#include <cmath>

#include <SDL.h>
#include <epoxy/gl.h>

#include "MenusFixture.h"
#include "engine/render/Image.h"
#include "engine/ui/Canvas2D.h"
#include "engine/ui/GlUiDrawer.h"
#include "engine/ui/UiLayer.h"
#include "game/menus/SettingsMenu.h"
#include "support/GlCanvas.h"
#include "support/XDisplay.h"

using namespace hv;
using hvtest::count_if;

namespace {

constexpr int W = 1280, H = 720;

// A stand-in for the road view behind the HUD: sky, hills and the road.
void paint_view(UiPainter& p, glm::vec2 s) {
    p.gradient({0, 0, s.x, s.y * 0.55f}, {0.4f, 0.6f, 0.82f, 1}, {0.5f, 0.68f, 0.86f, 1}, {0.9f, 0.86f, 0.74f, 1},
               {0.86f, 0.82f, 0.72f, 1});
    p.rect({0, s.y * 0.5f, s.x, s.y * 0.5f}, {0.2f, 0.32f, 0.18f, 1});
    p.polygon({{s.x * 0.46f, s.y * 0.5f}, {s.x * 0.54f, s.y * 0.5f}, {s.x * 0.8f, s.y}, {s.x * 0.2f, s.y}},
              {0.3f, 0.3f, 0.31f, 1});
}

bool gold(glm::u8vec4 p) { return p.r > 215 && p.g > 160 && p.g < 215 && p.b < 90; }

class MenusScreenshot : public hvtest::MenusTest {
protected:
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
    struct Shots {
        Image pause, graphics, vehicle;
    };
    Shots shoot(GlUiDrawer& drawer, const hvtest::GlCanvas& canvas) {
        Shots s;
        SettingsMenu* m = world->settings_menu;
        m->close();
        world->open_pause_menu();
        s.pause = draw(drawer, canvas);
        m->_show_settings(true);
        m->show_tab(0);
        s.graphics = draw(drawer, canvas);
        m->show_tab(4);
        s.vehicle = draw(drawer, canvas);
        return s;
    }
};

} // namespace

TEST_F(MenusScreenshot, PauseAndSettingsInEnglishAndHindi) {
    ASSERT_TRUE(baked.have_assets()) << "the asset bake has not run";
    hvtest::XDisplay x{420};
    ASSERT_TRUE(x.ok()) << "no X display and Xvfb would not start";
    hvtest::GlCanvas canvas;
    ASSERT_TRUE(canvas.ok()) << SDL_GetError();
    GlUiDrawer drawer;
    ASSERT_TRUE(drawer.init());

    ASSERT_TRUE(start_world());
    auto* back = tree.root()->add<UiLayer>("Backdrop", 0);
    auto* view = back->add<Canvas2D>("View");
    view->set_full_rect();
    view->on_draw = paint_view;
    world->begin_drive();
    world->set_time_of_day(14.33f);
    frames(20);

    const Shots en = shoot(drawer, canvas);
    const glm::vec4 resume = world->settings_menu->pause_panel()->find<Control>("Resume")->global_rect();
    world->set_setting("game/language", Lang::HINDI);
    const Shots hi = shoot(drawer, canvas);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    drawer.release();

    EXPECT_TRUE(hvtest::save_screenshots("pause", en.pause, hi.pause));
    EXPECT_TRUE(hvtest::save_screenshots("settings_graphics", en.graphics, hi.graphics));
    EXPECT_TRUE(hvtest::save_screenshots("settings_vehicle", en.vehicle, hi.vehicle));

    // The gold Resume button in both languages; the settings pages differ from the pause menu and from each other.
    for (const Image* img : {&en.pause, &hi.pause})
        EXPECT_GT(count_if(*img, resume, gold), static_cast<int>(resume.z * resume.w * 0.5f));
    auto differ = [](const Image& a, const Image& b, glm::vec4 r) {
        int n = 0;
        for (int y = int(r.y); y < int(r.y + r.w); ++y)
            for (int xx = int(r.x); xx < int(r.x + r.z); ++xx)
                n += a.pixel(xx, y) != b.pixel(xx, y);
        return n;
    };
    const glm::vec4 middle{240, 120, 800, 480};
    EXPECT_GT(differ(en.graphics, en.vehicle, middle), 2000);
    EXPECT_GT(differ(en.pause, hi.pause, middle), 300) << "the menu reads differently in Hindi";
    EXPECT_GT(differ(en.graphics, hi.graphics, middle), 300);
    // The dim backdrop darkens the view behind the menu.
    const glm::u8vec4 corner = en.pause.pixel(20, 600);
    EXPECT_LT(corner.g, 90);
}
