// The walker on flat made-up ground: speeds relative to the camera, the jump,
// walls, solids and ramps too steep, wading, swimming and treading water at the
// depth thresholds, the footsteps, the gait's feet, the poses' ends and the seat.
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "PeopleFixture.h"
#include "game/people/Clips.h"
#include "game/people/Driver.h"
#include "game/people/DriverRig.h"
#include "game/people/OnFoot.h"
#include "game/world/World.h"

using namespace hv;

namespace {

// Frame counts below turn into seconds through this: run(120) is 2 s of play, run(30) half a
// second.
constexpr float DT = 1.0f / 60.0f;

// Flat-ground fixture. The walk space starts with no walls, stairs or seats, and a test adds what
// it needs before it runs frames. Tests without a rig have no driver, so they check only movement,
// water, poses by number and counters.
class OnFootTest : public ::testing::Test {
protected:
    void SetUp() override {
        walker.walk = &walk;
        walker.begin(glm::vec3(0.0f), 0.0f);
    }
    // Runs `frames` frames with the same controls.
    void run(int frames, OnFoot::Controls c = {}) {
        // The default controls are a released stick, so run(60) with no second argument is how the
        // tests let go for a second.
        for (int i = 0; i < frames; ++i)
            walker.update(DT, c);
    }
    // Stick y is negative for forward; at camera yaw 0 that is travel toward -z.
    static OnFoot::Controls fwd(bool run = false) {
        OnFoot::Controls c;
        c.y = -1.0f;
        c.run = run;
        return c;
    }
    // Distance from the world origin, not from the last begin(), so it holds only for a walker
    // begun at the origin. Height is left out so that a jump or a slope adds nothing.
    float flat_from_start() const { return glm::length(glm::vec2(walker.pos.x, walker.pos.z)); }

    // Declared before the walker because the walker keeps a pointer to it: members are destroyed
    // in reverse order, so the space outlives its user.
    WalkSpace walk;
    OnFoot walker;
};

// A walker with the baked character, so poses are built for a real rig.
class OnFootRigTest : public OnFootTest {
protected:
    // The driver is in place before the base SetUp calls begin(), so begin() can already give it a
    // standing pose. A skip returns early and leaves the walker without a driver; the test body
    // does not run then.
    void SetUp() override {
        if (!assets.ok()) GTEST_SKIP() << "no baked assets";
        model = hvtest::character_model("arjun");
        ASSERT_TRUE(model);
        auto d = std::make_unique<Driver>();
        ASSERT_TRUE(d->setup(*model, "arjun"));
        // The walker takes ownership here. The raw pointer kept in the fixture is only a view of
        // the child and is good for as long as the walker holds it.
        driver = static_cast<Driver*>(walker.add_child(std::move(d)));
        walker.driver = driver;
        OnFootTest::SetUp();
    }
    hvtest::MountedAssets assets;
    std::shared_ptr<Model> model;
    Driver* driver = nullptr;
};

} // namespace

TEST_F(OnFootTest, WalksAndRunsIntoTheView) {
    run(120, fwd());
    const float walked = flat_from_start();
    EXPECT_GT(walked, 1.8f);
    EXPECT_LT(walker.pos.z, 0.0f) << "forward is into the view (-z at camera yaw 0)";
    // Back to the origin, as flat_from_start() measures from there; otherwise the run's distance
    // would include the walk before it.
    walker.begin(glm::vec3(0.0f), 0.0f);
    run(120, fwd(true));
    EXPECT_GT(flat_from_start(), 5.0f);
    EXPECT_GT(flat_from_start(), 1.6f * walked);
    run(30, fwd(true));
    EXPECT_NEAR(walker.speed_now, OnFoot::RUN_SPEED, 0.3f);
    // Letting go: below 0.05 m/s within a second, then exactly still.
    run(60);
    EXPECT_LT(walker.speed_now, 0.05f);
    run(10);
    // Exact equality is meant: the speed has to reach zero and not just fade toward it, and
    // `moving` has to drop with it.
    EXPECT_EQ(walker.speed_now, 0.0f);
    EXPECT_FALSE(walker.moving);
}

