// The day over the lake, drawn on software GL: one camera above Tallital at
// dawn, noon, dusk and night, the 4x4's afternoon shadow on the road with the
// sun's shadows on and off, and the rings it leaves wading along the shore.
// The pictures stay in the build tree (sky_views/) for a person to look at;
// their pixels are checked for what each must show. Runs under Xvfb; skips
// without a display or without the baked data.
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "BootFixture.h"
#include "engine/core/Files.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/Image.h"
#include "game/nature/SkyDome.h"
#include "game/vehicles/ChaseCam.h"
#include "game/world/World.h"

using namespace hv;

namespace {

constexpr int W = 960, H = 540;

struct Stats {
    glm::vec3 mean{0.0f};
};

Stats region(const Image& img, glm::ivec4 box) {
    Stats s;
    double n = 0;
    glm::dvec3 sum(0.0);
    for (int y = box.y; y < box.y + box.w; ++y)
        for (int x = box.x; x < box.x + box.z; ++x) {
            const glm::u8vec4 p = img.pixel(x, y);
            sum += glm::dvec3(p.r, p.g, p.b);
            ++n;
        }
    s.mean = glm::vec3(sum / std::max(n, 1.0));
    return s;
}

float luma(const glm::vec3& c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

class SkyLakeScreens : public hvtest::BootTest {
protected:
    void SetUp() override {
        HV_NEED_GL();
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
    }
};

} // namespace

TEST_F(SkyLakeScreens, TheLakeThroughTheDayTheCarsShadowAndItsRipples) {
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({W, H});
    Renderer::set_current(&r);
    World* world = tree.root()->add<Node>("Scene")->add<World>();
    ASSERT_TRUE(world->is_booted());
    ASSERT_TRUE(world->water_mat && world->sky_dome && world->sun && world->env == &r.main_view().environment);
    r.main_view().world = tree.root();
    const std::string out = Files::join(HV_BUILD_DIR, "sky_views");
    Files::make_dirs(out);
    auto draw = [&](const std::string& file) {
        Image img;
        r.request_screenshot([&](const Image& i) { img = i; });
        r.draw_frame();
        img.save_png(Files::join(out, file));
        return img;
    };

    // From the slope above Tallital across the lake toward the town.
    auto* cam = world->add<Camera>("LakeCam");
    cam->fov = glm::radians(68.0f);
    const glm::vec2 c = world->lake_center;
    const json& tal = Json::object(world->world_info, "tallital");
    const glm::vec2 t(float(Json::finite(tal, "x", c.x + 600)), float(Json::finite(tal, "z", c.y)));
    const glm::vec2 away = glm::normalize(t - c);
    const glm::vec2 eye_xz = t + away * 60.0f;
    const float eye_y = std::max(world->terrain.height_at(eye_xz.x, eye_xz.y), world->lake_water_y) + 70.0f;
    const glm::vec3 eye(eye_xz.x, eye_y, eye_xz.y);
    const glm::vec3 look(c.x - away.x * 400.0f, world->lake_water_y + 40.0f, c.y - away.y * 400.0f);
    cam->set_global_transform(glm::inverse(glm::lookAt(eye, look, glm::vec3(0, 1, 0))));
    r.main_view().camera = cam;

    struct Hour {
        float h;
        const char* file;
        Image img;
    } hours[] = {{6.0f, "lake_0600.png", {}},
                 {12.0f, "lake_1200.png", {}},
                 {18.5f, "lake_1830.png", {}},
                 {23.0f, "lake_2300.png", {}}};
    for (Hour& h : hours) {
        world->set_time_of_day(h.h);
        h.img = draw(h.file);
        ASSERT_EQ(h.img.width, W);
    }
    const glm::ivec4 sky_box{0, 0, W, H / 8}, mid_box{0, H / 3, W, H / 3};
    const Stats dawn = region(hours[0].img, sky_box), noon = region(hours[1].img, sky_box);
    const Stats dusk = region(hours[2].img, sky_box), night = region(hours[3].img, sky_box);
    EXPECT_GT(noon.mean.b, noon.mean.r + 20) << "a blue noon sky";
    EXPECT_GT(luma(noon.mean), luma(dusk.mean) + 20);
    EXPECT_GT(luma(dusk.mean), luma(night.mean) + 10);
    EXPECT_GT(luma(dawn.mean), luma(night.mean));
    EXPECT_LT(luma(night.mean), 40.0f) << "night is dark";
    EXPECT_GT(luma(region(hours[1].img, mid_box).mean), luma(region(hours[3].img, mid_box).mean) + 30)
        << "the lake and hills are lit by day";

    // The 4x4 at the start of the road in the afternoon, from the chase camera: the sun's
    // shadow map puts its shadow on the road, and the Shadows setting takes it away.
    Vehicle* car = world->car;
    ASSERT_TRUE(car);
    world->begin_drive();
    world->set_time_of_day(15.0f);
    frames(2);
    // Looking back at the car from the side its shadow falls to.
    const glm::vec3 cp = car->position(), shine = world->sun->direction();
    const glm::vec3 toward = glm::normalize(glm::vec3(shine.x, 0.0f, shine.z));
    const glm::vec3 across(-toward.z, 0.0f, toward.x);
    auto* side = world->add<Camera>("ShadowCam");
    side->fov = glm::radians(60.0f);
    side->set_global_transform(glm::inverse(glm::lookAt(cp + toward * 8.0f + across * 3.0f + glm::vec3(0, 5.0f, 0),
                                                        cp + toward * 1.5f, glm::vec3(0, 1, 0))));
    r.main_view().camera = side;
    ASSERT_TRUE(world->sun->shadows);
    const Image lit = draw("shadow_1500.png");
    world->sun->shadows = false;
    const Image flat = draw("shadow_off.png");
    world->sun->shadows = true;
    int shaded = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const glm::u8vec4 a = lit.pixel(x, y), b = flat.pixel(x, y);
            shaded += (b.r + b.g + b.b) - (a.r + a.g + a.b) > 45;
        }
    EXPECT_GT(shaded, W * H / 200) << "the car's shadow on the road";

