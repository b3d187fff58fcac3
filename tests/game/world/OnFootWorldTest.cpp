// Getting out and back in on the baked hills: F from the car and the bike, the
// driver figure, the camera and the HUD that follow, the refusals, Escape on
// foot, a bank by the road too steep to climb, and a walk from the car down to
// the lake's shore and back in, played through input events.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "BootFixture.h"
#include "engine/core/Input.h"
#include "engine/core/InputEvent.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/RichTextLine.h"
#include "engine/ui/UiLayer.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/core/Log.h"
#include "game/economy/Economy.h"
#include "game/economy/Wallet.h"
#include "game/people/Driver.h"
#include "game/people/OnFoot.h"
#include "game/vehicles/ChaseCam.h"
#include "game/core/InputMap.h"
#include "game/core/Lang.h"
#include "game/world/World.h"

using namespace hv;

namespace {

float wrap_pi(float a) { return std::remainder(a, 6.2831853f); }

class OnFootWorldTest : public hvtest::BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        InputMap::install(tree.input());
        world = tree.root()->add<Node>("Scene")->add<World>();
        ASSERT_TRUE(world->is_booted());
        ASSERT_TRUE(world->car && world->bike && world->onfoot && world->cam);
        ASSERT_TRUE(world->driver) << "the driver figure";
        world->begin_drive();
        world->hud->set_visible(true);
        frames(2);
    }
    void key(int32_t code) {
        tree.route_input(InputEvent::key(code, true, false));
        tree.route_input(InputEvent::key(code, false));
    }
    std::string toast_text() const {
        return world->toast_label && world->toast_label->visible() ? world->toast_label->text : "";
    }
    static glm::vec3 at(const Vehicle* v) { return glm::vec3(v->step_transform()[3]); }
    // Turns the camera toward a point the way a player does: with the mouse.
    void look_toward(const glm::vec3& p) {
        const glm::vec3 w = world->onfoot->pos;
        const float want = std::atan2(-(p.x - w.x), -(p.z - w.z));
        const float diff = wrap_pi(want - world->cam->ground_yaw());
        InputEvent e;
        e.type = InputEvent::Type::MOUSE_MOTION;
        e.relative = {-diff / 0.0042f, 0.0f};
        tree.route_input(e);
    }
    // Holds W, steering by mouse toward `p`, until `done` or `limit` frames.
    bool walk_toward(const glm::vec3& p, const std::function<bool()>& done, int limit) {
        tree.route_input(InputEvent::key(Key::W, true, false));
        bool ok = false;
        for (int i = 0; i < limit && !ok; ++i) {
            if (i % 10 == 0) look_toward(p);
            frames(1);
            ok = done();
        }
        tree.route_input(InputEvent::key(Key::W, false));
        return ok;
    }

    World* world = nullptr;
};

} // namespace

