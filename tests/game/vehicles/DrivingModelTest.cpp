// Speed, steering, grade and auto drive on small worlds stepped at 60 Hz.
#include <cmath>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "DrivingFixture.h"
#include "engine/core/Rng.h"
#include "engine/core/SceneTree.h"

using namespace hv;
using namespace hvtest;

namespace {

// Flat ground at 100 m with a long flat road at z = 1000 and a road climbing at
// 8 % at z = 3000; two off-road slopes along +x: 50 degrees at z 7000, 42 at z 10000.
float flat_world_h(float x, float z) {
    if (x > 5000.0f && z > 6000.0f && z < 8000.0f) return 100.0f + 1.2f * (x - 5000.0f);
    if (x > 5000.0f && z > 9000.0f && z < 11000.0f) return 100.0f + 0.9f * (x - 5000.0f);
    return 100.0f;
}

class Driving : public testing::Test {
protected:
    static void SetUpTestSuite() {
        _g = new Ground(flat_world_h, {straight(1000, 1000, 2000, 100.0f), straight(1000, 3000, 500, 100.0f, 0.08f)});
    }
    static void TearDownTestSuite() {
        delete _g;
        _g = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(_g->ok);
        Vehicle::keys_locked = false;
    }
    void TearDown() override { Vehicle::keys_locked = false; }
    std::unique_ptr<Vehicle> on_road(bool bike, float x = 1100.0f, float z = 1000.0f) {
        auto v = make_vehicle(_g->t, bike);
        v->place_at({x, 0, z}, EAST);
        return v;
    }
    static inline Ground* _g = nullptr;
};

struct Kind {
    const char* name;
    bool bike;
};
const Kind KINDS[] = {{"car", false}, {"bike", true}};

} // namespace

TEST_F(Driving, AccelerationTopSpeedAndTurbo) {
    for (const Kind& k : KINDS) {
        auto v = on_road(k.bike);
        script(*v, 1.0f);
        run(*v, int(3.5 * 60));
        EXPECT_GT(v->speed, 12.0f) << k.name << ": from rest within 3.5 s";
        run(*v, 60 * 60);
        EXPECT_GT(v->speed, 29.0f) << k.name;
        EXPECT_LE(v->speed, v->cruise_speed) << k.name << ": no faster than cruise without turbo";

        auto t = on_road(k.bike);
        script(*t, 1.0f, 0.0f, true);
        float peak = 0;
        int steps_to_185 = -1;
        for (int i = 0; i < 40 * 60; ++i) {
            t->physics_process(STEP);
            peak = std::max(peak, t->speed);
            if (steps_to_185 < 0 && t->get_speed_kmh() > 185.0f) steps_to_185 = i;
        }
        EXPECT_GE(steps_to_185, 0) << k.name << ": turbo passes 185 km/h within 40 s";
        EXPECT_LE(peak, t->max_speed) << k.name;

        // Turbo let go: the extra speed bleeds off at 5 m/s2 plus drag.
        script(*t, 1.0f, 0.0f, false);
        const float before = t->speed;
        run(*t, 60);
        EXPECT_NEAR(before - t->speed, 5.0f + 0.012f * before, 0.4f) << k.name;
        run(*t, 10 * 60);
        EXPECT_LE(t->speed, t->cruise_speed) << k.name;
        EXPECT_GT(t->speed, 29.0f) << k.name;
    }
}

TEST_F(Driving, KeysBrakeReverseAndHandbrake) {
    SceneTree tree;
    Input& in = tree.input();
    for (const char* a : {"accelerate", "brake", "steer_left", "steer_right", "handbrake", "turbo"})
        in.add_action(a);
    auto* v = static_cast<Vehicle*>(tree.root()->add_child(on_road(false)));

    struct Case {
        const char* what;
        float start;
        const char* key;
        float secs;
        float lo, hi;
    };
    const Case cases[] = {
        {"brake from 20 m/s", 20.0f, "brake", 1.0f, 0.5f, 2.5f},
        {"brake at rest reverses", 0.0f, "brake", 1.0f, -4.5f, -3.5f},
        {"brake while backing drives backward harder", -3.0f, "brake", 10.0f, -8.0f, -7.5f},
        {"handbrake stops a reversing car", -6.0f, "handbrake", 1.0f, 0.0f, 0.0f},
        {"handbrake stops a forward car", 12.0f, "handbrake", 1.0f, 0.0f, 0.0f},
        {"accelerate", 0.0f, "accelerate", 2.0f, 10.0f, 13.5f},
    };
    for (const Case& c : cases) {
        v->place_at({1100, 0, 1000}, EAST);
        v->speed = c.start;
        in.action_press(c.key);
        run(*v, int(c.secs * 60));
        in.action_release(c.key);
        EXPECT_GE(v->speed, c.lo) << c.what;
        EXPECT_LE(v->speed, c.hi) << c.what;
    }
    // Both steering keys held cancel out; one alone turns that way.
    v->place_at({1100, 0, 1000}, EAST);
    v->speed = 10.0f;
    in.action_press("steer_left");
    in.action_press("steer_right");
    run(*v, 30);
    EXPECT_FLOAT_EQ(v->yaw, EAST);
    in.action_release("steer_left");
    run(*v, 30);
    EXPECT_LT(v->yaw, EAST) << "steering right makes the yaw smaller";
    in.action_release("steer_right");

    // Locked keys: nothing reaches the vehicle, it coasts to a stop.
    v->place_at({1100, 0, 1000}, EAST);
    v->speed = 10.0f;
    Vehicle::keys_locked = true;
    in.action_press("accelerate");
    run(*v, 30 * 60);
    EXPECT_EQ(v->speed, 0.0f);
    in.action_release("accelerate");
}

