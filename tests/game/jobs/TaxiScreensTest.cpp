// The passenger shed with its waiting people and fare board, and a passenger
// getting into the car, drawn on software GL in the booted world; the pictures
// stay in the build tree (taxi_views/) for a person to look at. Runs under Xvfb;
// skips without a display or the baked data.
#include <cmath>
#include <string>

#include "../world/BootFixture.h"
#include "engine/core/Files.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/Image.h"
#include "game/economy/Economy.h"
#include "game/places/PassengerShed.h"
#include "game/jobs/Taxi.h"
#include "game/vehicles/Vehicle.h"
#include "game/world/World.h"

using namespace hv;

namespace {

constexpr int W = 960, H = 540;

class TaxiScreens : public hvtest::BootTest {
protected:
    void SetUp() override {
        HV_NEED_GL();
        BootTest::SetUp();
    }
};

} // namespace

TEST_F(TaxiScreens, ShedAndAPassengerGettingIn) {
    if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({W, H});
    Renderer::set_current(&r);
    World* world = tree.root()->add<Node>("Scene")->add<World>();
    ASSERT_TRUE(world->is_booted());
    ASSERT_TRUE(world->yatri_shed && world->economy);
    auto* taxi = dynamic_cast<Taxi*>(world->economy->taxi);
    ASSERT_TRUE(taxi);
    world->begin_drive();
    world->set_time_of_day(10.5f);
    frames(2);
    auto* cam = world->add<Camera>("TaxiCam");
    cam->fov = 1.0f;
    r.main_view().world = tree.root();
    r.main_view().camera = cam;
    const std::string out = Files::join(HV_BUILD_DIR, "taxi_views");
    Files::make_dirs(out);
    auto shot = [&](const std::string& file, glm::vec3 from, glm::vec3 at) {
        cam->set_position(from);
        cam->look_at(at);
        frames(1);
        Image img;
        r.request_screenshot([&](const Image& i) { img = i; });
        r.draw_frame();
        img.save_png(Files::join(out, file));
    };
    const glm::mat4 xf = world->yatri_shed->global_transform();
    auto local = [&](float x, float y, float z) { return glm::vec3(xf * glm::vec4(x, y, z, 1.0f)); };
    // From across the road, the whole shed; then close to the fare board.
    shot("shed.png", local(1.5f, 2.6f, -14.0f), local(0.0f, 1.4f, 0.0f));
    shot("fare_board.png", local(-1.3f, 1.9f, -1.6f), local(-1.55f, 1.9f, 2.2f));

    // Level with the shed on duty: the person at the kerb walks to the door.
    const Taxi::Stand& s = taxi->stands[0];
    const auto rp = world->road_point_at(s.dist);
    ASSERT_TRUE(rp);
    glm::vec3 dir = glm::normalize(glm::vec3(rp->dir.x, 0.0f, rp->dir.z));
    const glm::vec3 left(dir.z, 0.0f, -dir.x);
    Vehicle* v = world->active_vehicle;
    v->place_at(rp->pos + left * 1.8f, std::atan2(-dir.x, -dir.z));
    frames(2);
    taxi->start();
    ASSERT_TRUE(frames_until([&] { return taxi->busy(); }, 30));
    ASSERT_TRUE(frames_until([&] { return v->door_open["L"] > 0.9f || taxi->scene()->step != "walk"; }, 60 * 20));
    frames(20);
    const glm::mat4 vx = v->step_transform();
    const glm::vec3 from(vx * glm::vec4(-4.5f, 2.0f, -3.5f, 1.0f));
    const glm::vec3 at(vx * glm::vec4(-0.6f, 0.9f, 0.0f, 1.0f));
    shot("getting_in.png", from, at);
    // Seated: from the passenger's side, level with the window.
    ASSERT_TRUE(frames_until([&] { return taxi->phase() == VoiceTaxi::Phase::RIDE && !taxi->busy(); }, 60 * 10));
    frames(10);
    const glm::mat4 sx = v->step_transform();
    shot("seated.png", glm::vec3(sx * glm::vec4(-4.2f, 1.3f, 0.1f, 1.0f)),
         glm::vec3(sx * glm::vec4(0.0f, 1.0f, 0.1f, 1.0f)));
    Renderer::set_current(nullptr);
}