TEST_F(OnFootWorldTest, OutAndInFromBothVehicles) {
    for (Vehicle* v : {world->car, world->bike}) {
        if (v == world->bike) {
            world->switch_vehicle();
            frames(2);
        }
        ASSERT_EQ(world->active_vehicle, v);
        v->speed = 0.0f;
        key(Key::F);
        ASSERT_EQ(world->state, World::State::ONFOOT) << v->name();
        OnFoot* w = world->onfoot;
        EXPECT_TRUE(w->active);
        EXPECT_FALSE(v->active);
        EXPECT_EQ(world->driver->parent(), w) << "the figure walks with the walker";
        EXPECT_EQ(toast_text(), "On foot — WASD to walk, Shift to run");
        // 1.7 m out to the vehicle's right, facing the way it faces, feet on the ground.
        const glm::vec3 p = at(v);
        EXPECT_LT(glm::length(w->pos - p), 3.0f);
        const glm::vec3 right = glm::normalize(glm::vec3(v->step_transform()[0].x, 0.0f, v->step_transform()[0].z));
        EXPECT_GT(glm::dot(glm::normalize(glm::vec3(w->pos.x - p.x, 0.0f, w->pos.z - p.z)), right), 0.95f);
        EXPECT_NEAR(wrap_pi(w->yaw - v->yaw), 0.0f, 1e-4f);
        EXPECT_NEAR(w->pos.y, world->terrain.height_at(w->pos.x, w->pos.z), 0.05f);
        EXPECT_EQ(world->cam->node_target, w);
        EXPECT_TRUE(world->cam->free_look);
        EXPECT_FLOAT_EQ(world->cam->distance, 3.2f);
        frames(24);
        EXPECT_TRUE(world->driver->override_pose.has_value());
        EXPECT_EQ(world->mode_button->text, "Get in / Boat (F)");
        EXPECT_TRUE(world->pose_row->visible());
        EXPECT_EQ(world->prompt_label->text, "F — get in");
        EXPECT_TRUE(world->prompt_label->visible());
        // The prompt stands clear above the pose row.
        EXPECT_LE(world->prompt_label->offsets().w, world->pose_row->offsets().y);
        EXPECT_EQ(world->mode_label->text, "ON FOOT  •  hold Shift to run");
        EXPECT_EQ(world->speed_label->text, "0 km/h");
        EXPECT_FLOAT_EQ(world->cam->node_yaw, w->face_yaw());

        key(Key::F);
        ASSERT_EQ(world->state, World::State::DRIVING);
        EXPECT_FALSE(w->active);
        EXPECT_TRUE(v->active);
        EXPECT_EQ(world->driver->parent(), v);
        EXPECT_EQ(world->driver->vehicle, v);
        EXPECT_FALSE(world->driver->override_pose.has_value()) << "seated again";
        EXPECT_EQ(world->cam->target, v);
        EXPECT_EQ(world->cam->view, ChaseCam::View::CHASE);
        EXPECT_EQ(toast_text(), "Back in the vehicle");
        frames(2);
        EXPECT_EQ(world->mode_button->text, "Get Out (F)");
        EXPECT_FALSE(world->pose_row->visible());
        EXPECT_FLOAT_EQ(world->prompt_label->offsets().y, -128.0f);
    }
}

TEST_F(OnFootWorldTest, RefusedWhileMovingAndFromTooFar) {
    Vehicle* v = world->active_vehicle;
    v->speed = 2.0f;
    key(Key::F);
    EXPECT_EQ(world->state, World::State::DRIVING);
    EXPECT_EQ(toast_text(), "Stop the vehicle first, then get out");
    v->speed = 0.0f;
    key(Key::F);
    ASSERT_EQ(world->state, World::State::ONFOOT);
    // 2 m off gets in; 5 m off is refused.
    OnFoot* w = world->onfoot;
    const glm::vec3 p = at(v);
    w->pos = glm::vec3(p.x + 5.0f, p.y, p.z);
    key(Key::F);
    EXPECT_EQ(world->state, World::State::ONFOOT);
    EXPECT_EQ(toast_text(), "Walk up to the vehicle first");
    w->pos = glm::vec3(p.x + 2.0f, p.y, p.z);
    key(Key::F);
    EXPECT_EQ(world->state, World::State::DRIVING);
}