TEST_F(Driving, DragOnAndOffTheRoad) {
    // Coasting sheds a fixed fraction per second; off the road more.
    const struct {
        const char* where;
        float z, per_second;
    } cases[] = {{"road", 1000.0f, 0.16f}, {"grass", 2000.0f, 0.38f}};
    for (auto c : cases) {
        auto v = on_road(false, 1100.0f, c.z);
        script(*v, 0.0f);
        v->speed = 20.0f;
        run(*v, 60);
        EXPECT_NEAR(v->speed, 20.0f * std::exp(-c.per_second), 0.05f) << c.where;
    }
}

TEST_F(Driving, GradeSlowsAClimbAndNeverRollsAParkedCar) {
    auto flat = on_road(false, 1100.0f, 1000.0f);
    auto hill = on_road(false, 1100.0f, 3000.0f);
    for (Vehicle* v : {flat.get(), hill.get()}) {
        script(*v, 0.5f);
        run(*v, 5 * 60);
    }
    // 8 % costs 0.08 x 5.5 m/s2 of pull.
    EXPECT_NEAR(flat->speed - hill->speed, 0.08f * 5.5f * 5.0f, 0.3f);
    EXPECT_GT(hill->position().y, 100.0f + 0.07f * (hill->position().x - 1000.0f));

    // Standing on the climbing road without throttle: it stays put.
    auto parked = on_road(false, 1500.0f, 3000.0f);
    script(*parked, 0.0f);
    const glm::vec3 at = parked->position();
    run(*parked, 10 * 60);
    EXPECT_EQ(parked->speed, 0.0f);
    EXPECT_LT(glm::length(parked->position() - at), 0.01f);

    // Off the road only the steepest ground pulls a standing car away.
    const struct {
        const char* what;
        float z;
        bool rolls;
    } slopes[] = {{"50 degrees", 7000.0f, true}, {"42 degrees", 10000.0f, false}};
    for (auto s : slopes) {
        auto v = make_vehicle(_g->t, false);
        v->place_at({6000, 0, s.z}, EAST);
        script(*v, 0.0f);
        const glm::vec3 p0 = v->position();
        run(*v, 120);
        EXPECT_EQ(glm::length(v->position() - p0) > 0.5f, s.rolls) << s.what;
        if (s.rolls) {
            EXPECT_LT(v->speed, 0.0f) << "rolls back down";
        }
    }
}

// Driven into a boulder, the vehicle stops; held there on the accelerator it
// counts as stuck (the HUD then says how out), and backing out works and
// clears it. Pulling away on the flat never counts.
TEST_F(Driving, HeldAgainstAWallCountsAsStuckAndBacksOut) {
    // A boulder square across the way, on the flat.
    const std::vector<glm::vec3> rocks = {{1130.0f, 2000.0f, 3.0f}};
    for (const Kind& k : KINDS) {
        auto v = make_vehicle(_g->t, k.bike);
        v->obstacles = &rocks;
        v->place_at({1100.0f, 0, 2000.0f}, EAST);
        script(*v, 1.0f);
        run(*v, 8 * 60);
        EXPECT_LT(v->position().x, 1130.0f - 3.0f) << k.name;
        EXPECT_GT(v->stuck_t, Vehicle::STUCK_HINT_S) << k.name;
        const float x = v->position().x;
        script(*v, -1.0f);
        run(*v, 60);
        EXPECT_LT(v->position().x, x - 1.0f) << k.name << " backs out";
        EXPECT_EQ(v->stuck_t, 0.0f) << k.name;

        auto free = on_road(k.bike);
        script(*free, 1.0f);
        float worst = 0.0f;
        for (int i = 0; i < 120; ++i) {
            run(*free, 1);
            worst = std::max(worst, free->stuck_t);
        }
        EXPECT_LT(worst, 0.3f) << k.name << " pulling away is not being stuck";
    }
}

