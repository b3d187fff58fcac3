// The lakefront terrace, a food stall, a group of riders (from afar and close to,
// in their own bodies) and a biker camp by day
// and by night with its fire in the booted world,
// drawn on software GL; the pictures stay in the build tree (roadside_views/)
// for a person to look at. Runs under Xvfb; skips without a display or the baked data.
#include <cmath>
#include <string>

#include "../world/BootFixture.h"
#include "engine/core/Files.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/Image.h"
#include "game/people/Tourists.h"
#include "game/places/Hamlets.h"
#include "game/places/LakeFront.h"
#include "game/people/RiderFigures.h"
#include "game/places/RoadsideLife.h"
#include "game/world/World.h"

using namespace hv;

namespace {

constexpr int W = 960, H = 540;

double detail(const Image& img) {
    double sum = 0.0;
    int n = 0;
    for (int y = 0; y < img.height; y += 3)
        for (int x = 0; x + 1 < img.width; x += 3) {
            const glm::u8vec4 a = img.pixel(x, y), b = img.pixel(x + 1, y);
            sum += std::abs(int(a.r) - int(b.r)) + std::abs(int(a.g) - int(b.g));
            ++n;
        }
    return sum / std::max(n, 1);
}

class RoadsideLifeScreens : public hvtest::BootTest {
protected:
    void SetUp() override {
        HV_NEED_GL();
        BootTest::SetUp();
    }
};

} // namespace