TEST_F(OnFootTest, LeftWalksToTheCamerasLeftAndTurnsTheBody) {
    walker.cam_yaw = 0.7f;
    OnFoot::Controls left;
    left.x = -1.0f;
    run(40, left);
    // The view direction at yaw a is (-sin a, -cos a) in x and z, so its left is (-cos a, sin a).
    // At 0.7 that is about (-0.76, 0.64).
    const glm::vec2 cam_left(-std::cos(0.7f), std::sin(0.7f));
    const glm::vec2 moved(walker.pos.x, walker.pos.z);
    EXPECT_GT(glm::length(moved), 1.0f);
    // The dot product of two unit vectors is the cosine of the angle between them; 0.995 allows
    // about 5.7 degrees off the camera's left.
    EXPECT_GT(glm::dot(glm::normalize(moved), cam_left), 0.995f);
    EXPECT_FLOAT_EQ(walker.cam_yaw, 0.7f) << "the walker never turns the camera";
    run(40, left);
    // Turns the direction back into a yaw by the same convention: atan2(0.76, -0.64) is about
    // 2.27, which is 0.7 plus a quarter turn.
    const float want = std::atan2(-cam_left.x, -cam_left.y);
    // The remainder folds the difference into half a turn either way, so a yaw that is a full turn
    // away still counts as equal.
    EXPECT_NEAR(std::remainder(walker.yaw - want, 6.2831853f), 0.0f, 0.15f);
    const float a = walker.speed_now;
    run(1, left);
    // One more frame may change the speed by 6 percent at most, which shows that it has settled
    // and is not merely passing through the walking speed.
    EXPECT_NEAR(walker.speed_now, a, 0.06f * a);
    EXPECT_NEAR(walker.speed_now, OnFoot::WALK_SPEED, 0.2f);
}

// The stick's deflection scales the speed: at -0.5 the walker settles at half the walking speed.
// The second run starts from the stroll without a new begin(), and its 2 s are enough to settle
// again.
TEST_F(OnFootTest, StrollAndHalfStickAreSlower) {
    OnFoot::Controls stroll = fwd();
    stroll.stroll = true;
    run(120, stroll);
    EXPECT_NEAR(walker.speed_now, OnFoot::STROLL_SPEED, 0.1f);
    OnFoot::Controls half;
    half.y = -0.5f;
    run(120, half);
    EXPECT_NEAR(walker.speed_now, 0.5f * OnFoot::WALK_SPEED, 0.1f);
}

TEST_F(OnFootTest, JumpRisesAndLandsOnce) {
    OnFoot::Controls j;
    j.jump = true;
    // The jump is asked for in this one frame only; the loop below runs with released controls, so
    // a second take-off would show up in the jump count.
    walker.update(DT, j);
    EXPECT_TRUE(walker.in_air());
    float top = 0.0f;
    int frames = 0;
    // The cap of 200 frames, about 3.3 s, keeps a walker that fails to land from hanging the test.
    while (walker.in_air() && frames < 200) {
        walker.update(DT, {});
        top = std::max(top, walker.pos.y);
        ++frames;
    }
    EXPECT_GT(top, 0.45f);
    EXPECT_LT(top, 1.3f);
    // The height of a free throw, v squared over 2g. The tolerance covers the error of stepping it
    // in frames.
    EXPECT_NEAR(top, OnFoot::JUMP_V * OnFoot::JUMP_V / (2.0f * OnFoot::JUMP_G), 0.1f);
    EXPECT_LT(frames * DT, 1.6f);
    EXPECT_FALSE(walker.in_air());
    EXPECT_NEAR(walker.pos.y, 0.0f, 0.05f);
    EXPECT_EQ(walker.jumps, 1);
    // The touch controls' jump works the same, within two frames.
    walker.jump();
    run(2);
    EXPECT_TRUE(walker.in_air());
    EXPECT_EQ(walker.jumps, 2);
}