    // The 4x4 wading along the shore in the afternoon: find shallow water by the
    // bank, face along it and drive; the chase camera follows.
    glm::vec3 spot(0.0f);
    float spot_yaw = 0.0f;
    bool found = false;
    for (int k = 0; k < 72 && !found; ++k) {
        const float a = float(k) / 72.0f * 6.2831853f;
        const glm::vec2 d(std::cos(a), std::sin(a));
        for (float s = 50.0f; s < 900.0f; s += 0.5f) {
            const glm::vec2 p = c + d * s;
            const float depth = world->lake_water_y - world->terrain.ground_at(p.x, p.y);
            if (depth > 0.6f) continue;
            if (depth < 0.1f) break;
            // Shallow for a car's length along the shore both ways, and off the road.
            const glm::vec2 along(-d.y, d.x);
            bool ok = !world->terrain.on_road(p.x, p.y);
            for (float u = -8.0f; u <= 8.0f && ok; u += 2.0f) {
                const glm::vec2 q = p + along * u;
                const float dq = world->lake_water_y - world->terrain.ground_at(q.x, q.y);
                ok = dq > 0.06f && dq < 0.68f;
            }
            if (ok) {
                spot = glm::vec3(p.x, world->terrain.height_at(p.x, p.y), p.y);
                spot_yaw = std::atan2(-along.x, -along.y);
                found = true;
            }
            break;
        }
    }
    ASSERT_TRUE(found) << "no shallow shore to wade along";
    world->set_time_of_day(16.8f);
    car->place_at(spot, spot_yaw);
    world->cam->snap();
    car->use_debug_input = true;
    car->debug_throttle = 0.55f;
    car->debug_steer = 0.0f;
    car->debug_turbo = false;
    frames(150);
    std::printf("wading at %.2f m/s, in water %.2f, %zu rings\n", car->speed, car->in_water, world->_ripples.size());
    EXPECT_GT(car->in_water, 0.05f);
    EXPECT_GE(world->_ripples.size(), 3u) << "rings behind the wading car";
    r.main_view().camera = world->cam->camera();
    const Image wake = draw("ripples_shore.png");
    EXPECT_EQ(wake.width, W);
    Renderer::set_current(nullptr);
}
