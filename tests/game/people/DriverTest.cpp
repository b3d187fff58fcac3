/*
 * Seats a character in catalogue vehicles and checks that the body follows what the vehicle does.
 * The tests write speed, steering and throttle straight into the Vehicle, so no driving is
 * simulated. They then read the intended PoseRecord from seated_pose, or step update and measure
 * the bones the rig reached. The driver is set up before it is attached, and its foot, kick and
 * air state build up over repeated updates.
 */
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "PeopleFixture.h"
#include "TestUtil.h"
#include "engine/core/Log.h"
#include "game/vehicles/Vehicle.h"
#include "game/vehicles/VehicleCatalog.h"
#include "game/people/Driver.h"
#include "game/people/DriverRig.h"
#include "game/world/World.h"

using namespace hv;
using namespace hvtest;

namespace {

// A vehicle of a catalogue model with the player's body seated in it.
class Seated : public ::testing::Test {
protected:
    void SetUp() override {
        if (!_assets.ok() || !Files::exists(Files::join(people_assets_dir(), "models/suv.glb")))
            GTEST_SKIP() << "no baked assets";
        _arjun = character_model("arjun");
        ASSERT_TRUE(_arjun);
    }
    // The pointer is borrowed from _root, which owns the vehicle. The wheelbase, model id and ride
    // values are filled in before setup runs. A missing scene gives null after an EXPECT, since a
    // gtest ASSERT cannot be used in a function that returns a value.
    Vehicle* vehicle(const std::string& id) {
        const auto& row = VehicleCatalog::spec(id);
        auto tmpl = VehicleCatalog::scene(id);
        EXPECT_TRUE(tmpl) << id;
        if (!tmpl) return nullptr;
        auto* v = _root.add<Vehicle>("Vehicle_" + id);
        v->kin_wheelbase = VehicleCatalog::kin_wheelbase(row.slot);
        v->model_id = id;
        v->ride = row.ride;
        v->setup(tmpl->instantiate(), nullptr, row.slot == "bike");
        return v;
    }
    // Setup comes first, then attach moves the driver from _root to the vehicle, which is its
    // parent from then on.
    Driver* driver_in(Vehicle* v) {
        auto* d = _root.add<Driver>("Driver");
        EXPECT_TRUE(d->setup(*_arjun, "arjun"));
        d->attach(v);
        return d;
    }
    MountedAssets _assets;
    std::shared_ptr<Model> _arjun;
    // Declared last and so destroyed first: the nodes go before the model and the mounted assets.
    Node3D _root{"Root"};
};

} // namespace

// Every one of the twelve characters, seated in each of the five models: both
// wrists within 0.16 m of their grips and the hips on the seat. The table of
// worst reaches is printed so a model change shows where it pinches.
TEST_F(Seated, EveryCharacterReachesTheGripsInEveryModel) {
    const char* models[] = {"suv", "jeep", "roadster", "scooty", "cruiser"};
    std::string table = "          suv    jeep   roadst scooty cruise\n";
    for (const World::Character& ch : World::CHARACTERS) {
        auto model = character_model(ch.id);
        ASSERT_TRUE(model) << ch.id;
        table += strf("%-9s", ch.id);
        for (const char* id : models) {
            SCOPED_TRACE(std::string(ch.id) + " in the " + id);
            Vehicle* v = vehicle(id);
            ASSERT_TRUE(v);
            auto* d = _root.add<Driver>("Driver");
            ASSERT_TRUE(d->setup(*model, ch.id));
            d->attach(v);
            ASSERT_EQ(d->parent(), v);
            EXPECT_EQ(d->vehicle, v);
            // One step is enough to place the body. Bones and markers can then be compared
            // directly, because the attached rig shares the vehicle's axes and origin.
            d->update(1.0f / 60.0f, 0.0);
            const float left = glm::length(d->rig->bone_pos("Hand.L") - v->marker("GripL"));
            const float right = glm::length(d->rig->bone_pos("Hand.R") - v->marker("GripR"));
            EXPECT_LT(left, 0.16f);
            EXPECT_LT(right, 0.16f);
            table += strf(" %.3f ", std::max(left, right));
            // Seated, not standing: the hips sit on the seat.
            const glm::vec3 seat = v->is_bike ? v->marker("Seat") : v->marker("SeatDriver");
            EXPECT_LT(glm::length(d->rig->bone_pos("Hips") - seat), 0.15f);
            d->queue_free();
            _root.remove_child(d);
            v->queue_free();
            _root.remove_child(v);
        }
        table += "\n";
    }
    std::printf("wrist to grip, worse hand (m):\n%s", table.c_str());
}

TEST_F(Seated, CarPoseFollowsSteeringAndThrottle) {
    Vehicle* v = vehicle("suv");
    Driver* d = driver_in(v);
    struct Case {
        float steer, throttle, head_yaw, toe_r;
    } cases[] = {{0.0f, 0.0f, 0.0f, -0.45f}, {0.3f, 1.0f, -0.27f, -0.25f}, {-0.2f, -1.0f, 0.18f, -0.65f}};
    // The rows follow head_yaw = -0.9 x steer and toe_r = -0.45 + 0.2 x throttle: steer 0.3 at
    // full throttle gives -0.27 and -0.25. seated_pose reads the vehicle's current values, so no
    // update is needed between rows.
    for (const auto& c : cases) {
        v->steer_angle = c.steer;
        v->throttle_in = c.throttle;
        PoseRecord p = d->seated_pose();
        EXPECT_NEAR(p.head_yaw, c.head_yaw, 1e-6f);
        EXPECT_NEAR(p.toe_r, c.toe_r, 1e-6f);
        EXPECT_NEAR(p.toe_l, -0.45f, 1e-6f);
    }
    // Steering right turns the head to the right (towards +x).
    v->steer_angle = 0.4f;
    d->update(1.0f / 60.0f, 0.0);
    glm::vec3 nose = glm::vec3(d->rig->bone_rig_transform("Head") * glm::vec4(0, 0, 1, 0));
    EXPECT_GT(nose.x, 0.2f);
    EXPECT_FALSE(d->kick(1.0f)); // no kicking from a car
}

