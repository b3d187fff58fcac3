// The driving HUD drawn on GL (software Mesa under a private Xvfb) in English and
// in Hindi, a few kilometres up the baked road. The pictures stay in the build
// tree as screenshots/hud_en.png and screenshots/hud_hi.png.
#include <csignal>
#include <cstdlib>

#include <SDL.h>
#include <epoxy/gl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "HudFixture.h"
#include "support/XDisplay.h"
#include "support/GlCanvas.h"
#include "engine/core/Json.h"
#include "engine/core/UserDir.h"
#include "engine/render/Image.h"
#include "engine/ui/Button.h"
#include "engine/ui/ColorRect.h"
#include "engine/ui/GlUiDrawer.h"
#include "engine/ui/Label.h"
#include "engine/ui/RichTextLine.h"
#include "engine/ui/UiLayer.h"
#include "game/vehicles/Vehicle.h"
#include "game/world/World.h"
#include "game/terrain/MinimapView.h"

using namespace hv;

using hvtest::count_if;

namespace {

constexpr int W = 1280, H = 720;

using Canvas = hvtest::GlCanvas;

bool bright(glm::u8vec4 p) { return p.r > 200 && p.g > 200 && p.b > 200; }

// The corner map's gold road line.
bool road_gold(glm::u8vec4 p) { return p.r > 170 && p.g > 130 && p.g < 225 && p.b < 140; }

class HudScreenshot : public hvtest::HudTest {
protected:
    // The HUD as the main loop leaves it while driving, texts written in the
    // current language; returns the frame.
    Image drive_and_draw(GlUiDrawer& drawer, const Canvas& canvas) {
        auto* holder = tree.root()->add<Node>("Scene");
        // The hills behind the HUD: sky over a green slope.
        auto* backdrop = holder->add<UiLayer>("Backdrop", 0);
        auto* sky = backdrop->add<ColorRect>("Sky", glm::vec4(0.45f, 0.62f, 0.8f, 1.0f));
        sky->set_full_rect();
        auto* ground = backdrop->add<ColorRect>("Ground", glm::vec4(0.22f, 0.36f, 0.2f, 1.0f));
        ground->set_anchors_and_offsets({0, 0.55f, 1, 1}, glm::vec4(0.0f));

        World* world = holder->add<World>();
        world->player_name = "Asha";
        world->_build_hud();
        world->state = World::State::DRIVING;
        auto* car = world->add<Vehicle>("Car");
        car->model_id = "suv";
        auto* bike = world->add<Vehicle>("Bike");
        bike->model_id = "roadster";
        world->car = world->active_vehicle = car;
        world->bike = bike;
        const size_t at = std::min<size_t>(world->road_points.size() / 4, world->road_points.size() - 1);
        const glm::vec3 pos = world->road_points.empty() ? glm::vec3(0.0f) : world->road_points[at];
        car->set_position(pos);
        World::Viewpoint vp;
        vp.name = "Jeolikote";
        vp.pos =
            world->road_points.empty() ? pos : world->road_points[std::min(at + 60, world->road_points.size() - 1)];
        vp.road_dist = world->_road_dist_of(vp.pos);
        world->viewpoints.push_back(vp);
        world->minimap->vp_positions = {vp.pos};
        // The corner map's places come from the place data with the HUD's build.
        EXPECT_GT(world->minimap->places.size(), 10u);

        world->hud->set_visible(true);
        world->_update_vehicle_label();
        world->_update_next_vp_label();
        world->speed_label->text = Lang::fill("%d km/h", {62});
        // Place and region names as the loop writes them: Devanagari in Hindi.
        world->place_label->text = world->place_text(world->_place_name(pos));
        world->dest_label->text =
            Lang::tf("%s  •  %.1f km left", {world->place_text("Nainital"), world->km_to_nainital()});
        world->next_label->text =
            Lang::tf("Next: %s  •  %s", {world->place_text("Jeolikote"), Lang::fill("%.1f km", {3.4})});
        place_text = world->place_label->text;
        dest_text = world->dest_label->text;
        world->clock_label->text = "14:20";
        world->player_label->text = world->player_name;
        // What the main loop writes: the translated Get Out text, and a toast filled after translating.
        world->mode_button->text = "  " + Lang::t("Get Out") + " (F)  ";
        world->_show_toast_line(Lang::tf("First visit to %s", {world->place_text("Jeolikote")}));
        world->minimap->player_pos = pos;
        world->minimap->player_fwd = {0.0f, 0.0f, -1.0f};
        world->minimap->has_player = true;

        Image shot;
        tree.set_draw_handler([&]() {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            drawer.draw(gui->build_draw_list(), {W, H});
            glFinish();
            shot = canvas.read();
        });
        for (int i = 0; i < 3; ++i)
            tree.iteration_dt(SceneTree::PHYSICS_DT);
        rects = {world->minimap_panel->global_rect(), world->speed_label->global_rect(),
                 world->dest_label->global_rect(),    world->help_label->global_rect(),
                 world->mode_button->global_rect(),   world->toast_label->global_rect(),
                 world->place_label->global_rect()};
        tree.set_draw_handler(nullptr);
        holder->queue_free();
        tree.iteration_dt(SceneTree::PHYSICS_DT);
        return shot;
    }
    std::vector<glm::vec4> rects; // map panel, speed, distance line, key help, Get Out, toast, place line
    std::string place_text, dest_text;
};

} // namespace