// A request made by jump() is used up by the next updates even when it is refused. It must not
// wait and fire once the pose has ended or the water is gone.
TEST_F(OnFootTest, JumpDroppedWhilePosedOrInDeepWater) {
    walker.set_pose(6);
    walker.jump();
    run(2);
    EXPECT_EQ(walker.jumps, 0);
    walker.set_pose(6); // off again
    // Captured by reference below, so setting it to 0 later dries the ground without a new
    // callback.
    float depth = 0.5f;
    walker.water_depth = [&](float, float) { return depth; };
    walker.jump();
    run(2);
    EXPECT_EQ(walker.jumps, 0) << "water 0.5 m deep";
    // The dropped request is not kept for later.
    depth = 0.0f;
    run(2);
    EXPECT_EQ(walker.jumps, 0);
}

TEST_F(OnFootTest, WallStopsTheWalkAndSlowsIt) {
    // A wall across the way 3 m ahead.
    walk.add_wall(glm::mat4(1.0f), {-5.0f, -3.0f}, {5.0f, -3.0f});
    // Three seconds of walking at a wall 3 m away. The walker has to end between 2 m and 2.8 m
    // out: the body's width holds it off the line.
    run(180, fwd());
    EXPECT_GT(walker.pos.z, -3.0f + 0.2f);
    EXPECT_LT(walker.pos.z, -2.0f);
    // speed_now is the speed really achieved, not the one asked for, so pushing against a wall has
    // to bring it down.
    EXPECT_LT(walker.speed_now, 0.5f * OnFoot::WALK_SPEED) << "held back by the wall";
}

TEST_F(OnFootTest, SolidCircleKeepsTheWalkerOutAndCanBeWalkedAround) {
    World world;
    // Obstacles are x, z and radius: this one is centred at z = -8, hence the + 8 in the distance
    // below.
    world.obstacles.push_back(glm::vec3(0.0f, -8.0f, 4.2f)); // a house
    world.tree_grid.add(0, -1, {0.4f, -15.0f, 0.2f});        // a trunk beyond it
    walker.solids = [&](const glm::vec3& a, const glm::vec3& b) { return world.walker_keep_out(a, b); };
    float nearest = 1e9f;
    for (int i = 0; i < 300; ++i) {
        walker.update(DT, fwd());
        nearest = std::min(nearest, glm::length(glm::vec2(walker.pos.x, walker.pos.z + 8.0f)));
    }
    // A circle over 4 m keeps the walker at 0.8 of its radius plus the body.
    EXPECT_GE(nearest, 0.8f * 4.2f + World::WALKER_R - 0.01f);
    // Around it: sideways, then on past the house.
    OnFoot::Controls side;
    side.x = 1.0f;
    run(150, side);
    run(300, fwd());
    EXPECT_LT(walker.pos.z, -10.0f) << "walked around the house";
    // Straight at a trunk.
    walker.begin(glm::vec3(0.45f, 0.0f, -11.0f), 0.0f);
    // The walker comes from 4 m away and only 0.05 m off the trunk's centre line, so it meets the
    // trunk nearly head-on. The limit of 0.25 m lies outside the trunk's own 0.2 m radius.
    float trunk = 1e9f;
    for (int i = 0; i < 200; ++i) {
        walker.update(DT, fwd());
        trunk = std::min(trunk, glm::length(glm::vec2(walker.pos.x - 0.4f, walker.pos.z + 15.0f)));
    }
    EXPECT_GE(trunk, 0.25f);
}

