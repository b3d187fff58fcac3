// The traffic of the booted world on the baked roads: made in the vehicles'
// boot stage, ten minutes of headless game time with nobody running into
// anybody on either road, the density setting, and the lamps after dark.
#include <cmath>

#include "game/world/BootFixture.h"
#include "game/vehicles/Traffic.h"
#include "game/world/World.h"

using namespace hv;
using hvtest::BootTest;

namespace {

class TrafficWorld : public BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world() || !Vfs::main().exists("assets/models/taxi_jeep.glb")) GTEST_SKIP() << "nothing baked";
        world = tree.root()->add<Node>("Host")->add<World>();
        ASSERT_TRUE(world->is_booted());
        ASSERT_NE(world->traffic, nullptr);
    }
    World* world = nullptr;
};

struct Footprint {
    glm::vec2 c, f, r;
    float hl, hw;
};

Footprint footprint(const Traffic::Car& v) {
    const glm::mat4& m = v.node->transform();
    glm::vec2 f(-m[2].x, -m[2].z);
    f = glm::length(f) > 1e-5f ? glm::normalize(f) : glm::vec2(0, -1);
    return {glm::vec2(v.pos.x, v.pos.z), f, glm::vec2(-f.y, f.x), v.len * 0.5f, v.wid * 0.5f};
}

// Separating axes of two rectangles seen from above.
bool overlap(const Footprint& a, const Footprint& b) {
    const glm::vec2 d = b.c - a.c;
    for (const glm::vec2& axis : {a.f, a.r, b.f, b.r}) {
        const float ra = a.hl * std::fabs(glm::dot(a.f, axis)) + a.hw * std::fabs(glm::dot(a.r, axis));
        const float rb = b.hl * std::fabs(glm::dot(b.f, axis)) + b.hw * std::fabs(glm::dot(b.r, axis));
        if (std::fabs(glm::dot(d, axis)) > ra + rb) return false;
    }
    return true;
}

} // namespace

TEST_F(TrafficWorld, BootStageMakesTheTrafficOnBothRoads) {
    Traffic& t = *world->traffic;
    EXPECT_EQ(t.parent(), world);
    EXPECT_EQ(t.vehicle_count(), 18);
    EXPECT_EQ(t.active_count(), 18) << "the Normal setting shows them all";
    EXPECT_TRUE(log.contains("traffic: 18 vehicles on 2 roads"));
    ASSERT_EQ(t._roads.size(), 2u);
    int on_mall = 0;
    for (const auto& v : t.vehicles) {
        on_mall += v.road == 1;
        ASSERT_GE(v.obs_idx, 0);
        const glm::vec3 c = world->obstacles[size_t(v.obs_idx)];
        EXPECT_NEAR(c.x, v.pos.x, 1e-3f);
        EXPECT_NEAR(c.y, v.pos.z, 1e-3f);
        EXPECT_FLOAT_EQ(c.z, v.radius);
    }
    EXPECT_EQ(on_mall, 2);
    // On the title screen too, its own fixed-rate work moves it.
    ASSERT_EQ(world->state, World::State::TITLE);
    const float fi = t.vehicles[0].fi;
    frames(60);
    EXPECT_NE(t.vehicles[0].fi, fi);
    // The setting: Light shows every other vehicle, None hides all, Normal brings them back.
    world->set_setting("world/traffic", 1, false);
    EXPECT_EQ(t.active_count(), 9);
    world->set_setting("world/traffic", 0, false);
    EXPECT_EQ(t.active_count(), 0);
    world->set_setting("world/traffic", 2, false);
    EXPECT_EQ(t.active_count(), 18);
}

TEST_F(TrafficWorld, TenMinutesWithoutTwoVehiclesOverlapping) {
    Traffic& t = *world->traffic;
    t.set_density(1.0f);
    int checks = 0, turned = 0;
    std::vector<float> start_dir;
    for (const auto& v : t.vehicles)
        start_dir.push_back(v.dir_sign);
    for (int step = 0; step < 1200; ++step) {
        t.advance(0.5f);
        for (size_t i = 0; i < t.vehicles.size(); ++i)
            for (size_t j = i + 1; j < t.vehicles.size(); ++j) {
                const auto &a = t.vehicles[i], &b = t.vehicles[j];
                if (a.off || b.off) continue;
                const glm::vec3 d = a.pos - b.pos;
                if (glm::dot(d, d) > 100.0f) continue;
                ++checks;
                ASSERT_FALSE(overlap(footprint(a), footprint(b)))
                    << a.kind << " " << i << " and " << b.kind << " " << j << " at " << step * 0.5f << " s, road "
                    << a.road << " sections " << a.fi << " / " << b.fi;
            }
    }
    for (size_t i = 0; i < t.vehicles.size(); ++i)
        turned += t.vehicles[i].dir_sign != start_dir[i];
    EXPECT_GT(checks, 0) << "vehicles did meet";
    // Both roads' vehicles moved: Mall Road's are short enough to turn about.
    EXPECT_GE(turned, 1);
}

TEST_F(TrafficWorld, LampsComeOnAfterDark) {
    Traffic& t = *world->traffic;
    world->set_time_of_day(12.0f);
    t.advance(0.3f);
    EXPECT_FLOAT_EQ(t.vehicles[0].head_glow, 0.25f);
    world->set_time_of_day(21.5f);
    ASSERT_TRUE(world->headlights_on);
    t.advance(0.3f);
    for (const auto& v : t.vehicles) {
        EXPECT_TRUE(v.lights);
        EXPECT_GT(v.head_glow, 3.0f);
    }
}

// Vehicles leave the player's 600 m and come back into it as the player moves
// along the road; none is lost or doubled on the way, at any density.
TEST_F(TrafficWorld, FarAndNearVehiclesKeepTheDensity) {
    Traffic& t = *world->traffic;
    for (float density : {0.5f, 1.0f}) {
        SCOPED_TRACE(density);
        t.set_density(density);
        const int shown = t.active_count();
        EXPECT_EQ(shown, static_cast<int>(std::lround(18.0f * density)));
        const Traffic::Road& main = t._roads[0];
        for (int hop = 0; hop < 8; ++hop) {
            const Traffic::Pose p = t._pose_at(main, float(main.count) * float(hop) / 8.0f);
            world->car->place_at({p.c.x, 0.0f, p.c.y}, std::atan2(-p.dir.x, -p.dir.y));
            t.advance(15.0f);
            EXPECT_EQ(t.active_count(), shown);
            for (const auto& v : t.vehicles) {
                const glm::vec3 c = world->obstacles[size_t(v.obs_idx)];
                if (v.off) {
                    EXPECT_GT(c.x, 1000000.0f);
                } else {
                    EXPECT_NEAR(c.x, v.pos.x, 1e-3f);
                    EXPECT_GE(v.fi, 0.0f);
                    EXPECT_LE(v.fi, float(t._roads[size_t(v.road)].count - 1));
                }
            }
        }
    }
}
