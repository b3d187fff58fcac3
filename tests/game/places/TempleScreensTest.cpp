// The temple in the booted world drawn on software GL: from the road, in the
// court, and in the hall with its television and radio. The pictures stay in the
// build tree (temple_views/) for a person to look at. Runs under Xvfb; skips
// without a display or the baked data.
#include <string>

#include "../world/BootFixture.h"
#include "engine/core/Files.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/Image.h"
#include "game/people/Tourists.h"
#include "game/places/Temple.h"
#include "game/world/World.h"

using namespace hv;

namespace {
class TempleScreens : public hvtest::BootTest {
protected:
    void SetUp() override {
        HV_NEED_GL();
        BootTest::SetUp();
    }
};
} // namespace

TEST_F(TempleScreens, FromTheRoadTheCourtAndTheHall) {
    if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({960, 540});
    Renderer::set_current(&r);
    World* world = tree.root()->add<Node>("Scene")->add<World>();
    ASSERT_TRUE(world->is_booted());
    ASSERT_NE(world->temple, nullptr);
    world->set_time_of_day(11.0f);
    frames(2);
    Temple* t = world->temple;
    t->play_track(1);
    auto* cam = world->add<Camera>("TempleCam");
    cam->fov = 1.1f;
    r.main_view().world = tree.root();
    r.main_view().camera = cam;
    const std::string out = Files::join(HV_BUILD_DIR, "temple_views");
    Files::make_dirs(out);
    auto at = [&](float x, float y, float z) { return glm::vec3(t->global_transform() * glm::vec4(x, y, z, 1.0f)); };
    auto shot = [&](const std::string& file, glm::vec3 from, glm::vec3 look) {
        cam->set_position(from);
        cam->look_at(look);
        frames(1);
        Image img;
        r.request_screenshot([&](const Image& i) { img = i; });
        r.draw_frame();
        EXPECT_FALSE(img.empty()) << file;
        img.save_png(Files::join(out, file));
    };
    const auto road = world->terrain.nearest_road(t->global_position().x, t->global_position().z);
    ASSERT_TRUE(road);
    const glm::vec3 rp(road->pos.x, world->terrain.height_at(road->pos.x, road->pos.z) + 1.6f, road->pos.z);
    shot("temple_from_road.png", rp, at(5.0f, 2.0f, -1.0f));
    {
        // Before the gate, where the temple looks toward the road.
        const glm::vec3 p = at(4.0f, 0.0f, -38.0f);
        const glm::vec3 eye(p.x, world->terrain.ground_at(p.x, p.z) + 1.7f, p.z);
        shot("temple_gate_side.png", eye, at(2.0f, 2.0f, -6.0f));
    }
    shot("temple_court.png", at(-1.0f, 1.7f, -8.8f), at(0.0f, 2.5f, 0.0f));
    shot("temple_hall.png", at(11.5f, 1.75f, -1.5f), at(12.3f, 1.7f, 4.3f));
    // The people show near the player's camera: it stands where the picture is taken.
    world->tourists->camera_pos = [&]() { return std::optional<glm::vec3>(cam->global_position()); };
    cam->set_position(at(-3.5f, 1.8f, -13.0f));
    frames(2);
    shot("temple_people.png", at(-3.5f, 1.8f, -13.0f), at(-1.5f, 0.9f, -4.0f));
    {
        // The name board by the road, seen from the far side of the road.
        const glm::vec3 p = at(8.0f, 0.0f, -24.0f);
        shot("temple_sign.png", glm::vec3(p.x, world->terrain.ground_at(p.x, p.z) + 1.7f, p.z), at(4.0f, 1.0f, -12.0f));
    }
}