TEST_F(OnFootTest, RampsClimbSlowerAndTooSteepStops) {
    struct Case {
        float rise_per_m;
        bool climbs;
        // Upper limit for climb_factor() on this slope. As 1.01 it asks for no slowing; it is not
        // checked where the walker cannot climb.
        float factor_below;
    } cases[] = {{0.3f, true, 1.01f}, {1.0f, true, 0.76f}, {1.8f, true, 0.38f + 0.3f}, {3.0f, false, 1.01f}};
    for (const Case& k : cases) {
        WalkSpace ramp;
        // 6 m of ramp rising away from the walker toward -z, starting 1 m ahead.
        glm::mat4 xf(1.0f);
        // The rectangle is x, z, width and depth, so the ramp covers z from -1 to -7 and rises
        // toward -z. Zero steps make it a plain slope; at 0.3 per metre it ends 1.8 m up.
        ramp.add_stairs(xf, {-3.0f, -7.0f, 6.0f, 6.0f}, 6.0f * k.rise_per_m, 0.0f, 0);
        ramp.add_floor(xf, {-3.0f, -1.0f, 6.0f, 3.0f}, 0.0f);
        OnFoot w;
        w.walk = &ramp;
        w.begin(glm::vec3(0.0f, 0.0f, 0.0f), 0.0f);
        for (int i = 0; i < 60; ++i)
            w.update(DT, fwd());
        // Taken after one second, at the place reached by then, for a step straight up the slope.
        const float factor = w.climb_factor(w.pos, {0.0f, -1.0f});
        for (int i = 0; i < 240; ++i)
            w.update(DT, fwd());
        if (k.climbs) {
            EXPECT_LT(w.pos.z, -2.0f) << "rise " << k.rise_per_m;
            // At z = -2 the walker is 1 m into the ramp and the surface is at rise_per_m, so half
            // of that is a loose lower limit.
            EXPECT_GT(w.pos.y, 0.5f * k.rise_per_m) << "rise " << k.rise_per_m;
            EXPECT_LT(factor, k.factor_below) << "rise " << k.rise_per_m;
        } else {
            EXPECT_GT(w.pos.z, -1.2f) << "too steep: the walker stays at its foot";
            EXPECT_LT(w.pos.y, 0.3f);
        }
    }
}

TEST_F(OnFootTest, StairsAreClimbedAlongTheRamp) {
    // A flight of 0.16 m risers on 0.32 m treads: 10 steps up toward -z.
    walk.add_stairs(glm::mat4(1.0f), {-1.0f, -5.2f, 2.0f, 3.2f}, 1.6f, 0.0f, 10);
    walk.add_floor(glm::mat4(1.0f), {-1.0f, -2.0f, 2.0f, 3.0f}, 0.0f);
    walk.add_floor(glm::mat4(1.0f), {-1.0f, -8.2f, 2.0f, 3.0f}, 1.6f);
    float last = walker.pos.y, fastest = 0.0f;
    for (int i = 0; i < 300; ++i) {
        walker.update(DT, fwd());
        fastest = std::max(fastest, std::fabs(walker.pos.y - last) / DT);
        last = walker.pos.y;
    }
    EXPECT_LT(walker.pos.z, -5.5f);
    EXPECT_NEAR(walker.pos.y, 1.6f, 0.05f);
    // Hopping up a whole riser in one frame would be 0.16 m in 1/60 s, or 9.6 m/s, so this limit
    // catches a body that jerks from step to step instead of gliding.
    EXPECT_LT(fastest, 2.6f);
}