TEST_F(HudScreenshot, DrivingInEnglishAndHindi) {
    ASSERT_TRUE(baked.have_assets()) << "the asset bake has not run";
    ASSERT_TRUE(baked.have_world()) << "the world bake has not run";
    hvtest::XDisplay x{360};
    ASSERT_TRUE(x.ok()) << "no X display and Xvfb would not start";
    Canvas canvas;
    ASSERT_TRUE(canvas.ok()) << SDL_GetError();
    GlUiDrawer drawer;
    ASSERT_TRUE(drawer.init());

    const Image en = drive_and_draw(drawer, canvas);
    const std::vector<glm::vec4> en_rects = rects;
    const std::string en_place = place_text;
    // The world puts the player's language in force from the settings file.
    ASSERT_TRUE(UserDir::write("settings.cfg", "[game]\nlanguage=1\n"));
    const Image hi = drive_and_draw(drawer, canvas);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    drawer.release();
    ASSERT_FALSE(en.empty());
    ASSERT_FALSE(hi.empty());

    EXPECT_TRUE(hvtest::save_screenshots("hud", en, hi));

    // The corner map at the top right, 172 x 196 units, with the road drawn in it.
    EXPECT_NEAR(en_rects[0].x, 1096.0f, 0.5f);
    EXPECT_NEAR(en_rects[0].w, 196.0f, 0.5f);
    for (const Image* img : {&en, &hi}) {
        EXPECT_GT(count_if(*img, en_rects[0], road_gold), 40);
        EXPECT_GT(count_if(*img, en_rects[1], bright), 150); // "62 km/h"
        EXPECT_GT(count_if(*img, en_rects[3], [](glm::u8vec4 p) { return p.r > 180 && p.g > 180; }), 300);
    }
    // The distance line, the key help, the Get Out button, the toast and the
    // corner map's place names change with the language.
    auto differ = [&](glm::vec4 r) {
        int n = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.w); ++y)
            for (int xx = static_cast<int>(r.x); xx < static_cast<int>(r.x + r.z); ++xx)
                n += en.pixel(xx, y) != hi.pixel(xx, y);
        return n;
    };
    EXPECT_GT(differ(en_rects[2]), 100);
    EXPECT_GT(differ(en_rects[3]), 100);
    EXPECT_GT(differ(en_rects[4]), 100);
    EXPECT_GT(differ(en_rects[5]), 100);
    EXPECT_GT(differ(en_rects[0]), 50);
    // The region header and the town in the distance line are Devanagari in Hindi.
    EXPECT_GT(differ(en_rects[6]), 100);
    EXPECT_EQ(en_place, "Uttarakhand Hills");
    EXPECT_EQ(place_text, "उत्तराखंड की पहाड़ियाँ");
    EXPECT_EQ(dest_text.rfind("नैनीताल  •  ", 0), 0u) << dest_text;
}