TEST_F(Driving, SteeringRatesFollowTheInput) {
    auto v = on_road(false);
    script(*v, 0.0f, 1.0f);
    v->auto_drive = true;
    v->auto_speed = 8.0f;
    v->speed = 8.0f;
    float at6 = 0, at33 = 0, at56 = 0;
    for (int i = 1; i <= 56; ++i) {
        v->physics_process(STEP);
        if (i == 6) at6 = v->steer;
        if (i == 33) at33 = v->steer;
        if (i == 56) at56 = v->steer;
    }
    EXPECT_GT(at6, 0.1f);
    EXPECT_LT(at6, 0.6f);
    EXPECT_FLOAT_EQ(at33, 1.0f);
    EXPECT_GT(at56, 0.9f);
    // Letting go returns faster than it turned in.
    script(*v, 0.0f, 0.0f);
    run(*v, 6);
    EXPECT_LT(v->steer, 1.0f - at6);

    // Full lock at 50 m/s: the turn is held to what the tyres can give.
    for (const Kind& k : KINDS) {
        auto fast = on_road(k.bike);
        fast->speed = 50.0f;
        script(*fast, 1.0f, 1.0f, true);
        run(*fast, 40);
        EXPECT_GT(std::fabs(fast->lat_accel), 2.0f) << k.name;
        EXPECT_LT(std::fabs(fast->lat_accel), 1.15f * fast->grip) << k.name;
    }
}

TEST_F(Driving, TurningCircleComesFromTheKinematicWheelbase) {
    // The test models space their axles 2.6 m (car) and 1.4 m (bike); the turn
    // must follow the catalogue's 2.46 and 1.37 m all the same.
    struct Case {
        const Kind& kind;
        float speed;
        float radius;
    };
    const Case cases[] = {
        {KINDS[0], 5.0f, 2.46f / std::tan(0.6f)}, // wheel angle at its 0.6 rad stop
        {KINDS[1], 5.0f, 1.37f / std::tan(0.6f)},
        {KINDS[0], 15.0f, 225.0f / 10.6f}, // grip-limited: v^2 / grip
        {KINDS[1], 15.0f, 225.0f / 11.9f},
    };
    for (const Case& c : cases) {
        auto v = make_vehicle(_g->t, c.kind.bike);
        v->place_at({2000, 0, 5000}, EAST); // open ground, away from the road
        // Off-road drag is strong at speed; hold the pace with auto drive.
        v->auto_drive = true;
        v->auto_speed = c.speed;
        v->speed = c.speed;
        script(*v, 0.0f, 1.0f);
        run(*v, 3 * 60);
        float path = 0, turned = 0, v_sum = 0;
        for (int i = 0; i < 120; ++i) {
            const glm::vec3 p = v->sim_position();
            const float y0 = v->yaw;
            v->physics_process(STEP);
            path += glm::length(glm::vec2(v->sim_position().x - p.x, v->sim_position().z - p.z));
            turned += y0 - v->yaw;
            v_sum += v->speed;
        }
        const float v_mean = v_sum / 120.0f;
        const float want = c.speed > 10.0f ? v_mean * v_mean / (c.kind.bike ? 11.9f : 10.6f) : c.radius;
        EXPECT_NEAR(v_mean, c.speed, 1.5f) << c.kind.name;
        EXPECT_GT(turned, 0.0f) << c.kind.name << ": full right lock turns right";
        EXPECT_NEAR(path / turned, want, 0.04f * want) << c.kind.name << " at " << c.speed;
    }
}