TEST_F(OnFootWorldTest, PoseKeysAndEscapeOnFoot) {
    key(Key::F);
    ASSERT_EQ(world->state, World::State::ONFOOT);
    Economy* eco = world->economy;
    ASSERT_TRUE(eco && eco->wallet);
    auto button = [&](int n) { return dynamic_cast<Button*>(world->pose_row->find_child(strf("Pose%d", n), true)); };
    // A new player owns the four free poses: a button each, the key in its name.
    EXPECT_EQ(eco->pose_buttons(), 4);
    ASSERT_TRUE(button(4));
    EXPECT_EQ(button(4)->text, "  Namaste (4)  ");
    key(Key::K4);
    EXPECT_EQ(world->onfoot->pose_id, 4);
    // Poses not bought yet: neither the key nor the action strikes them, and nothing clicks.
    if (world->ui_player) world->ui_player->stop();
    key(Key::K0);
    world->hud_actions["pose13"]();
    EXPECT_EQ(world->onfoot->pose_id, 4);
    if (world->ui_player) EXPECT_FALSE(world->ui_player->is_playing());
    EXPECT_FALSE(button(10));
    // Bought, each gets its button at once; the tenth has its key, the later ones the row alone.
    eco->wallet->earn(2000, "Test");
    for (const char* id : {"pose_dance", "pose_samba"}) {
        ASSERT_EQ(eco->wallet->buy(id), "");
        world->on_shop_bought(id);
    }
    EXPECT_EQ(eco->pose_buttons(), 6);
    ASSERT_TRUE(button(10) && button(13));
    EXPECT_EQ(button(10)->text, "  Dance (0)  ");
    EXPECT_EQ(button(13)->text, "  Samba  ");
    EXPECT_EQ(button(4)->parent(), button(10)->parent());
    EXPECT_NE(button(13)->parent(), button(10)->parent()) << "five to a line: the sixth starts a new one";
    frames(1);
    EXPECT_LE(world->prompt_label->offsets().w, world->pose_row->offsets().y) << "the prompt above both lines";
    button(13)->pressed.emit();
    EXPECT_EQ(world->onfoot->pose_id, 13);
    // A language change writes the row again in that language.
    Lang::set_language(1);
    world->on_language_changed();
    ASSERT_TRUE(button(1));
    EXPECT_EQ(button(1)->text, Lang::t("  Sit (1)  "));
    EXPECT_NE(button(1)->text, "  Sit (1)  ");
    EXPECT_EQ(eco->pose_buttons(), 6);
    Lang::set_language(0);
    world->on_language_changed();
    key(Key::K0);
    EXPECT_EQ(world->onfoot->pose_id, 10);
    key(Key::K0);
    EXPECT_EQ(world->onfoot->pose_id, 0) << "the same key again releases it";
    world->hud_actions["pose2"]();
    EXPECT_EQ(world->onfoot->pose_id, 2);
    // Escape on foot goes back to the title with the figure seated again.
    tree.route_input(InputEvent::key(Key::ESCAPE, true, false));
    tree.route_input(InputEvent::key(Key::ESCAPE, false));
    EXPECT_EQ(world->state, World::State::TITLE);
    EXPECT_FALSE(world->onfoot->active);
    EXPECT_EQ(world->driver->parent(), world->active_vehicle);
    EXPECT_FALSE(world->driver->override_pose.has_value());
}

TEST_F(OnFootWorldTest, GarageRefitLeavesAWalkerOnFoot) {
    key(Key::F);
    ASSERT_EQ(world->state, World::State::ONFOOT);
    // A refit re-seats only a driver that sits in the vehicle: the car wears another
    // model for the moment, so the garage fits its own back.
    world->car->model_id = "not_this_one";
    world->apply_garage();
    EXPECT_NE(world->car->model_id, "not_this_one") << "refitted";
    EXPECT_EQ(world->driver->parent(), world->onfoot);
}

