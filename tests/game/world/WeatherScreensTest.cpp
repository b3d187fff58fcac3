// The weather drawn on software GL: rain on the road beside a puddle, valley
// fog over a hairpin, and a lightning bolt at night. The pictures stay in the
// build tree (weather_views/) for a person to look at; their pixels are checked
// for what each must show. Runs under Xvfb; skips without a display or data.
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "BootFixture.h"
#include "engine/core/Files.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/Image.h"
#include "game/nature/RainFx.h"
#include "game/nature/Underwater.h"
#include "game/nature/Weather.h"
#include "game/vehicles/ChaseCam.h"
#include "game/world/World.h"

using namespace hv;

namespace {

constexpr int W = 960, H = 540;

float mean_luma(const Image& img) {
    double sum = 0;
    for (int y = 0; y < img.height; y += 2)
        for (int x = 0; x < img.width; x += 2) {
            const glm::u8vec4 p = img.pixel(x, y);
            sum += 0.3 * p.r + 0.59 * p.g + 0.11 * p.b;
        }
    return float(sum / (double(img.width / 2) * (img.height / 2)));
}

// The mean brightness of the top quarter, the far ground the fog veils first.
float far_luma(const Image& img) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < img.height / 4; y += 2)
        for (int x = 0; x < img.width; x += 2, ++n) {
            const glm::u8vec4 p = img.pixel(x, y);
            sum += 0.3 * p.r + 0.59 * p.g + 0.11 * p.b;
        }
    return float(sum / std::max(n, 1));
}

class WeatherScreens : public hvtest::BootTest {
protected:
    void SetUp() override {
        HV_NEED_GL();
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
    }
};

} // namespace

TEST_F(WeatherScreens, RainPuddlesFogOnAHairpinAndLightningAtNight) {
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({W, H});
    Renderer::set_current(&r);
    World* world = tree.root()->add<Node>("Scene")->add<World>();
    ASSERT_TRUE(world->is_booted() && world->weather && world->cam);
    r.main_view().world = tree.root();
    Weather* w = world->weather;
    w->frozen = true;
    w->auto_enabled = false;
    world->time_paused = true;
    const std::string out = Files::join(HV_BUILD_DIR, "weather_views");
    Files::make_dirs(out);
    auto* cam = world->add<Camera>("WeatherCam");
    cam->fov = glm::radians(70.0f);
    r.main_view().camera = cam;
    auto look = [&](const glm::vec3& eye, const glm::vec3& at) {
        cam->set_global_transform(glm::inverse(glm::lookAt(eye, at, glm::vec3(0, 1, 0))));
        // The weather moves its rain with the world's camera.
        world->cam->set_global_transform(cam->global_transform());
    };
    auto draw = [&](const std::string& file) {
        Image img;
        r.request_screenshot([&](const Image& i) { img = i; });
        r.draw_frame();
        img.save_png(Files::join(out, file));
        return img;
    };

    // Rain beside the first puddle, looking along the road.
    ASSERT_FALSE(w->rain_fx->puddles.empty());
    const RainFx::Puddle& p = w->rain_fx->puddles[w->rain_fx->puddles.size() / 2];
    const glm::vec3 along(-std::sin(p.yaw), 0.0f, -std::cos(p.yaw));
    world->set_time_of_day(12.0f);
    look(p.pos - along * 9.0f + glm::vec3(0, 2.2f, 0), p.pos + along * 6.0f);
    w->set_state(Weather::CLEAR, true);
    const Image dry = draw("road_dry.png");
    w->set_state(Weather::RAIN, true);
    w->advance(2.0f);
    const Image rain = draw("rain_puddles.png");
    EXPECT_GT(w->rain_fx->puddle_alpha(), 0.8f);
    EXPECT_LT(mean_luma(rain), mean_luma(dry)) << "rain darkens the day";

    // Valley fog over the sharpest bend of the main road, from above.
    const TerrainData& t = world->terrain;
    int bend = 0;
    float tight = INFINITY;
    for (int i = 200; i < t.section_count() - 200; ++i) {
        const float rad = std::fabs(t.section(i)[TerrainData::RADIUS]);
        if (rad > 1.0f && rad < tight) tight = rad, bend = i;
    }
    const float* s = t.section(bend);
    const glm::vec3 c(s[TerrainData::CX], t.height_at(s[TerrainData::CX], s[TerrainData::CZ]), s[TerrainData::CZ]);
    const glm::vec3 eye = c + glm::vec3(-s[TerrainData::TX] * 60.0f, 35.0f, -s[TerrainData::TZ] * 60.0f);
    look(eye, c);
    w->set_state(Weather::CLEAR, true);
    const Image clear = draw("hairpin_clear.png");
    w->set_state(Weather::FOG, true);
    const Image fog = draw("hairpin_fog.png");
    EXPECT_GT(far_luma(fog), far_luma(clear) + 10.0f) << "fog whitens the far slopes";

    // A storm at night, a bolt 900 m off in front of the camera.
    world->set_time_of_day(23.0f);
    w->set_state(Weather::STORM, true);
    look(c + glm::vec3(0, 40.0f, 0), c + glm::vec3(s[TerrainData::TX] * 400.0f, 80.0f, s[TerrainData::TZ] * 400.0f));
    const Image dark = draw("storm_night.png");
    w->strike(900.0f);
    w->update(0.016f);
    ASSERT_TRUE(w->bolt_shown());
    const Image flash = draw("lightning_night.png");
    EXPECT_GT(mean_luma(flash), mean_luma(dark) + 3.0f) << "the flash lights the night";

    // Under the lake at noon, a metre below the swell, looking across it.
    ASSERT_TRUE(world->underwater);
    world->set_time_of_day(12.0f);
    w->set_state(Weather::CLEAR, true);
    w->update(1.2f);
    const glm::vec2 lc = world->lake_center;
    glm::vec2 deep = lc;
    float best = 0.0f;
    for (float dx = -200.0f; dx <= 200.0f; dx += 20.0f)
        for (float dz = -200.0f; dz <= 200.0f; dz += 20.0f)
            if (world->water_depth_at(lc.x + dx, lc.y + dz) > best)
                best = world->water_depth_at(lc.x + dx, lc.y + dz), deep = {lc.x + dx, lc.y + dz};
    const glm::vec3 diver(deep.x, world->lake_water_y - 1.0f, deep.y);
    look(diver, diver + glm::vec3(40.0f, 0.5f, 10.0f));
    for (int i = 0; i < 20; ++i)
        world->underwater->update(1.0f / 60.0f);
    ASSERT_GT(world->underwater->amount, 0.95f);
    ASSERT_TRUE(world->underwater->overlay_shown());
    // The 3D picture holds no screen layers; the veil goes over it here the way
    // the UI blends it, so the picture shows what the player sees.
    Image under = draw("underwater_3d.png");
    const glm::vec4 veil = world->underwater->veil_colour();
    for (int y = 0; y < under.height; ++y)
        for (int x = 0; x < under.width; ++x) {
            const glm::u8vec4 p = under.pixel(x, y);
            const glm::vec3 c = glm::mix(glm::vec3(p) / 255.0f, glm::vec3(veil), veil.a);
            under.set_pixel(x, y, glm::u8vec4(glm::clamp(c, 0.0f, 1.0f) * 255.0f, 255));
        }
    under.save_png(Files::join(out, "underwater.png"));
    const glm::u8vec4 mid = under.pixel(W / 2, H / 2);
    EXPECT_GT(int(mid.g), int(mid.r) + 20) << "green-blue under the water";
}
