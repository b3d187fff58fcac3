// Driving the baked main road; runs only where the bake has been made.
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "DrivingFixture.h"
#include "RoadPilot.h"
#include "engine/core/Files.h"
#include "engine/core/Vfs.h"
#include "game/world/World.h"

using namespace hv;
using namespace hvtest;

namespace {

// Drives vehicles over the terrain's baked road and measures them against the road and ground
// heights in that same data. One World is loaded for the whole suite and shared by its tests, so a
// test changes only the vehicles it makes. at_section puts a fresh vehicle on a chosen road
// section; the tests that drive then call the pilot before every physics step, so each step acts
// on controls chosen for the current position. Without the data, the tests skip.
class BakedRoad : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* dir = std::getenv("HILLVANE_DATA_DIR");
        // Returning here leaves _world null and _dir empty, which SetUp turns into a skip and the
        // teardown into no unmount.
        if (!dir || !Files::exists(Files::join(dir, "heights.bin"))) return;
        _dir = dir;
        Vfs::main().mount_dir(_dir, "data");
        _world = new World();
        _world->_load_data();
    }
    static void TearDownTestSuite() {
        delete _world;
        _world = nullptr;
        if (!_dir.empty()) Vfs::main().unmount(_dir);
    }
    void SetUp() override {
        // The skip returns from SetUp, so the terrain check below never touches a null world.
        if (!_world) GTEST_SKIP() << "no baked data (HILLVANE_DATA_DIR/heights.bin)";
        if (!_world->terrain.has_road_bake()) GTEST_SKIP() << "no road bake";
        Vehicle::keys_locked = false;
    }
    const TerrainData& t() const { return _world->terrain; }
    std::unique_ptr<Vehicle> at_section(bool bike, int i, float side = 0.0f) {
        auto v = make_vehicle(t(), bike);
        v->lake_center = _world->lake_center;
        v->water_y = _world->lake_water_y;
        const float* s = t().section(i);
        // Sides as a climber sees them: +1 right = (-tz, tx) turned... right of heading t is (-t.z, t.x).
        const glm::vec3 p(s[TerrainData::CX] - s[TerrainData::TZ] * side, 0.0f,
                          s[TerrainData::CZ] + s[TerrainData::TX] * side);
        // Yaw 0 faces -z: tangent (0, -1) gives 0, and tangent (1, 0) gives -pi/2.
        v->place_at(p, std::atan2(-s[TerrainData::TX], -s[TerrainData::TZ]));
        return v;
    }
    static inline World* _world = nullptr;
    static inline std::string _dir;
};

float radius_of(const float* s) {
    // The radius is signed, and a magnitude below 1 counts as straight; a stored 0 would otherwise
    // pass as the tightest bend.
    const float r = std::fabs(s[TerrainData::RADIUS]);
    return r < 1.0f ? 1e9f : r;
}

} // namespace

TEST_F(BakedRoad, AutoDriveKeepsToTheRoadThroughTheHairpins) {
    RoadPilot pilot(t());
    ASSERT_TRUE(pilot.ok());
    // The 2.4 km stretch of the main road with the most tight bends.
    const int span = static_cast<int>(2400.0f / t().road_step);
    // Starting at -1 lets the first window win even with no tight sections, and the strict
    // comparison below keeps the earliest of equals.
    int best = pilot.first(), best_tight = -1;
    for (int s = pilot.first(); s + span <= pilot.last(); s += 25) {
        int tight = 0;
        for (int k = s; k < s + span; ++k)
            tight += radius_of(t().section(k)) < 30.0f;
        if (tight > best_tight) best_tight = tight, best = s;
    }
    ASSERT_GT(best_tight, 0) << "no hairpins in the bake";
    for (bool bike : {false, true}) {
        auto v = at_section(bike, best);
        v->auto_drive = true;
        const float start_dist = t().section(best)[TerrainData::DIST];
        int off_road = 0, steps = 0;
        float covered = 0;
        // The cap of 28800 steps ends the run for a stalled vehicle, which then fails the distance
        // check.
        while (covered < 2100.0f && steps < 60 * 60 * 8) {
            pilot.drive(*v);
            v->physics_process(STEP);
            ++steps;
            const glm::vec3 p = v->sim_position();
            off_road += !t().on_road(p.x, p.z);
            // Progress is the road distance of the nearest section, so weaving adds nothing; with
            // no road near, the last value stands.
            if (auto n = t().nearest_road(p.x, p.z)) covered = t().section(n->index)[TerrainData::DIST] - start_dist;
        }
        EXPECT_GE(covered, 2000.0f) << (bike ? "bike" : "car");
        EXPECT_EQ(off_road, 0) << (bike ? "bike" : "car") << ": steps off the road";
        EXPECT_FALSE(v->airborne);
    }
}