TEST_F(Seated, BikeFootGoesDownAtAStop) {
    Vehicle* v = vehicle("roadster");
    Driver* d = driver_in(v);
    const glm::vec3 S = v->marker("Seat");
    const glm::vec3 ground(v->ride.ground_x, 0.02f, S.z - 0.12f);
    const glm::vec3 peg = v->marker("PegL") + glm::vec3(0, 0, 0.06f);
    EXPECT_FLOAT_EQ(d->foot_down, 1.0f); // attach starts with the foot down
    EXPECT_LT(glm::length(d->seated_pose().foot_l - ground), 1e-5f);
    // foot_down moves by about 3.5 per second and is clamped to 0..1. At speed 5 it falls from 1
    // to 0.65 in 0.1 s, and 0.2 s more would take it to -0.05, so it stops at 0. At speed 0.5 it
    // climbs back the same way.
    struct Step {
        float speed, seconds, foot_down;
    } steps[] = {{5.0f, 0.1f, 0.65f}, {5.0f, 0.2f, 0.0f}, {0.5f, 0.1f, 0.35f}, {0.5f, 0.2f, 1.0f}};
    for (const auto& s : steps) {
        v->speed = s.speed;
        for (int i = 0; i < int(std::lround(s.seconds * 100.0f)); ++i)
            d->update(0.01f, 0.0);
        EXPECT_NEAR(d->foot_down, s.foot_down, 0.011f) << s.speed;
    }
    v->speed = 5.0f;
    // 29 steps of 0.01 s move foot_down by 1.015, just enough for the whole way; 28 would give
    // 0.98.
    for (int i = 0; i < 29; ++i)
        d->update(0.01f, 0.0);
    PoseRecord riding = d->seated_pose();
    EXPECT_LT(glm::length(riding.foot_l - peg), 1e-4f);
    EXPECT_NEAR(riding.knee_out, v->ride.knee, 1e-5f);
    v->speed = 0.0f;
    for (int i = 0; i < 29; ++i)
        d->update(0.01f, 0.0);
    EXPECT_NEAR(d->seated_pose().knee_out, v->ride.knee + 0.25f, 1e-5f);
    EXPECT_NEAR(d->seated_pose().head_pitch, v->ride.head, 1e-6f);
}

TEST_F(Seated, KicksOutToEitherSide) {
    Vehicle* v = vehicle("roadster");
    Driver* d = driver_in(v);
    v->speed = 8.0f;
    const glm::vec3 S = v->marker("Seat");
    for (float side : {-1.0f, 1.0f}) {
        ASSERT_TRUE(d->kick(side * 3.0f));
        EXPECT_EQ(d->kick_side, side);
        EXPECT_FALSE(d->kick(side)); // one at a time
        // After 0.25 s the kick is at full reach, and the 26 steps further down take it to 0.51 s,
        // past its end. Both counts depend on how long a kick lasts.
        for (int i = 0; i < 25; ++i)
            d->update(0.01f, 0.0);
        PoseRecord p = d->seated_pose();
        const glm::vec3 out(side * 0.98f, 0.5f, S.z - 0.32f);
        EXPECT_LT(glm::length((side < 0 ? p.foot_l : p.foot_r) - out), 1e-3f) << side;
        EXPECT_NEAR(side < 0 ? p.toe_l : p.toe_r, 0.5f, 1e-3f);
        EXPECT_NEAR(p.knee_out, 0.9f, 1e-3f);
        // The kicking foot swings out to its side.
        glm::vec3 foot = d->rig->bone_pos(side < 0 ? "Foot.L" : "Foot.R");
        EXPECT_GT(foot.x * side, 0.3f) << side;
        for (int i = 0; i < 26; ++i)
            d->update(0.01f, 0.0);
        EXPECT_FALSE(d->is_kicking());
    }
    // Not while another pose is in force.
    d->override_pose = PoseRecord();
    EXPECT_FALSE(d->kick(1.0f));
    // Without this the next kick would be refused too.
    d->override_pose.reset();
    // Attaching again ends a running kick.
    ASSERT_TRUE(d->kick(1.0f));
    d->attach(v);
    EXPECT_FALSE(d->is_kicking());
}

TEST_F(Seated, HairFeelsTheRideAndTheBreeze) {
    Vehicle* v = vehicle("roadster");
    Driver* d = driver_in(v);
    ASSERT_NE(d->rig->hair, nullptr);
    v->speed = 15.0f;
    for (int i = 0; i < 120; ++i)
        d->update(1.0f / 60.0f, 0.0);
    EXPECT_GT(d->rig->hair->air_speed, 14.0f);
    // Parked, only the breeze: (0.6, 0, 0.3) x (0.6 + 0.4 sin 0) in size.
    v->speed = 0.0f;
    // Four seconds let the wind of the ride die away, leaving 0.6 x 0.671 = 0.40. The second
    // argument of update stays 0.0, which holds the breeze at its sin 0 value through all the
    // frames.
    for (int i = 0; i < 240; ++i)
        d->update(1.0f / 60.0f, 0.0);
    EXPECT_NEAR(d->rig->hair->air_speed, std::sqrt(0.36f + 0.09f) * 0.6f, 0.01f);
    EXPECT_GT(glm::length(d->head_point() - v->global_position()), 1.0f);
}
