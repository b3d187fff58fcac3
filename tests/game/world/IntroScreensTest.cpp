// The boarding scene and the visitors drawn on software GL in the booted world:
// two shots of the intro at the car and one at the bike, the travellers at Kathgodam's start and
// the people on Mall Road, all in the shop's outfits. The pictures stay in the
// build tree (intro_views/) for a person to look at; each must show detail
// where the people stand. Runs under Xvfb; skips without a display or data.
#include <cmath>
#include <cstdio>
#include <string>

#include "BootFixture.h"
#include "engine/core/Files.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/Image.h"
#include "game/people/DriverRig.h"
#include "game/people/IntroCutscene.h"
#include "game/people/Tourists.h"
#include "game/vehicles/ChaseCam.h"
#include "game/world/World.h"

using namespace hv;

namespace {

constexpr int W = 960, H = 540;

class IntroScreens : public hvtest::BootTest {
protected:
    void SetUp() override {
        HV_NEED_GL();
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
    }
};

double detail(const Image& img) {
    double sum = 0.0;
    int n = 0;
    for (int y = H / 4; y < H * 5 / 6; y += 2)
        for (int x = W / 4; x < W * 3 / 4; x += 2) {
            const glm::u8vec4 a = img.pixel(x, y), b = img.pixel(x + 1, y);
            sum += std::abs(int(a.r) - int(b.r)) + std::abs(int(a.g) - int(b.g));
            ++n;
        }
    return sum / std::max(n, 1);
}

} // namespace

TEST_F(IntroScreens, TwoIntroShotsAndVisitorsInOutfits) {
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({W, H});
    Renderer::set_current(&r);
    World* world = tree.root()->add<Node>("Scene")->add<World>();
    ASSERT_TRUE(world->is_booted());
    ASSERT_TRUE(world->intro && world->driver && world->cam && world->tourists);
    r.main_view().world = tree.root();
    const std::string out = Files::join(HV_BUILD_DIR, "intro_views");
    Files::make_dirs(out);
    auto draw = [&](const std::string& file) {
        r.main_view().camera = world->cam->camera();
        Image img;
        r.request_screenshot([&](const Image& i) { img = i; });
        r.draw_frame();
        img.save_png(Files::join(out, file));
        std::printf("%s: %llu draw calls\n", file.c_str(), static_cast<unsigned long long>(r.stats().draw_calls));
        return img;
    };
    world->set_time_of_day(11.0f);
    world->confirm_setup();
    ASSERT_EQ(world->state, World::State::INTRO);
    // The walk-in from behind, then at the door as it swings open.
    while (world->intro->t < 1.2f)
        frames(1);
    EXPECT_EQ(world->intro->shot(), 1);
    EXPECT_GT(detail(draw("intro_shot1_walk_in.png")), 2.0);
    while (world->intro->t < 4.2f)
        frames(1);
    EXPECT_EQ(world->intro->shot(), 3);
    EXPECT_GT(detail(draw("intro_shot3_climbing_in.png")), 1.0);
    world->intro->skip();
    ASSERT_EQ(world->state, World::State::DRIVING);
    frames(2);
    // On the bike: the leg over the seat and the kick-start.
    world->_to_title();
    world->setup_vehicle = "bike";
    world->confirm_setup();
    ASSERT_EQ(world->state, World::State::INTRO);
    while (world->intro->t < 4.3f)
        frames(1);
    EXPECT_EQ(world->intro->shot(), 3);
    EXPECT_GT(detail(draw("intro_bike_shot3_kick_start.png")), 1.0);
    world->intro->skip();
    ASSERT_EQ(world->state, World::State::DRIVING);
    world->_to_title();
    world->setup_vehicle = "car";
    world->confirm_setup();
    world->intro->skip();
    frames(2);

    // The travellers at the start, seen from across the road.
    glm::vec3 mid(0.0f);
    int n = 0;
    for (const VisitorHandle& h : world->tourists->people()) {
        const glm::vec3 p = world->tourists->rig(h)->global_position();
        if (glm::distance(p, world->spawn_point) > 40.0f) continue;
        mid += p;
        ++n;
    }
    ASSERT_GE(n, 4);
    mid /= float(n);
    world->cam->mode = ChaseCam::Mode::MANUAL;
    world->cam->fov = 50.0f;
    const glm::vec3 from = mid + glm::normalize(world->spawn_point - mid) * 5.0f + glm::vec3(0.0f, 1.6f, 0.0f);
    world->cam->set_position(from);
    world->cam->look_at(mid + glm::vec3(0.0f, 1.0f, 0.0f));
    frames(30);
    EXPECT_GT(detail(draw("visitors_kathgodam.png")), 2.0);
    const uint64_t with = r.stats().draw_calls;
    world->tourists->set_visible(false);
    draw("visitors_hidden.png");
    const uint64_t without = r.stats().draw_calls;
    world->tourists->set_visible(true);
    std::printf("the visitors in view cost %lld draw calls\n",
                static_cast<long long>(with) - static_cast<long long>(without));

    // Mall Road: the people by the lake and the strollers, from across the road.
    if (world->mall_points.size() > 8) {
        const glm::vec3 m = world->mall_points[world->mall_points.size() / 2];
        glm::vec3 c(0.0f);
        int k = 0;
        for (const VisitorHandle& h : world->tourists->people()) {
            const glm::vec3 p = world->tourists->rig(h)->global_position();
            if (glm::distance(p, m) > 20.0f || world->tourists->entry(h)->has_path()) continue;
            c += p;
            ++k;
        }
        ASSERT_GE(k, 3);
        c /= float(k);
        glm::vec3 back = m - c;
        back.y = 0.0f;
        const glm::vec3 eye = c + glm::normalize(back) * 9.0f;
        world->cam->set_position(glm::vec3(eye.x, world->terrain.height_at(eye.x, eye.z) + 1.7f, eye.z));
        world->cam->look_at(c + glm::vec3(0.0f, 0.9f, 0.0f));
        frames(30);
        EXPECT_GT(detail(draw("visitors_mall_road.png")), 2.0);
    }
}