TEST_F(OnFootWorldTest, ABankByTheRoadIsTooSteepWhereOpenGroundIsNot) {
    // The hill road's corridor is graded, so the same built slope (a rise of 1.5 m
    // per metre) is laid once beside the road and once on open ground far from it.
    const TerrainData& t = world->terrain;
    const auto rp = world->road_point_at(6000.0f);
    ASSERT_TRUE(rp);
    const glm::vec3 dir = glm::normalize(glm::vec3(rp->dir.x, 0.0f, rp->dir.z));
    const glm::vec3 side(dir.z, 0.0f, -dir.x);
    glm::vec3 far(0.0f);
    bool found = false;
    for (float s = 150.0f; s < 600.0f && !found; s += 25.0f)
        for (float sg : {-1.0f, 1.0f}) {
            const glm::vec3 p = rp->pos + side * (s * sg);
            const auto near = t.nearest_road(p.x, p.z);
            if (near && near->dist > 60.0f) {
                far = p;
                found = true;
                break;
            }
        }
    ASSERT_TRUE(found) << "no open ground";
    OnFoot* w = world->onfoot;
    world->state = World::State::ONFOOT; // the walker alone, without the vehicle's F
    auto climb = [&](const glm::vec3& at) {
        const glm::vec3 o(at.x, t.height_at(at.x, at.z), at.z);
        // Rising toward -z, along a world axis, so the sideways fall-backs of a
        // blocked move have nothing to slide along.
        const float yaw = 0.0f;
        glm::mat4 xf = glm::mat4(Node3D::basis_from_euler(glm::vec3(0.0f, yaw, 0.0f)));
        xf[3] = glm::vec4(o, 1.0f);
        WalkSpace ws;
        ws.terrain = &t;
        ws.add_floor(xf, {-3.0f, -2.0f, 6.0f, 4.0f}, 0.0f);
        ws.add_stairs(xf, {-3.0f, -8.0f, 6.0f, 6.0f}, 9.0f, 0.0f, 0);
        w->walk = &ws;
        w->begin(o, yaw);
        w->cam_yaw = yaw;
        OnFoot::Controls c;
        c.y = -1.0f;
        for (int i = 0; i < 300; ++i)
            w->update(1.0f / 60.0f, c);
        w->walk = &world->walk;
        return w->pos.y - o.y;
    };
    const glm::vec3 by_road = rp->pos + side * 2.0f;
    EXPECT_LT(climb(by_road), 0.5f) << "the bank by the road";
    EXPECT_GT(climb(far), 3.0f) << "the same slope on open ground";
    // Along the road itself the walker goes freely.
    w->begin(by_road, 0.0f);
    w->cam_yaw = std::atan2(-dir.x, -dir.z);
    OnFoot::Controls c;
    c.y = -1.0f;
    for (int i = 0; i < 240; ++i)
        w->update(1.0f / 60.0f, c);
    EXPECT_GT(glm::length(glm::vec2(w->pos.x - by_road.x, w->pos.z - by_road.z)), 8.0f);
}

TEST_F(OnFootWorldTest, WalkFromTheCarToTheLakeShoreAndBackIn) {
    const glm::vec2 c = world->lake_center;
    const TerrainData& t = world->terrain;
    // A point of the lake road whose way down to the water is gentle enough to walk
    // both ways: the nearest wading water straight out from it within 60 m.
    glm::vec3 park(0.0f), shore(0.0f);
    bool found = false;
    const auto& pts = world->mall_points.empty() ? world->road_points : world->mall_points;
    for (size_t i = 0; i < pts.size() && !found; i += 3) {
        const glm::vec3 p = pts[i];
        const glm::vec2 to_c = glm::normalize(c - glm::vec2(p.x, p.z));
        bool gentle = true;
        float prev = t.height_at(p.x, p.z);
        for (float s = 4.0f; s < 60.0f; s += 0.6f) {
            const glm::vec2 q = glm::vec2(p.x, p.z) + to_c * s;
            const float h = t.height_at(q.x, q.y);
            gentle = gentle && std::fabs(h - prev) < 0.6f;
            prev = h;
            if (!gentle) break;
            if (world->water_depth_at(q.x, q.y) > 0.45f) {
                park = p;
                shore = glm::vec3(q.x, h, q.y);
                found = true;
                break;
            }
        }
    }
    ASSERT_TRUE(found) << "no gentle way down to the lake";
    const glm::vec2 to_c = glm::normalize(c - glm::vec2(park.x, park.z));
    world->teleport_active(park.x, park.z, std::atan2(to_c.y, -to_c.x));
    frames(5);
    Vehicle* v = world->active_vehicle;
    v->speed = 0.0f;
    key(Key::F);
    ASSERT_EQ(world->state, World::State::ONFOOT);
    OnFoot* w = world->onfoot;
    const bool waded = walk_toward(
        shore + glm::vec3(to_c.x, 0.0f, to_c.y) * 10.0f, [&]() { return w->depth_now > 0.35f; }, 60 * 40);
    ASSERT_TRUE(waded) << "reached the water at " << w->pos.x << ", " << w->pos.z;
    frames(20);
    EXPECT_EQ(world->mode_label->text, "WADING");
    // Back up to the car and in.
    const bool back = walk_toward(
        at(v), [&]() { return glm::length(w->pos - at(v)) < 3.0f; }, 60 * 40);
    ASSERT_TRUE(back) << "walked back to the car";
    frames(40);
    EXPECT_EQ(world->prompt_label->text, "F — get in");
    key(Key::F);
    EXPECT_EQ(world->state, World::State::DRIVING);
    EXPECT_EQ(world->driver->parent(), v);
}

