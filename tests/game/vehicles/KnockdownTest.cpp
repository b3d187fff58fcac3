// Knock-down in the booted world: the player's car running into a traffic
// scooter lays it over for its six seconds, and a hard crash on the bike throws
// the rider, who lies for the lie time and gets up. The on-foot side of a fall
// (getting out, lying down) is played here by stand-ins for that work.
#include <cmath>
#include <vector>

#include "game/people/OnFoot.h"
#include "game/vehicles/Knockdown.h"
#include "game/vehicles/Traffic.h"
#include "game/world/BootFixture.h"
#include "game/world/World.h"

using namespace hv;
using hvtest::BootTest;

namespace {

class KnockdownWorld : public BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world() || !Vfs::main().exists("assets/models/scooter.glb")) GTEST_SKIP() << "nothing baked";
        world = tree.root()->add<Node>("Host")->add<World>();
        ASSERT_TRUE(world->is_booted());
        ASSERT_NE(world->traffic, nullptr);
        ASSERT_NE(world->knockdown, nullptr);
        ASSERT_TRUE(world->car && world->bike);
        kd = world->knockdown;
        world->traffic->frozen = true;
    }
    // Puts the player's vehicle `behind` metres behind traffic vehicle i, in its lane, facing its way.
    void behind(Vehicle* me, int i, float metres, float speed) {
        const Traffic::Car& v = world->traffic->vehicles[size_t(i)];
        const glm::mat4& xf = v.node->transform();
        const glm::vec2 f = glm::normalize(glm::vec2(-xf[2].x, -xf[2].z));
        const glm::vec2 at = glm::vec2(v.pos.x, v.pos.z) - f * metres;
        me->place_at({at.x, v.pos.y, at.y}, std::atan2(-f.x, -f.y));
        me->speed = speed;
    }
    World* world = nullptr;
    Knockdown* kd = nullptr;
};

constexpr int SCOOTER = 11, TRUCK = 1;

} // namespace

TEST_F(KnockdownWorld, TheCarKnocksAScooterOverForSixSeconds) {
    Traffic& t = *world->traffic;
    world->begin_drive();
    ASSERT_EQ(world->state, World::State::DRIVING);
    Vehicle* car = world->active_vehicle;
    ASSERT_EQ(car, world->car);
    t.place_vehicle(SCOOTER, "main", 900.0f, 1);
    // Standing behind it, nothing happens; closing at 8 m/s, it goes over.
    behind(car, SCOOTER, 1.8f, 0.0f);
    kd->physics_process(1.0 / 60.0);
    EXPECT_EQ(kd->toppled, 0);
    behind(car, SCOOTER, 1.8f, 8.0f);
    kd->physics_process(1.0 / 60.0);
    EXPECT_EQ(kd->toppled, 1);
    Traffic::Car& s = t.vehicles[SCOOTER];
    EXPECT_FLOAT_EQ(s.down, Knockdown::DOWN_SEC);
    EXPECT_EQ(std::fabs(s.down_side), 1.0f);
    // Already down, it is not counted again.
    kd->physics_process(1.0 / 60.0);
    EXPECT_EQ(kd->toppled, 1);
    t.advance(1.0f);
    EXPECT_NEAR(s.roll, 1.3f * s.down_side, 0.05f) << "lying on its side";
    EXPECT_FLOAT_EQ(s.speed, 0.0f);
    t.advance(5.5f);
    EXPECT_FLOAT_EQ(s.down, 0.0f);
    EXPECT_LT(std::fabs(s.roll), 0.3f) << "up again";
    // A four-wheeler is never knocked over.
    t.place_vehicle(TRUCK, "main", 1200.0f, 1);
    behind(car, TRUCK, 3.5f, 9.0f);
    kd->physics_process(1.0 / 60.0);
    EXPECT_EQ(kd->toppled, 1);
    EXPECT_FLOAT_EQ(t.vehicles[TRUCK].down, 0.0f);
    EXPECT_EQ(kd->falls, 0) << "in the car nobody comes off";
}

TEST_F(KnockdownWorld, AHardCrashThrowsTheRiderWhoGetsUp) {
    world->begin_drive();
    world->active_vehicle = world->bike;
    Vehicle* bike = world->bike;
    std::vector<std::pair<int, bool>> poses;
    kd->exit_vehicle = [this]() { world->state = World::State::ONFOOT; };
    kd->body_pose = [&](int pose, bool locked) { poses.push_back({pose, locked}); };
    bike->crashed.emit(8.0f, "rock", bike);
    EXPECT_EQ(kd->falls, 0) << "below the fall speed";
    bike->crashed.emit(11.0f, "rock", bike);
    EXPECT_EQ(kd->falls, 1);
    EXPECT_TRUE(kd->down);
    EXPECT_EQ(world->state, World::State::ONFOOT);
    EXPECT_GT(std::fabs(bike->fall_to), 1.0f);
    EXPECT_LT(bike->fall_to, 0.0f) << "away from the rider, who stands on the bike's right";
    EXPECT_FLOAT_EQ(bike->speed, 0.0f);
    ASSERT_EQ(poses.size(), 1u);
    EXPECT_EQ(poses[0], std::make_pair(2, true));
    EXPECT_NEAR(kd->lie_left(), 2.7f, 1e-4f);
    for (int i = 0; i < 150; ++i)
        kd->physics_process(1.0 / 60.0);
    EXPECT_TRUE(kd->down) << "still lying at 2.5 s";
    for (int i = 0; i < 20; ++i)
        kd->physics_process(1.0 / 60.0);
    EXPECT_FALSE(kd->down);
    ASSERT_EQ(poses.size(), 2u);
    EXPECT_EQ(poses[1], std::make_pair(0, false));
    EXPECT_FLOAT_EQ(bike->fall_to, 0.0f);

    // Back on and another hard crash: the second fall tips the bike the same way.
    world->state = World::State::DRIVING;
    for (int i = 0; i < 130; ++i)
        kd->physics_process(1.0 / 60.0);
    bike->crashed.emit(10.0f, "tree", bike);
    EXPECT_EQ(kd->falls, 2);
    EXPECT_LT(bike->fall_to, -1.0f);
}

TEST_F(KnockdownWorld, AFallPutsTheWalkerDownAndUpAgain) {
    ASSERT_NE(world->onfoot, nullptr);
    world->begin_drive();
    world->switch_vehicle();
    ASSERT_EQ(world->active_vehicle, world->bike);
    world->bike->crashed.emit(11.0f, "rock", world->bike);
    ASSERT_EQ(kd->falls, 1);
    EXPECT_EQ(world->state, World::State::ONFOOT);
    EXPECT_EQ(world->onfoot->pose_id, 2);
    EXPECT_TRUE(world->onfoot->input_locked);
    for (int i = 0; i < 180; ++i)
        kd->physics_process(1.0 / 60.0);
    EXPECT_FALSE(kd->down);
    EXPECT_EQ(world->onfoot->pose_id, 0);
    EXPECT_FALSE(world->onfoot->input_locked);
}