TEST_F(OnFootTest, WadesThenSwimsThenTreadsWaterAndWalksOut) {
    // The lake bed falls along +x from the shore at x = 2: 0.25 m deeper per metre.
    walker.water_depth = [](float x, float) { return std::clamp((x - 2.0f) * 0.25f, 0.0f, 3.0f); };
    int rings = 0;
    walker.splashed.connect([&](const glm::vec3&, float s) {
        ++rings;
        EXPECT_GE(s, 0.3f);
        EXPECT_LE(s, 1.0f);
    });
    walker.cam_yaw = -1.5707963f; // the camera looks along +x
    bool swam = false;
    float fastest_wading = 0.0f, slowest_wading = 1e9f;
    float swim_at = 0.0f;
    for (int i = 0; i < 900 && !swam; ++i) {
        walker.update(DT, fwd());
        // The first half second is left out, so the start from standstill does not count as the
        // slowest wading.
        if (walker.depth_now > 0.3f && !walker.swimming && i > 30) {
            fastest_wading = std::max(fastest_wading, walker.speed_now);
            slowest_wading = std::min(slowest_wading, walker.speed_now);
        }
        if (walker.swimming) {
            swam = true;
            swim_at = walker.depth_now;
        }
    }
    ASSERT_TRUE(swam);
    EXPECT_GT(swim_at, OnFoot::SWIM_DEPTH);
    // At 2.6 m/s a frame covers about 0.043 m, or 0.011 m of depth, so swimming has to begin
    // within a few frames of the threshold.
    EXPECT_LT(swim_at, OnFoot::SWIM_DEPTH + 0.05f);
    EXPECT_LE(fastest_wading, 2.6f);
    EXPECT_GT(slowest_wading, 0.3f);
    EXPECT_GE(rings, 2) << "rings on the way in";
    // Swimming on: the speed of a swimmer, the body floating under the surface.
    run(240, fwd());
    EXPECT_TRUE(walker.swimming);
    EXPECT_GT(walker.speed_now, 0.8f);
    EXPECT_LT(walker.speed_now, 1.6f);
    const float under = walker.depth_now - walker.pos.y; // surface minus origin (flat bed at 0)
    EXPECT_GT(under, 0.5f);
    EXPECT_LT(under, 1.6f);
    EXPECT_NEAR(under, OnFoot::FLOAT_DEPTH, 0.15f);
    // Letting go: treading water where it is.
    run(120);
    EXPECT_TRUE(walker.swimming);
    EXPECT_LT(walker.speed_now, 0.2f);
    // No pose and no jump in deep water.
    walker.set_pose(3);
    EXPECT_EQ(walker.pose_id, 0);
    walker.jump();
    run(2);
    EXPECT_EQ(walker.jumps, 0);
    // Back toward the shore: swimming stops below 1.03 m, not at 1.15 m.
    OnFoot::Controls back;
    back.y = 1.0f;
    // Stays at -1 if swimming does not stop, and then the lower limit below fails.
    float stopped_at = -1.0f;
    for (int i = 0; i < 900; ++i) {
        walker.update(DT, back);
        if (!walker.swimming && stopped_at < 0.0f) stopped_at = walker.depth_now;
        if (walker.pos.x < 0.0f) break;
    }
    // Swimming starts and stops at different depths. The gap of at least 0.12 m keeps the walker
    // from switching back and forth when it stands near the threshold.
    EXPECT_LT(stopped_at, OnFoot::SWIM_DEPTH - 0.12f);
    EXPECT_GT(stopped_at, OnFoot::SWIM_DEPTH - 0.2f);
    run(60);
    EXPECT_FALSE(walker.swimming);
    EXPECT_NEAR(walker.pos.y, 0.0f, 0.2f);
}

TEST_F(OnFootTest, FootstepsTwicePerCycleAndNoneInDeepWater) {
    std::vector<float> vols;
    // Stands in for the sound player: it records the volume of each step and returns true. The
    // first argument is ignored.
    walker.play_step = [&](int, float db, float pitch) {
        vols.push_back(db);
        EXPECT_GT(pitch, 0.8f);
        return true;
    };
    run(180, fwd(true));
    EXPECT_GE(walker.steps_played, 5);
    // The last step is looked at because by then the run has reached its speed.
    EXPECT_NEAR(vols.back(), -6.0f, 0.5f) << "louder at a run";
    const int before = walker.steps_played;
    // At 0.4 m the walker still wades and moves, yet no step may sound.
    walker.water_depth = [](float, float) { return 0.4f; };
    run(120, fwd());
    EXPECT_EQ(walker.steps_played, before);
    // Without a player nothing counts.
    walker.water_depth = nullptr;
    walker.play_step = nullptr;
    run(120, fwd());
    EXPECT_EQ(walker.steps_played, before);
}

