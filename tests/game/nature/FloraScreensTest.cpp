// The flowers, palms and meadow drawn on software GL in the booted world: the
// lake shore with its palms and flower beds (the lakefront terrace's site stood
// in for on a stretch of Mall Road), and a hairpin through the forest at Low
// and at High. The pictures stay in build/flora_views/ for a person to look at.
// Runs under Xvfb; skips without a display or baked data.
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "../world/BootFixture.h"
#include "FloraSite.h"
#include "engine/core/Files.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/Image.h"
#include "game/nature/Flowers.h"
#include "game/nature/Meadow.h"
#include "game/nature/Weather.h"
#include "game/vehicles/ChaseCam.h"
#include "game/core/GameSettings.h"
#include "game/world/World.h"

using namespace hv;

namespace {

constexpr int W = 960, H = 540;

// Pixels of blossom colour: warm or pink, clearly not the greens, browns and greys round them.
int blossoms(const Image& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const glm::u8vec4 p = img.pixel(x, y);
            if (p.r > 150 && p.r > p.g + 50 && p.r > p.b + 40) ++n;
        }
    return n;
}

class FloraScreens : public hvtest::BootTest {
protected:
    void SetUp() override {
        HV_NEED_GL();
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
    }
};

} // namespace

TEST_F(FloraScreens, LakeShorePalmsAndFlowersAndAHairpinAtLowAndHigh) {
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({W, H});
    Renderer::set_current(&r);
    World* world = tree.root()->add<Node>("Scene")->add<World>();
    ASSERT_TRUE(world->is_booted() && world->cam);
    r.main_view().world = tree.root();
    if (world->weather) {
        world->weather->frozen = true;
        world->weather->auto_enabled = false;
        world->weather->set_state(Weather::CLEAR, true);
    }
    world->time_paused = true;
    world->set_time_of_day(11.0f);
    const std::string out = Files::join(HV_BUILD_DIR, "flora_views");
    Files::make_dirs(out);
    auto* cam = world->add<Camera>("FloraCam");
    cam->fov = glm::radians(65.0f);
    r.main_view().camera = cam;
    auto look = [&](const glm::vec3& eye, const glm::vec3& at) {
        cam->set_global_transform(glm::inverse(glm::lookAt(eye, at, glm::vec3(0, 1, 0))));
        world->cam->set_global_transform(cam->global_transform());
    };
    auto draw = [&](const std::string& file) {
        Image img;
        r.request_screenshot([&](const Image& i) { img = i; });
        r.draw_frame();
        img.save_png(Files::join(out, file));
        return img;
    };
    auto preset = [&](int p) {
        world->settings->set_value("graphics/preset", p);
        world->on_setting_changed("graphics/preset");
        world->_apply_quality();
    };

    // The lake shore: palms and beds along a stand-in terrace site.
    preset(GameSettings::HIGH);
    const std::optional<World::Site> site = hvtest::lakefront_stand_in(*world);
    ASSERT_TRUE(site.has_value());
    auto* own = dynamic_cast<Flowers*>(world->flowers);
    ASSERT_NE(own, nullptr);
    auto* shore = world->add<Flowers>();
    shore->set_name("ShoreFlowers");
    shore->ground = own->ground;
    shore->ground.lakefront = Flowers::Site{site->pos, site->yaw};
    shore->build(&world->terrain);
    EXPECT_GE(shore->palms, 8u);
    const glm::vec3 a(std::cos(site->yaw), 0.0f, -std::sin(site->yaw));
    const glm::vec3 out_lake(std::sin(site->yaw), 0.0f, std::cos(site->yaw));
    const glm::vec3 eye = site->pos + out_lake * 3.0f - a * 34.0f + glm::vec3(0.0f, 2.2f, 0.0f);
    look(eye, site->pos + a * 12.0f - out_lake * 4.0f + glm::vec3(0.0f, 2.5f, 0.0f));
    const Image lake = draw("lake_shore_palms_flowers.png");
    EXPECT_GT(blossoms(lake), 150) << "flower beds in view";

    // The sharpest bend of the main road, seen from just above the outside of the turn.
    const TerrainData& t = world->terrain;
    int bend = 0;
    float tight = INFINITY;
    for (int i = 400; i < t.section_count() - 400; ++i) {
        const float rad = std::fabs(t.section(i)[TerrainData::RADIUS]);
        if (rad > 1.0f && rad < tight) tight = rad, bend = i;
    }
    const float* s = t.section(bend);
    const glm::vec3 c(s[TerrainData::CX], t.height_at(s[TerrainData::CX], s[TerrainData::CZ]), s[TerrainData::CZ]);
    const glm::vec3 back(-s[TerrainData::TX], 0.0f, -s[TerrainData::TZ]);
    const glm::vec3 hair_eye = c + back * 28.0f + glm::vec3(0.0f, 7.0f, 0.0f);
    look(hair_eye, c + glm::vec3(0.0f, 1.0f, 0.0f));
    preset(GameSettings::LOW);
    const Image low = draw("hairpin_forest_low.png");
    preset(GameSettings::HIGH);
    const Image high = draw("hairpin_forest_high.png");
    EXPECT_EQ(high.width, W);
    EXPECT_LT(low.width, high.width) << "Low draws the 3D view at 75 %";
    Renderer::set_current(nullptr);
}
