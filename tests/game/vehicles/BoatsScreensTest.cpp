// The lake's boats drawn on software GL through the game's own camera: the
// player on foot at the Tallital boat station with its sign and moored boats,
// rowing out on the lake toward the town, and an AI pedal boat with its people.
// The pictures stay in the build tree (boat_views/) for a person to look at.
// Runs under Xvfb; skips without a display or without the baked data.
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/Files.h"
#include "engine/core/Input.h"
#include "engine/core/Vfs.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/Image.h"
#include "game/nature/Wake.h"
#include "game/people/OnFoot.h"
#include "game/vehicles/Boats.h"
#include "game/vehicles/ChaseCam.h"
#include "game/world/BootFixture.h"
#include "game/core/InputMap.h"
#include "game/world/World.h"

using namespace hv;

namespace {

constexpr int W = 960, H = 540;

class BoatsScreens : public hvtest::BootTest {
protected:
    void SetUp() override {
        HV_NEED_GL();
        BootTest::SetUp();
        if (!baked.have_world() || !Vfs::main().exists(Boats::BOAT_SCENE)) GTEST_SKIP() << "nothing baked";
    }
};

double detail(const Image& img) {
    double sum = 0.0;
    int n = 0;
    for (int y = H / 4; y < H * 3 / 4; y += 2)
        for (int x = W / 4; x < W * 3 / 4; x += 2) {
            const glm::u8vec4 a = img.pixel(x, y), b = img.pixel(x + 1, y);
            sum += std::abs(int(a.r) - int(b.r)) + std::abs(int(a.g) - int(b.g));
            ++n;
        }
    return sum / std::max(n, 1);
}

} // namespace