// The lock discards the controls, the jump button among them, while a direct call to jump() still
// gets through.
TEST_F(OnFootTest, LockedInputStandsStillButTouchJumpWorks) {
    walker.set_pose(6);
    walker.input_locked = true;
    OnFoot::Controls c = fwd();
    c.jump = true;
    run(60, c);
    EXPECT_EQ(walker.speed_now, 0.0f);
    EXPECT_EQ(walker.pose_id, 6) << "a held pose is not walked out of";
    EXPECT_EQ(walker.jumps, 0);
    // Asking for the held pose again releases it. This has to come first, since a jump is dropped
    // while a pose is held.
    walker.set_pose(6);
    walker.jump();
    run(1);
    EXPECT_EQ(walker.jumps, 1);
}

TEST_F(OnFootTest, EachPoseStartsAndEndsByItsRule) {
    for (int id = 1; id <= OnFoot::POSE_COUNT; ++id) {
        walker.begin(glm::vec3(0.0f), 0.0f);
        walker.set_pose(id);
        run(48); // 0.8 s
        EXPECT_EQ(walker.pose_id, id) << "held 0.8 s after asking, pose " << id;
        // Zero means that the pose has no end of its own and is held until asked for again,
        // replaced or walked out of.
        const float t = OnFoot::emote_time(id);
        if (t > 0.0f) {
            // The 48 frames already run are taken off. For a time of 3 s this runs 132 - 3 = 129
            // more, 177 in all and three short of 180; the next six pass the end by three.
            run(static_cast<int>((t - 0.8f) * 60.0f) - 3);
            EXPECT_EQ(walker.pose_id, id) << "still held just before its time, pose " << id;
            run(6);
            EXPECT_EQ(walker.pose_id, 0) << "over by itself, pose " << id;
        } else {
            run(600);
            EXPECT_EQ(walker.pose_id, id) << "held until ended, pose " << id;
            walker.set_pose(id);
            EXPECT_EQ(walker.pose_id, 0) << "asking again releases it, pose " << id;
        }
    }
    // Another pose replaces the held one; movement ends it; numbers are clamped.
    walker.set_pose(6);
    walker.set_pose(9);
    EXPECT_EQ(walker.pose_id, 9);
    run(1, fwd());
    EXPECT_EQ(walker.pose_id, 0);
    walker.set_pose(40);
    EXPECT_EQ(walker.pose_id, OnFoot::POSE_COUNT);
    walker.begin(glm::vec3(0.0f), 0.0f);
    EXPECT_EQ(walker.pose_id, 0) << "begin clears the pose";
}

TEST_F(OnFootTest, ShopPoseShapesOnlyForFiveToTen) {
    // The ids run past both ends of the range, so a shape given for 4 or 11 would be caught as
    // well.
    for (int id = 0; id <= 16; ++id)
        EXPECT_EQ(OnFoot::shop_pose(id, 0.5f, 0.9f, 0.06f).has_value(), id >= 5 && id <= 10) << id;
    const auto tree = OnFoot::shop_pose(9, 0.0f, 0.9f, 0.06f);
    EXPECT_NEAR(tree->foot_r.y, 0.46f, 1e-5f) << "the raised foot of the tree pose";
}

TEST_F(OnFootTest, ProceduralGaitFeet) {
    // At a stroll a foot is always down; at a walk and a run both leave the ground.
    for (float speed : {1.4f, 2.9f, 5.8f}) {
        walker.speed_now = speed;
        // The share of a step cycle in which a foot is planted. The right foot runs half a cycle
        // apart from the left, so both can be up together only when this is below one half: at 0.4
        // it is about 8 of the 40 samples.
        const float duty = walker._duty();
        int both_up = 0;
        for (int i = 0; i < 40; ++i) {
            const float ph = i / 40.0f;
            const bool l_up = ph >= duty, r_up = std::fmod(ph + 0.5f, 1.0f) >= duty;
            both_up += l_up && r_up;
        }
        if (speed < 2.0f)
            EXPECT_EQ(both_up, 0) << speed;
        else
            EXPECT_GE(both_up, 2) << speed;
        // The planted foot moves back steadily (it does not slide ahead).
        const float half = 0.4f;
        // From 2 to 98 percent of the planted phase the foot covers 0.96 of its full travel of 2 *
        // 0.4 m, so about 0.77 m. x grows as the foot moves back.
        const glm::vec3 a = OnFoot::_foot_path(0.02f * duty, half, duty, 0.1f, 0.0f);
        const glm::vec3 b = OnFoot::_foot_path(0.98f * duty, half, duty, 0.1f, 0.0f);
        EXPECT_NEAR(b.x - a.x, 2.0f * half * 0.96f, 0.06f * 2.0f * half) << speed;
    }
    // A fresh walker is used because the loop has left its last speed in the fixture's one.
    EXPECT_NEAR(OnFoot{}._stride_length(), 1.25f, 1e-5f);
}

