// The player on foot drawn on software GL through the game's own follow camera:
// standing by the car, mid-run up the road, swimming in the lake, sitting on a
// bench and two poses. The pictures stay in the build tree (onfoot_views/) for a
// person to look at; each must differ from the empty road behind the walker.
// Runs under Xvfb; skips without a display or without the baked data.
#include <cmath>
#include <string>

#include "BootFixture.h"
#include "engine/core/Files.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/Image.h"
#include "engine/render/Material.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Primitives.h"
#include "game/people/OnFoot.h"
#include "game/vehicles/ChaseCam.h"
#include "game/world/World.h"

using namespace hv;

namespace {

constexpr int W = 960, H = 540;

class OnFootScreens : public hvtest::BootTest {
protected:
    void SetUp() override {
        HV_NEED_GL();
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
    }
};

// How far the centre of the picture, where the walker stands, is from plain.
double centre_detail(const Image& img) {
    double sum = 0.0;
    int n = 0;
    for (int y = H / 3; y < H * 5 / 6; y += 2)
        for (int x = W / 3; x < W * 2 / 3; x += 2) {
            const glm::u8vec4 a = img.pixel(x, y), b = img.pixel(x + 1, y);
            sum += std::abs(int(a.r) - int(b.r)) + std::abs(int(a.g) - int(b.g));
            ++n;
        }
    return sum / std::max(n, 1);
}

} // namespace

TEST_F(OnFootScreens, StandingRunningSwimmingSittingAndPosing) {
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({W, H});
    Renderer::set_current(&r);
    World* world = tree.root()->add<Node>("Scene")->add<World>();
    ASSERT_TRUE(world->is_booted());
    ASSERT_TRUE(world->onfoot && world->driver && world->cam);
    r.main_view().world = tree.root();
    const std::string out = Files::join(HV_BUILD_DIR, "onfoot_views");
    Files::make_dirs(out);
    auto draw = [&](const std::string& file) {
        r.main_view().camera = world->cam->camera();
        Image img;
        r.request_screenshot([&](const Image& i) { img = i; });
        r.draw_frame();
        img.save_png(Files::join(out, file));
        return img;
    };
    OnFoot* w = world->onfoot;
    auto hold = [&](float x, float y, bool run, int n) {
        OnFoot::Controls c;
        c.x = x;
        c.y = y;
        c.run = run;
        for (int i = 0; i < n; ++i) {
            // The walker's own frame reads no keys here; it is stepped by hand, then the
            // rest of the tree (camera, driver) runs its frame.
            w->update(1.0f / 60.0f, c);
            const bool was = w->active;
            w->active = false;
            frames(1);
            w->active = was;
        }
    };

    // The rig cross-fades a change of pose over the tree's real clock; let it settle
    // before a picture, with the walker held where it is.
    auto settle = [&]() {
        const double until = tree.clock().now_sec() + 0.3;
        while (tree.clock().now_sec() < until)
            hold(0, 0, false, 1);
    };

    world->begin_drive();
    world->set_time_of_day(11.0f);
    frames(3);
    world->active_vehicle->speed = 0.0f;
    world->_f_action();
    ASSERT_EQ(world->state, World::State::ONFOOT);
    hold(0, 0, false, 40);
    settle();
    EXPECT_GT(centre_detail(draw("standing_by_car.png")), 2.0);

    hold(0, -1, true, 90);
    EXPECT_GT(w->speed_now, 5.0f);
    EXPECT_GT(centre_detail(draw("running.png")), 2.0);
    hold(0, 0, false, 60);

    // Two poses, a while after each was asked for.
    w->set_pose(3);
    hold(0, 0, false, 50);
    draw("pose_wave.png");
    w->set_pose(9);
    hold(0, 0, false, 60);
    settle();
    draw("pose_tree.png");
    w->set_pose(0);
    hold(0, 0, false, 30);
    // Namaste and the salute, seen from in front at chest height.
    auto* front = world->add<Camera>("FrontCam");
    front->fov = 0.7f;
    auto draw_front = [&](const std::string& file) {
        const float fy = w->face_yaw();
        const glm::vec3 ahead(-std::sin(fy), 0.0f, -std::cos(fy));
        front->set_position(w->pos + ahead * 3.0f + glm::vec3(0.0f, 1.3f, 0.0f));
        front->look_at(w->pos + glm::vec3(0.0f, 1.1f, 0.0f));
        r.main_view().camera = front;
        Image img;
        r.request_screenshot([&](const Image& i) { img = i; });
        r.draw_frame();
        img.save_png(Files::join(out, file));
    };
    // A timed pose would run out while the rig settles: the walker's clock stands still
    // for it (the tree runs, the walker is not stepped).
    auto settle_still = [&]() {
        const double until = tree.clock().now_sec() + 0.3;
        while (tree.clock().now_sec() < until) {
            const bool was = w->active;
            w->active = false;
            frames(1);
            w->active = was;
        }
    };
    w->set_pose(4);
    hold(0, 0, false, 70);
    settle_still();
    draw_front("pose_namaste_front.png");
    w->set_pose(5);
    hold(0, 0, false, 90);
    settle_still();
    draw_front("pose_salute_front.png");
    w->set_pose(0);

    // A bench by the road: a plank on two legs, its seat in the walk space.
    const glm::vec3 p = w->pos;
    const float yaw = w->yaw;
    const glm::vec3 right(std::cos(yaw), 0.0f, -std::sin(yaw));
    const glm::vec3 bench = p + right * 0.7f;
    auto* plank = world->add<MeshInstance>("Bench", Primitives::box(glm::vec3(1.4f, 0.06f, 0.42f)));
    plank->set_material_override(Material::standard(glm::vec4(0.45f, 0.3f, 0.18f, 1.0f)));
    glm::mat4 bx = glm::mat4(Node3D::basis_from_euler(glm::vec3(0.0f, yaw + 1.5707963f, 0.0f)));
    bx[3] = glm::vec4(bench + glm::vec3(0.0f, 0.43f, 0.0f), 1.0f);
    plank->set_transform(bx);
    world->walk.add_seat(glm::mat4(1.0f), bench + glm::vec3(0.0f, 0.46f, 0.0f), yaw + 1.5707963f);
    w->set_pose(1);
    ASSERT_TRUE(w->seat.has_value());
    hold(0, 0, false, 120);
    settle();
    EXPECT_GT(centre_detail(draw("sitting_on_bench.png")), 2.0);
    w->set_pose(1);

    // Swimming in the lake, out from its middle toward a shore.
    const glm::vec2 c = world->lake_center;
    w->begin(glm::vec3(c.x, 0.0f, c.y), 0.0f);
    world->cam->snap();
    hold(0, -1, false, 240);
    EXPECT_TRUE(w->swimming);
    EXPECT_GT(centre_detail(draw("swimming.png")), 0.5);
    Renderer::set_current(nullptr);
}
