// The traffic on the baked road drawn on software GL: a bus and a jeep coming
// down a hairpin toward a hatchback going up, by day, and the same road at night
// from behind a climbing sedan and truck with their tail lamps lit. The pictures
// stay in the build tree (traffic_views/) for a person to look at; their pixels
// are checked for the vehicles and the lamps. Runs under Xvfb; skips without a
// display or without the baked data.
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Files.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/Image.h"
#include "game/terrain/TerrainData.h"
#include "game/vehicles/Traffic.h"
#include "game/world/BootFixture.h"
#include "game/world/World.h"

using namespace hv;

namespace {

constexpr int W = 960, H = 540;

class TrafficScreens : public hvtest::BootTest {
protected:
    void SetUp() override {
        HV_NEED_GL();
        BootTest::SetUp();
        if (!baked.have_world() || !Vfs::main().exists("assets/models/taxi_jeep.glb")) GTEST_SKIP() << "nothing baked";
    }
};

int differing(const Image& a, const Image& b) {
    int n = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const glm::u8vec4 p = a.pixel(x, y), q = b.pixel(x, y);
            n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30;
        }
    return n;
}

} // namespace

TEST_F(TrafficScreens, OncomingTrafficOnAHairpinByDayAndTailLampsAtNight) {
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({W, H});
    Renderer::set_current(&r);
    World* world = tree.root()->add<Node>("Scene")->add<World>();
    ASSERT_TRUE(world->is_booted());
    Traffic* traffic = world->traffic;
    ASSERT_NE(traffic, nullptr);
    r.main_view().world = tree.root();
    const std::string out = Files::join(HV_BUILD_DIR, "traffic_views");
    Files::make_dirs(out);
    auto draw = [&](const std::string& file) {
        Image img;
        r.request_screenshot([&](const Image& i) { img = i; });
        r.draw_frame();
        if (!file.empty()) img.save_png(Files::join(out, file));
        return img;
    };

    // The tightest hairpin of the main road, past its first kilometre.
    const Traffic::Road& main = traffic->_roads[0];
    int hp = 300;
    float tight = 1e9f;
    for (int i = 300; i < main.count - 300; ++i) {
        const float rad = std::fabs(traffic->_radius_at(main, float(i)));
        if (rad < tight) {
            tight = rad;
            hp = i;
        }
    }
    ASSERT_LT(tight, 40.0f) << "the main road has hairpins";
    // The player's car well out of the picture, so nothing is held up.
    world->car->place_at(
        glm::vec3(traffic->_pose_at(main, float(hp - 60)).c.x, 0.0f, traffic->_pose_at(main, float(hp - 60)).c.y),
        0.0f);
    for (auto& v : traffic->vehicles)
        v.off = true;
    const int bus = 14, jeep = 4, hatch = 2, sedan = 5, truck = 6;
    for (int i : {bus, jeep, hatch, sedan, truck})
        traffic->vehicles[size_t(i)].off = false;
    traffic->place_vehicle(bus, "main", float(hp - 1), -1);
    traffic->place_vehicle(jeep, "main", float(hp + 4), -1);
    traffic->place_vehicle(hatch, "main", float(hp - 5), 1);
    traffic->advance(1.0f);

    // From above the outside of the bend, looking down the hairpin.
    auto* cam = world->add<Camera>("TrafficCam");
    cam->fov = glm::radians(62.0f);
    const Traffic::Pose P = traffic->_pose_at(main, float(hp - 9));
    const Traffic::Pose C = traffic->_pose_at(main, float(hp));
    const glm::vec2 eye2 = P.c - P.dir * 4.0f - P.right * 3.0f;
    const glm::vec3 eye(eye2.x, world->terrain.height_at(eye2.x, eye2.y) + 6.0f, eye2.y);
    const glm::vec3 at(C.c.x, world->terrain.height_at(C.c.x, C.c.y) + 1.0f, C.c.y);
    cam->set_global_transform(glm::inverse(glm::lookAt(eye, at, glm::vec3(0, 1, 0))));
    r.main_view().camera = cam;
    world->set_time_of_day(11.0f);
    traffic->advance(0.3f);
    const Image day = draw("hairpin_day.png");
    traffic->set_density(0.0f);
    const Image empty = draw("");
    EXPECT_GT(differing(day, empty), W * H / 100) << "the vehicles show on the hairpin";
    for (auto& v : traffic->vehicles)
        v.off = true;
    for (int i : {bus, jeep, hatch, sedan, truck})
        traffic->vehicles[size_t(i)].off = false;

    // Night: behind a climbing sedan and truck on a straighter stretch before the bend.
    traffic->place_vehicle(sedan, "main", float(hp - 20), 1);
    traffic->place_vehicle(truck, "main", float(hp - 16), 1);
    traffic->place_vehicle(hatch, "main", float(hp - 10), -1);
    traffic->frozen = true;
    world->set_time_of_day(22.0f);
    ASSERT_TRUE(world->headlights_on);
    traffic->advance(0.3f);
    const Traffic::Pose B = traffic->_pose_at(main, float(hp - 23));
    const glm::vec2 e2 = B.c - B.right * 0.6f;
    const glm::vec3 eye_n(e2.x, world->terrain.height_at(e2.x, e2.y) + 2.0f, e2.y);
    const Traffic::Pose A = traffic->_pose_at(main, float(hp - 16));
    const glm::vec3 at_n(A.c.x, world->terrain.height_at(A.c.x, A.c.y) + 1.0f, A.c.y);
    cam->set_global_transform(glm::inverse(glm::lookAt(eye_n, at_n, glm::vec3(0, 1, 0))));
    const Image night = draw("tail_lamps_night.png");
    int red = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const glm::u8vec4 p = night.pixel(x, y);
            red += p.r > 150 && p.g < 90 && p.b < 90;
        }
    EXPECT_GT(red, 20) << "tail lamps glow red in the dark";
    Renderer::set_current(nullptr);
}