TEST_F(OnFootRigTest, BeginStandsAtOnceAndEndGivesTheSeatBack) {
    // Checked before any update: begin() in SetUp must have set the pose itself.
    EXPECT_TRUE(driver->override_pose.has_value()) << "no frame shows the seated pose";
    run(24);
    ASSERT_TRUE(walker.has_last_pose);
    walker.end();
    EXPECT_FALSE(driver->override_pose.has_value());
    EXPECT_FALSE(walker.active);
}

TEST_F(OnFootRigTest, SitAndSleepLowerTheHips) {
    struct Case {
        int id;
        float below;
    } cases[] = {{1, 0.6f}, {2, 0.3f}};
    for (const Case& c : cases) {
        walker.set_pose(c.id);
        run(48);
        EXPECT_EQ(walker.pose_id, c.id);
        ASSERT_TRUE(walker.last_pose.hips.has_value()) << "a procedural shape";
        EXPECT_LT(walker.last_pose.hips->y, c.below) << c.id;
        // The second request releases the pose, and the second of idle frames below lets the body
        // stand up before the next case.
        walker.set_pose(c.id);
        EXPECT_EQ(walker.pose_id, 0);
        run(60);
    }
}

TEST_F(OnFootRigTest, SitsOnTheBenchAndStandsUp) {
    // A bench seat 0.46 m up, 0.75 m to the walker's right, facing +x.
    walk.add_seat(glm::mat4(1.0f), glm::vec3(0.75f, 0.46f, 0.0f), -1.5707963f);
    walker.set_pose(1);
    // The seat is chosen within set_pose() itself; the 2 s that follow only move and turn the body
    // onto it.
    ASSERT_TRUE(walker.seat.has_value());
    run(120);
    EXPECT_NEAR(walker.pos.x, 0.75f, 0.05f);
    EXPECT_NEAR(std::remainder(walker.yaw + 1.5707963f, 6.2831853f), 0.0f, 0.05f);
    ASSERT_TRUE(walker.last_pose.hips.has_value());
    EXPECT_GT(walker.last_pose.hips->y, 0.42f);
    EXPECT_LT(walker.last_pose.hips->y, 0.75f);
    // Standing up: pushing forward ends the pose and walks away.
    run(48, fwd());
    EXPECT_EQ(walker.pose_id, 0);
    EXPECT_GT(std::fabs(walker.pos.z), 0.5f);
    // Away from any seat, sitting sits on the ground.
    walker.pos = glm::vec3(10.0f, 0.0f, 10.0f);
    walker.set_pose(1);
    EXPECT_FALSE(walker.seat.has_value());
}

TEST_F(OnFootRigTest, EmoteClipsShowAtFullWeight) {
    // The clip library is optional, and a pose without a clip of its own is passed over in the
    // loop.
    if (!Clips::has("walk")) GTEST_SKIP() << "no clip library";
    for (int id = 1; id <= OnFoot::POSE_COUNT; ++id) {
        const char* clip = OnFoot::pose_clip(id);
        if (!clip || !Clips::has(clip)) continue;
        walker.begin(glm::vec3(0.0f), 0.0f);
        walker.set_pose(id);
        run(72); // 1.2 s
        EXPECT_GT(walker.emote_weight(), 0.9f) << clip;
        EXPECT_TRUE(walker.last_pose.clip != nullptr) << clip;
    }
}

