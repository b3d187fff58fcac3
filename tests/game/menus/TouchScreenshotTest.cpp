// The driving HUD with the touch controls, drawn on GL (software Mesa under a
// private Xvfb) at 1280 x 720 and at a phone's 844 x 390 with the tray open. The
// pictures stay in the build tree as screenshots/touch_hud.png and
// screenshots/touch_hud_phone.png.
#include <SDL.h>
#include <epoxy/gl.h>

#include "../world/HudFixture.h"
#include "support/GlCanvas.h"
#include "support/XDisplay.h"
#include "engine/core/Files.h"
#include "engine/render/Image.h"
#include "engine/ui/ColorRect.h"
#include "engine/ui/GlUiDrawer.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiLayer.h"
#include "game/menus/TouchControls.h"
#include "game/vehicles/Vehicle.h"
#include "game/world/World.h"

using namespace hv;

namespace {

// A call to draw_at gives back two things: the frame as its return value, and GAS's centre and
// radius in pixels through gas and gas_r. The next call overwrites both fields, so a caller has to
// use them before drawing again.
class TouchScreenshot : public hvtest::HudTest {
protected:
    // The HUD as a drive leaves it, with the thumb controls in front; returns the frame.
    Image draw_at(int w, int h, bool tray) {
        hvtest::GlCanvas canvas(w, h);
        EXPECT_TRUE(canvas.ok()) << SDL_GetError();
        GlUiDrawer drawer;
        EXPECT_TRUE(drawer.init());
        window(w, h);
        auto* holder = tree.root()->add<Node>("Scene");
        auto* backdrop = holder->add<UiLayer>("Backdrop", 0);
        backdrop->add<ColorRect>("Sky", glm::vec4(0.45f, 0.62f, 0.8f, 1.0f))->set_full_rect();
        // With zero offsets these anchors fill the lower 45% of the window, from y 396 at a height
        // of 720. The ground's green of 0.36 is about 92 and the sky's 0.62 about 158, so neither
        // backdrop colour passes ring_green's limit of 180.
        backdrop->add<ColorRect>("Ground", glm::vec4(0.22f, 0.36f, 0.2f, 1.0f))
            ->set_anchors_and_offsets({0, 0.55f, 1, 1}, glm::vec4(0.0f));
        World* world = holder->add<World>();
        world->force_touch = true;
        world->_build_hud();
        world->state = World::State::DRIVING;
        auto* car = world->add<Vehicle>("Car");
        car->model_id = "suv";
        world->car = world->active_vehicle = car;
        world->hud->set_visible(true);
        world->_apply_quality();
        world->speed_label->text = Lang::fill("%d km/h", {48});
        world->clock_label->text = "14:20";
        TouchControls* t = world->touch;
        EXPECT_TRUE(t && t->visible());
        if (t) t->tray_open = tray;
        Image shot;
        // The handler holds references to locals of this call, so it has to be taken off the tree
        // before the return. Each frame overwrites shot, and the third one is kept.
        tree.set_draw_handler([&]() {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            drawer.draw(gui->build_draw_list(), {w, h});
            glFinish();
            shot = canvas.read();
        });
        for (int i = 0; i < 3; ++i)
            tree.iteration_dt(SceneTree::PHYSICS_DT);
        // The layout units times unit_px give pixels, read while the scene is still alive. Without
        // touch controls both values stay zero, and the test's rectangle shrinks to 6 by 6, whose
        // 36 pixels cannot pass a count of more than 40.
        gas = t ? t->spot("gas") * gui->unit_px() : glm::vec2(0.0f);
        gas_r = t ? t->radius("gas") * gui->unit_px() : 0.0f;
        tree.set_draw_handler(nullptr);
        // The handler is already off, so the frame that lets the queued free take place cannot
        // overwrite shot.
        holder->queue_free();
        tree.iteration_dt(SceneTree::PHYSICS_DT);
        drawer.release();
        return shot;
    }
    glm::vec2 gas{0.0f};
    float gas_r = 0.0f;
};

bool ring_green(glm::u8vec4 p) { return p.g > 180 && p.r < 160 && p.b < 170; }

} // namespace

TEST_F(TouchScreenshot, DesktopShapeAndPhoneShapeWithTheTray) {
    ASSERT_TRUE(baked.have_assets()) << "the asset bake has not run";
    hvtest::XDisplay x{360};
    ASSERT_TRUE(x.ok()) << "no X display and Xvfb would not start";
    const Image wide = draw_at(1280, 720, false);
    // A square around the ring with 3 pixels to spare on each side: a radius of 40 gives a side of
    // 86. It is worked out here because the phone's draw_at replaces gas and gas_r.
    const glm::vec4 wide_gas{gas.x - gas_r - 3, gas.y - gas_r - 3, 2 * gas_r + 6, 2 * gas_r + 6};
    const Image phone = draw_at(844, 390, true);
    const glm::vec4 phone_gas{gas.x - gas_r - 3, gas.y - gas_r - 3, 2 * gas_r + 6, 2 * gas_r + 6};
    ASSERT_FALSE(wide.empty());
    ASSERT_FALSE(phone.empty());
    const std::string dir = std::string(HV_BUILD_DIR) + "/screenshots";
    ASSERT_TRUE(Files::make_dirs(dir));
    EXPECT_TRUE(wide.save_png(dir + "/touch_hud.png"));
    EXPECT_TRUE(phone.save_png(dir + "/touch_hud_phone.png"));
    // GAS's green ring stands at the bottom right in both shapes.
    EXPECT_GT(hvtest::count_if(wide, wide_gas, ring_green), 40);
    EXPECT_GT(hvtest::count_if(phone, phone_gas, ring_green), 40);
}