TEST_F(Driving, AutoDriveHoldsThePaceAndNeverReverses) {
    auto v = on_road(false);
    v->auto_drive = true;
    script(*v, 0.0f);
    run(*v, 9 * 60);
    EXPECT_NEAR(v->speed, 12.5f, 1.2f) << "sets off and settles at 45 km/h";
    EXPECT_TRUE(v->auto_engaged);
    EXPECT_GT(v->throttle_in, 0.0f);

    script(*v, 1.0f); // the player accelerates over the cruise
    run(*v, 4 * 60);
    EXPECT_GT(v->speed, 18.0f);
    EXPECT_FALSE(v->auto_engaged);
    script(*v, 0.0f);
    run(*v, 9 * 60);
    EXPECT_NEAR(v->speed, 12.5f, 1.5f);

    script(*v, -1.0f); // brake held: stops and stays stopped
    run(*v, 3 * 60);
    EXPECT_LT(std::fabs(v->speed), 0.1f);
    float lowest = 0;
    for (int i = 0; i < 3 * 60; ++i) {
        v->physics_process(STEP);
        lowest = std::min(lowest, v->speed);
    }
    EXPECT_GT(lowest, -0.05f);
    script(*v, 0.0f);
    run(*v, 6 * 60);
    EXPECT_GT(v->speed, 9.0f);

    // A slower setting settles there; held for passengers it stands still.
    v->auto_speed = 30.0f / 3.6f;
    run(*v, 20 * 60);
    EXPECT_NEAR(v->get_speed_kmh(), 30.0f, 4.0f);
    v->held = true;
    run(*v, 60);
    EXPECT_EQ(v->speed, 0.0f);
    EXPECT_EQ(v->throttle_in, 0.0f);

    // Off: no input means no throttle at all.
    auto idle = on_road(true);
    script(*idle, 0.0f);
    run(*idle, 120);
    EXPECT_EQ(idle->throttle_in, 0.0f);
    EXPECT_FALSE(idle->auto_engaged);
    EXPECT_EQ(idle->speed, 0.0f);

    // Keys locked (chat open): auto drive supplies nothing either.
    auto locked = on_road(false);
    locked->auto_drive = true;
    locked->speed = 12.0f;
    Vehicle::keys_locked = true;
    run(*locked, 30 * 60);
    EXPECT_EQ(locked->speed, 0.0f);
}

TEST_F(Driving, ReplayGivesIdenticalPosesAndDrawingNeverDisturbsTheStep) {
    Vehicle::Obstacles rocks = {{1300, 1002, 1.5f}, {1500, 997, 6.0f}};
    Vehicle::TreeGrid trees;
    trees.add(int(std::floor(1400 / 20.0)), int(std::floor(1001 / 20.0)), {1400, 1001, 0.4f});
    struct Input {
        float throttle, steer;
        bool turbo;
    };
    std::vector<Input> inputs;
    Rng rng(20261119);
    for (int i = 0; i < 1800; ++i) {
        if (i % 20 == 0 || inputs.empty())
            inputs.push_back({float(rng.bounded(300)) / 100.0f - 1.0f, float(rng.bounded(200)) / 100.0f - 1.0f,
                              rng.bounded(4) == 0});
        else
            inputs.push_back(inputs.back());
    }
    auto ride = [&](bool draw_between) {
        auto v = on_road(true);
        v->obstacles = &rocks;
        v->tree_grid = &trees;
        std::vector<float> trace;
        for (size_t i = 0; i < inputs.size(); ++i) {
            script(*v, inputs[i].throttle, inputs[i].steer * 0.3f, inputs[i].turbo);
            v->physics_process(STEP);
            if (draw_between) v->set_transform(v->view_transform_at(0.37f));
            const glm::mat4& m = v->step_transform();
            trace.insert(trace.end(), &m[0][0], &m[0][0] + 16);
            trace.push_back(v->speed);
            trace.push_back(v->yaw);
        }
        return trace;
    };
    const auto a = ride(false), b = ride(false), c = ride(true);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << "same inputs, same poses";
    EXPECT_EQ(std::memcmp(a.data(), c.data(), a.size() * sizeof(float)), 0) << "drawing moved the simulation";
}

TEST_F(Driving, RenderPoseBlendsTheLastTwoSteps) {
    auto v = on_road(false);
    script(*v, 1.0f, 0.6f);
    run(*v, 120);
    const glm::mat4 before = v->step_transform();
    v->physics_process(STEP);
    const glm::mat4 after = v->step_transform();
    const glm::vec3 mid = glm::vec3(v->view_transform_at(0.5f)[3]);
    EXPECT_LT(glm::length(glm::vec3(v->view_transform_at(0.0f)[3]) - glm::vec3(before[3])), 1e-4f);
    EXPECT_LT(glm::length(glm::vec3(v->view_transform_at(1.0f)[3]) - glm::vec3(after[3])), 1e-4f);
    EXPECT_LT(glm::length(mid - 0.5f * (glm::vec3(before[3]) + glm::vec3(after[3]))), 1e-4f);
    EXPECT_LT(v->view_yaw_at(0.0f), v->view_yaw_at(-1.0f) + 1e-6f);
    // Inactive: the stale pose is not blended; drawing shows where it stands.
    v->active = false;
    v->physics_process(STEP);
    EXPECT_FALSE(v->sim_valid());
    EXPECT_EQ(v->view_transform_at(0.5f), v->transform());
    EXPECT_FLOAT_EQ(v->view_yaw_at(0.5f), v->yaw);
}