TEST_F(OnFootWorldTest, ARebuiltFigureAfterAWalkIsTheOneSeatedAndWalkedNext) {
    key(Key::F);
    key(Key::F);
    ASSERT_EQ(world->state, World::State::DRIVING);
    // A new character while driving replaces the figure; the walker holds none.
    world->_make_driver();
    frames(2);
    EXPECT_EQ(world->onfoot->driver, nullptr);
    world->_to_title();
    EXPECT_EQ(world->state, World::State::TITLE);
    world->begin_drive();
    key(Key::F);
    ASSERT_EQ(world->state, World::State::ONFOOT);
    EXPECT_EQ(world->onfoot->driver, world->driver);
    EXPECT_EQ(world->driver->parent(), world->onfoot);
}

TEST_F(OnFootWorldTest, WalksUpAHillsideOffTheRoad) {
    const TerrainData& t = world->terrain;
    // Open hillside off the road with a grade between 0.45 and 1.0 over 16 m.
    glm::vec3 foot(0.0f), up(0.0f);
    bool found = false;
    for (float d = 1000.0f; d < world->road_total - 1000.0f && !found; d += 211.0f) {
        const auto rp = world->road_point_at(d);
        if (!rp) continue;
        for (float s = 60.0f; s < 400.0f && !found; s += 40.0f)
            for (int k = 0; k < 8 && !found; ++k) {
                const float a = k * 0.785398f;
                const glm::vec3 p = rp->pos + glm::vec3(std::cos(a), 0.0f, std::sin(a)) * s;
                const auto near = t.nearest_road(p.x, p.z);
                if (!near || near->dist < 40.0f) continue;
                const glm::vec2 g(t.height_at(p.x + 1.0f, p.z) - t.height_at(p.x - 1.0f, p.z),
                                  t.height_at(p.x, p.z + 1.0f) - t.height_at(p.x, p.z - 1.0f));
                const float grade = glm::length(g) / 2.0f;
                if (grade < 0.5f || grade > 0.9f) continue;
                const glm::vec3 dir = glm::normalize(glm::vec3(g.x, 0.0f, g.y));
                const glm::vec3 top = p + dir * 16.0f;
                const float rise = t.height_at(top.x, top.z) - t.height_at(p.x, p.z);
                if (rise / 16.0f > 0.45f && rise / 16.0f < 1.0f) {
                    foot = glm::vec3(p.x, t.height_at(p.x, p.z), p.z);
                    up = dir;
                    found = true;
                }
            }
    }
    if (!found) GTEST_SKIP() << "no open hillside on this map";
    OnFoot* w = world->onfoot;
    world->state = World::State::ONFOOT;
    w->begin(foot, 0.0f);
    // Slower wherever the rise ahead passes 0.56 per metre.
    const float rise =
        (w->ground(foot.x + up.x * 0.6f, foot.z + up.z * 0.6f, true) - w->ground(foot.x, foot.z, true)) / 0.6f;
    if (rise >= 0.57f)
        EXPECT_LT(w->climb_factor(w->pos, {up.x, up.z}), 0.99f);
    else
        EXPECT_FLOAT_EQ(w->climb_factor(w->pos, {up.x, up.z}), 1.0f);
    w->cam_yaw = std::atan2(-up.x, -up.z);
    OnFoot::Controls c;
    c.y = -1.0f;
    float walked = 0.0f;
    glm::vec3 last = w->pos;
    for (int i = 0; i < 60 * 20 && walked < 16.0f; ++i) {
        w->update(1.0f / 60.0f, c);
        walked += glm::length(glm::vec2(w->pos.x - last.x, w->pos.z - last.z));
        last = w->pos;
    }
    EXPECT_GT(w->pos.y - foot.y, 4.0f) << "up the hill";
    EXPECT_NEAR(w->pos.y, t.height_at(w->pos.x, w->pos.z), 0.25f);
}
