// A landslide with its road crew drawn on software GL: the boulders on the road,
// the loader at work, the flagmen, barricade and cones. The picture stays in the
// build tree (landslide_views/) for a person to look at; its pixels are checked
// for the crew's yellow loader and orange kit. Runs under Xvfb; skips without a
// display or data.
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "../world/BootFixture.h"
#include "engine/core/Files.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/Image.h"
#include "game/nature/Landslide.h"
#include "game/nature/RoadCrew.h"
#include "game/vehicles/ChaseCam.h"
#include "game/vehicles/Traffic.h"
#include "game/world/World.h"

using namespace hv;

namespace {

constexpr int W = 960, H = 540;

// Pixels of the loader's yellow or the cones' and vests' orange.
int crew_pixels(const Image& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const glm::u8vec4 p = img.pixel(x, y);
            if (p.r > 150 && p.g > 50 && p.b < 70 && p.r > p.b + 100) ++n;
        }
    return n;
}

class LandslideScreens : public hvtest::BootTest {
protected:
    void SetUp() override {
        HV_NEED_GL();
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
    }
};

} // namespace

TEST_F(LandslideScreens, TheCrewAtWorkOnThePile) {
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({W, H});
    Renderer::set_current(&r);
    World* world = tree.root()->add<Node>("Scene")->add<World>();
    ASSERT_TRUE(world->is_booted() && world->landslide && world->cam);
    r.main_view().world = tree.root();
    world->time_paused = true;
    world->set_time_of_day(11.0f);
    Landslide* ls = world->landslide;
    ls->frozen = true;
    world->traffic->frozen = true;
    ASSERT_FALSE(ls->sites.empty());
    const Landslide::Site& s = ls->sites[0];
    ls->force(0, -1.0f);
    ls->time_scale = 3.0f;
    for (int i = 0; i < 60 * 200 && !(ls->state == Landslide::CLEARING && ls->progress > 0.3f); ++i)
        ls->advance(Landslide::TICK);
    ASSERT_EQ(ls->state, Landslide::CLEARING);

    const std::string out = Files::join(HV_BUILD_DIR, "landslide_views");
    Files::make_dirs(out);
    auto* cam = world->add<Camera>("SlideCam");
    cam->fov = glm::radians(60.0f);
    r.main_view().camera = cam;
    // From the approach side, beyond the cones, raised a little above the road.
    const glm::vec2 e2 = s.c - s.d * 34.0f - s.r * (s.up * 3.0f);
    const glm::vec3 eye(e2.x, world->terrain.height_at(e2.x, e2.y) + 4.5f, e2.y);
    const glm::vec3 at(s.c.x, world->terrain.height_at(s.c.x, s.c.y) + 1.0f, s.c.y);
    cam->set_global_transform(glm::inverse(glm::lookAt(eye, at, glm::vec3(0, 1, 0))));
    world->cam->set_global_transform(cam->global_transform());
    Image img;
    r.request_screenshot([&](const Image& i) { img = i; });
    r.draw_frame();
    ASSERT_TRUE(img.save_png(Files::join(out, "landslide_crew.png")));
    EXPECT_GT(crew_pixels(img), 400) << "the loader, cones and vests show";
}