TEST_F(OnFootRigTest, SwimmingBodyLiesInTheWater) {
    walker.water_depth = [](float, float) { return 2.5f; };
    run(60, fwd());
    EXPECT_TRUE(walker.swimming);
    run(240, fwd());
    // Swimming as a state begins at once past the depth threshold, but the body blends into it
    // over time, hence the 4 s more.
    EXPECT_GT(walker.swim_blend(), 0.99f);
    // Either the swim clips lift the body or the procedural swim pose lays it down.
    if (walker.last_pose.clip)
        EXPECT_GT(walker.last_pose.lift, 0.0f);
    else
        EXPECT_GT(walker.last_pose.lean, 0.9f);
}

TEST_F(OnFootRigTest, FeetStayOnTheGroundStandingAndWalking) {
    DriverRig* rig = driver->rig;
    int frame = 0;
    // Poses the rig after every update, with a frame number and a time in milliseconds that both
    // move on, as bone_pos() is read from the posed rig.
    auto step = [&](const OnFoot::Controls& c) {
        walker.update(DT, c);
        ++frame;
        rig->pose_at(*driver->override_pose, frame, frame * 1000.0 / 60.0);
    };
    // The lower of the two ankles belongs to the foot that carries the weight. The ground is at 0,
    // so its height compares directly with ankle_height.
    auto lower_ankle = [&]() { return std::min(rig->bone_pos("foot_l").y, rig->bone_pos("foot_r").y); };
    for (int i = 0; i < 24; ++i)
        step({});
    EXPECT_NEAR(lower_ankle(), rig->ankle_height, 0.05f) << "standing, 0.4 s after getting out";
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 180; ++i) {
        step(fwd());
        // The first 1.5 s are left out, so only the settled walk is measured and not the blend out
        // of standing.
        if (i > 90) {
            lowest = std::min(lowest, lower_ankle());
            highest = std::max(highest, lower_ankle());
        }
    }
    EXPECT_GT(lowest, rig->ankle_height - 0.03f) << "no foot through the road at a walk";
    EXPECT_LT(highest, rig->ankle_height + 0.12f) << "a foot always near the ground";
    for (int i = 0; i < 30; ++i)
        step({});
    EXPECT_NEAR(lower_ankle(), rig->ankle_height, 0.05f) << "0.5 s after walking";
}

TEST_F(OnFootRigTest, FeetUseTheTreadsWhileTheBodyFollowsTheRamp) {
    // A flight of 0.16 m risers on 0.32 m treads rising toward -z.
    walk.add_stairs(glm::mat4(1.0f), {-1.0f, -5.2f, 2.0f, 3.2f}, 1.6f, 0.0f, 10);
    walk.add_floor(glm::mat4(1.0f), {-1.0f, -2.0f, 2.0f, 3.0f}, 0.0f);
    walk.add_floor(glm::mat4(1.0f), {-1.0f, -8.2f, 2.0f, 3.0f}, 1.6f);
    DriverRig* rig = driver->rig;
    std::set<int> treads;
    for (int i = 0; i < 240; ++i) {
        walker.update(DT, fwd());
        rig->pose_at(*driver->override_pose, i + 1, (i + 1) * 1000.0 / 60.0);
        // The rig's bones are in the walker's frame: the lower sole's height in the world.
        const float sole =
            walker.pos.y + std::min(rig->bone_pos("foot_l").y, rig->bone_pos("foot_r").y) - rig->ankle_height;
        // The sole's height counted in risers. At 0.47 m it is 2.94, which is 0.01 m off tread 3
        // and counts; at 0.40 m it is 2.5, which is 0.08 m off and does not. The set keeps each
        // tread once, however many frames a foot rests there.
        const float k = sole / 0.16f;
        if (walker.pos.z < -2.0f && walker.pos.z > -5.2f && std::fabs(k - std::round(k)) * 0.16f < 0.03f)
            treads.insert(static_cast<int>(std::round(k)));
    }
    EXPECT_GE(treads.size(), 3u) << "a planted foot on at least three treads";
    EXPECT_NEAR(walker.pos.y, 1.6f, 0.05f);
}