TEST_F(RoadsideLifeScreens, TerraceStallAndRiders) {
    if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({W, H});
    Renderer::set_current(&r);
    World* world = tree.root()->add<Node>("Scene")->add<World>();
    ASSERT_TRUE(world->is_booted());
    world->set_time_of_day(11.0f);
    auto* cam = world->add<Camera>("RoadsideCam");
    cam->fov = 1.1f;
    r.main_view().world = tree.root();
    r.main_view().camera = cam;
    if (world->tourists)
        world->tourists->camera_pos = [cam]() -> std::optional<glm::vec3> { return cam->global_position(); };
    ASSERT_NE(world->roadside, nullptr);
    world->roadside->riders.place_all = true;
    frames(2);
    const std::string out = Files::join(HV_BUILD_DIR, "roadside_views");
    Files::make_dirs(out);
    auto shot = [&](const std::string& file, glm::vec3 from, glm::vec3 at) {
        cam->set_position(from);
        cam->look_at(at);
        frames(2);
        Image img;
        r.request_screenshot([&](const Image& i) { img = i; });
        r.draw_frame();
        img.save_png(Files::join(out, file));
        return img;
    };
    ASSERT_NE(world->lakefront, nullptr);
    {
        const glm::mat4 xf = world->lakefront->global_transform();
        const glm::vec3 from(xf * glm::vec4(-14.0f, 4.5f, -9.0f, 1.0f));
        const glm::vec3 at(xf * glm::vec4(2.0f, 0.5f, 3.0f, 1.0f));
        EXPECT_GT(detail(shot("lakefront_terrace.png", from, at)), 2.0);
        // The tea stall's board, read from the middle of the terrace.
        const float sx = LakeFront::STALL_X, sz = -0.3f;
        const glm::vec3 board_from(xf * glm::vec4(sx + 6.0f, 2.2f, sz + 1.2f, 1.0f));
        const glm::vec3 board(xf * glm::vec4(sx + 1.96f, 2.4f, sz, 1.0f));
        EXPECT_GT(detail(shot("chai_point_board.png", board_from, board)), 2.0);
    }
    ASSERT_FALSE(world->roadside->stalls.empty());
    {
        const RoadsideLife::Stall& s = world->roadside->stalls[0];
        const glm::vec3 z(std::sin(s.yaw), 0.0f, std::cos(s.yaw)), x(std::cos(s.yaw), 0.0f, -std::sin(s.yaw));
        const glm::vec3 from = s.pos + z * 6.5f + x * 2.0f + glm::vec3(0.0f, 2.2f, 0.0f);
        EXPECT_GT(detail(shot("food_stall.png", from, s.pos + glm::vec3(0.0f, 1.2f, 0.0f))), 2.0);
    }
    // A cart close to: its round wheels and its umbrella.
    for (const RoadsideLife::Stall& s : world->roadside->stalls) {
        if (s.kind == "chai" || s.kind == "maggi") continue;
        const glm::vec3 z(std::sin(s.yaw), 0.0f, std::cos(s.yaw)), x(std::cos(s.yaw), 0.0f, -std::sin(s.yaw));
        const glm::vec3 from = s.pos + z * 4.0f + x * 2.5f + glm::vec3(0.0f, 1.8f, 0.0f);
        EXPECT_GT(detail(shot("cart_" + s.kind + ".png", from, s.pos + glm::vec3(0.0f, 1.0f, 0.0f))), 2.0);
        break;
    }
    {
        const RiderGroups::Group& g = world->roadside->riders.groups[0];
        ASSERT_TRUE(g.riders[0].placed);
        const glm::vec3 p = g.riders[0].pos;
        const glm::vec3 f(-std::sin(g.riders[0].yaw), 0.0f, -std::cos(g.riders[0].yaw));
        const glm::vec3 side(f.z, 0.0f, -f.x);
        const glm::vec3 from = p + f * 14.0f - side * 5.0f + glm::vec3(0.0f, 2.0f, 0.0f);
        EXPECT_GT(detail(shot("rider_group.png", from, p - f * 4.0f + glm::vec3(0.0f, 0.8f, 0.0f))), 2.0);
        // As they are drawn past the bodies' reach, seen from as close: the bikes'
        // own figures in the riders' helmets and jackets.
        world->rider_figures->near_m = 0.0f;
        EXPECT_GT(detail(shot("rider_group_figures.png", from, p - f * 4.0f + glm::vec3(0.0f, 0.8f, 0.0f))), 2.0);
        EXPECT_EQ(world->rider_figures->shown(), 0);
        world->rider_figures->near_m = RiderFigures::NEAR_M;
        // Close to, the riders sit on their bikes in their own bodies.
        const RiderGroups::Rider& r = g.riders[0];
        const glm::vec3 rf(-std::sin(r.yaw), 0.0f, -std::cos(r.yaw)), rs(rf.z, 0.0f, -rf.x);
        const glm::vec3 near = r.pos + rf * 6.0f - rs * 3.0f + glm::vec3(0.0f, 1.5f, 0.0f);
        EXPECT_GT(detail(shot("rider_group_close.png", near, r.pos - rf * 3.0f + glm::vec3(0.0f, 0.9f, 0.0f))), 2.0);
        ASSERT_NE(world->rider_figures, nullptr);
        EXPECT_GT(world->rider_figures->shown(), 0);
    }
    // The first biker camp from the road side, past its row of bikes to the
    // tents and the fire: at 11:00, and at 21:30 with the fire lit.
    ASSERT_NE(world->hamlets, nullptr);
    ASSERT_FALSE(world->roadside->camps.empty());
    {
        const RoadsideLife::Camp& c = world->roadside->camps[0];
        const glm::vec3 out(std::sin(c.head), 0.0f, std::cos(c.head));
        const glm::vec3 from = c.centre - out * 13.0f + c.along * 5.0f + glm::vec3(0.0f, 3.2f, 0.0f);
        const glm::vec3 at = c.centre + glm::vec3(0.0f, 0.6f, 0.0f);
        world->hamlets->camera_pos = [cam]() -> std::optional<glm::vec3> { return cam->global_position(); };
        // The car stops on the road by the camp, so the world's own camera is near its parked bikes.
        const glm::vec3 road = c.track.front() - out * (world->terrain.road_cut + 2.0f);
        world->teleport_active(road.x, road.z, std::atan2(-c.along.x, -c.along.z));
        cam->set_position(from);
        frames(4);
        EXPECT_GT(detail(shot("biker_camp_day.png", from, at)), 2.0);
        // The camp's bikes close to, from the road side: the garage's bikes, every other one with its rack.
        const size_t first = world->roadside->parked.size() - 3 - (world->roadside->camps.size() > 1 ? 4 : 0);
        const RoadsideLife::Bike& b = world->roadside->parked[first];
        const glm::vec3 bf(-std::sin(b.yaw), 0.0f, -std::cos(b.yaw));
        const glm::vec3 side(bf.z, 0.0f, -bf.x);
        EXPECT_GT(detail(shot("parked_bikes.png", b.pos - bf * 2.6f + side * 3.2f + glm::vec3(0.0f, 1.5f, 0.0f),
                              b.pos + c.along * 1.5f + glm::vec3(0.0f, 0.6f, 0.0f))),
                  2.0);
        // The second, with its string of prayer flags over the bars, from its front.
        const RoadsideLife::Bike& b2 = world->roadside->parked[first + 1];
        const glm::vec3 f2(-std::sin(b2.yaw), 0.0f, -std::cos(b2.yaw));
        shot("parked_bike_flags.png", b2.pos + f2 * 2.4f + c.along * 1.2f + glm::vec3(0.0f, 1.6f, 0.0f),
             b2.pos + glm::vec3(0.0f, 0.9f, 0.0f));
        world->set_time_of_day(21.5f);
        frames(4);
        shot("biker_camp_night.png", from, at);
        // The same bikes at night, the fitted ones over their underglow.
        shot("parked_bikes_night.png", b.pos - bf * 2.6f + side * 3.2f + glm::vec3(0.0f, 1.5f, 0.0f),
             b.pos + c.along * 1.5f + glm::vec3(0.0f, 0.6f, 0.0f));
        EXPECT_TRUE(
            world->hamlets
                ->fires[world->hamlets->villages.size() + world->hamlets->camps.size() - world->roadside->camps.size()]
                .light->visible());
    }
}