TEST_F(BoatsScreens, StationRowingAndAPedalBoat) {
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({W, H});
    Renderer::set_current(&r);
    InputMap::install(tree.input());
    World* world = tree.root()->add<Node>("Scene")->add<World>();
    ASSERT_TRUE(world->is_booted());
    Boats* boats = world->boats_sys;
    ASSERT_TRUE(boats && boats->is_built() && world->onfoot && world->driver && world->cam);
    r.main_view().world = tree.root();
    const std::string out = Files::join(HV_BUILD_DIR, "boat_views");
    Files::make_dirs(out);
    auto draw = [&](const std::string& file) {
        r.main_view().camera = world->cam->camera();
        Image img;
        r.request_screenshot([&](const Image& i) { img = i; });
        r.draw_frame();
        img.save_png(Files::join(out, file));
        // The draw calls of the view, for a person to read beside the picture.
        std::printf("boat view %s: %llu draw calls\n", file.c_str(), (unsigned long long)r.stats().draw_calls);
        return img;
    };

    world->begin_drive();
    world->set_time_of_day(11.0f);
    frames(3);
    world->active_vehicle->speed = 0.0f;
    world->_f_action();
    ASSERT_EQ(world->state, World::State::ONFOOT);

    // At the Tallital station by its sign; seen from the water in front of it.
    const Boats::Station& st = boats->stations[0];
    world->onfoot->begin(st.shore, std::atan2(st.dir.x, st.dir.y));
    frames(60);
    const glm::vec2 side(-st.dir.y, st.dir.x);
    const glm::vec2 from = glm::vec2(st.shore.x, st.shore.z) - st.dir * 34.0f - side * 10.0f;
    world->cam->mode = ChaseCam::Mode::MANUAL;
    world->cam->set_global_position({from.x, world->lake_water_y + 5.0f, from.y});
    world->cam->look_at(st.shore + glm::vec3(0.0f, 0.6f, 0.0f) - glm::vec3(st.dir.x, 0.0f, st.dir.y) * 6.0f);
    frames(2);
    EXPECT_GT(detail(draw("station_tallital.png")), 1.0);
    world->cam->set_follow_node(world->onfoot, 3.2f, true);

    // Aboard the dock's own boat, out over the water and round toward the town.
    boats->mark_paid(0);
    world->onfoot->begin(boats->dock_shore_pos, 0.0f);
    frames(2);
    world->hire_boat(0);
    ASSERT_EQ(world->state, World::State::BOAT);
    tree.input().action_press("accelerate");
    frames(60 * 12);
    const json& town = Json::object(world->world_info, "nainital_town");
    const glm::vec2 to(float(Json::finite(town, "x", world->lake_center.x)),
                       float(Json::finite(town, "z", world->lake_center.y)));
    for (int i = 0; i < 60 * 30; ++i) {
        const glm::vec3 p = boats->player_boat->position();
        const float want = std::atan2(-(to.x - p.x), -(to.y - p.z));
        const float diff = std::remainder(want - boats->player_yaw, 6.2831853f);
        tree.input().action_release("steer_left");
        tree.input().action_release("steer_right");
        if (diff > 0.05f) tree.input().action_press("steer_left");
        if (diff < -0.05f) tree.input().action_press("steer_right");
        frames(1);
    }
    tree.input().action_release("steer_left");
    tree.input().action_release("steer_right");
    EXPECT_GT(detail(draw("rowing_toward_town.png")), 0.5);

    // The wake from above the stern, by day and by night: what the foam adds to
    // the picture (drawn with it and without it at the same moment) is dimmer
    // after dark, so the foam greys with the lake instead of glowing on it.
    ASSERT_NE(world->wake, nullptr);
    const ChaseCam::Mode boat_view = world->cam->mode;
    auto foam_adds = [&](const std::string& file) {
        const glm::vec3 p = boats->player_boat->position();
        const glm::vec3 fwd(-std::sin(boats->player_yaw), 0.0f, -std::cos(boats->player_yaw));
        world->cam->mode = ChaseCam::Mode::MANUAL;
        world->cam->set_global_position(p - fwd * 4.0f + glm::vec3(0.0f, 9.0f, 0.0f));
        world->cam->look_at(p - fwd * 9.0f + glm::vec3(0.0f, world->lake_water_y - p.y, 0.0f));
        const Image with = draw(file);
        world->wake->set_visible(false);
        const Image without = draw("no_" + file);
        world->wake->set_visible(true);
        double sum = 0.0;
        for (int y = 0; y < H; y += 2)
            for (int x = 0; x < W; x += 2) {
                const glm::u8vec4 a = with.pixel(x, y), b = without.pixel(x, y);
                const double la = 0.3 * a.r + 0.59 * a.g + 0.11 * a.b, lb = 0.3 * b.r + 0.59 * b.g + 0.11 * b.b;
                sum += std::max(0.0, la - lb);
            }
        return sum / double((W / 2) * (H / 2));
    };
    EXPECT_GT(world->wake->live, 10) << "the rowing boat lays foam";
    const double by_day = foam_adds("wake_day.png");
    world->set_time_of_day(22.5f);
    frames(20);
    EXPECT_GT(world->wake->live, 10);
    const double by_night = foam_adds("wake_night.png");
    std::printf("the foam adds %.2f of brightness by day, %.2f by night\n", by_day, by_night);
    EXPECT_GT(by_day, 1.0) << "the foam shows by day";
    EXPECT_LT(by_night, 0.5 * by_day) << "the foam glows at night";
    world->set_time_of_day(11.0f);
    frames(2);
    world->cam->mode = boat_view;

    tree.input().action_release("accelerate");

    // Beside an AI pedal boat: the camera on the player's boat brought alongside.
    Node3D* pedal = boats->pedal_boats.empty() ? nullptr : boats->pedal_boats.front();
    if (pedal) {
        const glm::vec3 p = pedal->position();
        boats->player_boat->set_position(p + glm::vec3(14.0f, 0.0f, 6.0f));
        boats->player_yaw = std::atan2(14.0f, 6.0f);
        world->cam->snap();
        frames(30);
        EXPECT_GT(detail(draw("pedal_boat_alongside.png")), 0.5);
    }
    Renderer::set_current(nullptr);
}