TEST_F(BakedRoad, AutoDriveSetsOffAndHoldsThePaceOnTheClimb) {
    RoadPilot pilot(t());
    auto v = at_section(false, pilot.first() + 20);
    v->auto_drive = true;
    for (int i = 0; i < 9 * 60; ++i) {
        pilot.drive(*v);
        v->physics_process(STEP);
    }
    EXPECT_NEAR(v->speed, 12.5f, 1.2f);
    // Then 40 to 50 km/h wherever the pilot does not brake for a bend.
    float lo = 1e9f, hi = 0;
    for (int i = 0; i < 60 * 60; ++i) {
        pilot.drive(*v);
        v->physics_process(STEP);
        if (v->debug_throttle == 0.0f && v->auto_engaged) {
            lo = std::min(lo, v->get_speed_kmh());
            hi = std::max(hi, v->get_speed_kmh());
        }
    }
    EXPECT_LT(hi, 50.0f);
    EXPECT_GT(lo, 30.0f);
}

TEST_F(BakedRoad, WheelsSitOnTheRoadAndStayDownAtSpeed) {
    RoadPilot pilot(t());
    // Placed beside the centre line all along the road: the wheels rest on it.
    float sum = 0, worst = 0;
    int n = 0;
    for (int i = pilot.first(); i <= pilot.last(); i += 37) {
        auto v = at_section(false, i, -1.9f);
        v->active = true;
        script(*v, 0.0f);
        run(*v, 12);
        const glm::mat4& m = v->step_transform();
        const glm::vec3 up = glm::vec3(m[1]);
        for (const glm::vec2& c : v->contacts()) {
            // Going up wheel_r in body space and back down along the body's up axis gives the
            // contact at local height 0, tilted with the body.
            const glm::vec3 bottom = glm::vec3(m * glm::vec4(c.x, v->wheel_r, c.y, 1.0f)) - up * v->wheel_r;
            const float gap = bottom.y - t().height_at(bottom.x, bottom.z);
            // The signed sum shows wheels floating or sinking overall, while worst catches a
            // single wheel: gaps of +0.05 and -0.05 average 0.
            sum += gap;
            worst = std::max(worst, std::fabs(gap));
            ++n;
        }
    }
    ASSERT_GT(n, 0);
    EXPECT_LT(std::fabs(sum / n), 0.01f);
    EXPECT_LT(worst, 0.12f);

    // Driven at about 65 km/h: the wheels stay on the road, the body seldom flies.
    auto v = at_section(false, pilot.first() + 50);
    v->auto_drive = true;
    v->auto_speed = 65.0f / 3.6f;
    float gaps = 0;
    int samples = 0, flying = 0;
    for (int i = 0; i < 120 * 60; ++i) {
        pilot.drive(*v);
        v->physics_process(STEP);
        flying += v->airborne;
        const glm::mat4& m = v->step_transform();
        for (const glm::vec2& c : v->contacts()) {
            const glm::vec3 bottom =
                glm::vec3(m * glm::vec4(c.x, v->wheel_r, c.y, 1.0f)) - glm::vec3(m[1]) * v->wheel_r;
            // Absolute gaps cannot cancel out, and airborne steps count too.
            gaps += std::fabs(bottom.y - t().height_at(bottom.x, bottom.z));
            ++samples;
        }
    }
    EXPECT_LT(gaps / samples, 0.03f);
    // Three percent of 7200 steps is 216; multiplying before dividing matters, as 3 / 100 alone is
    // 0 in integers.
    EXPECT_LT(flying, 120 * 60 * 3 / 100);
}
