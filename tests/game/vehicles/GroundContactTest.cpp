// Lake edge, banks, obstacle circles, trees, the ground fit, jumps and landings.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DrivingFixture.h"

using namespace hv;
using namespace hvtest;

namespace {

constexpr float BASE = 100.0f;
constexpr float WALL_X = 185 * TerrainData::CELL_X;  // a grid column, so the wall is exact
constexpr float SHORE_X = 200 * TerrainData::CELL_X; // where the lake bank starts to fall
constexpr float CREST_X = 220 * TerrainData::CELL_X;
constexpr float WATER = 1952.0f;

// Bands along z, each with its own feature along +x.
float contact_world_h(float x, float z) {
    // Rises 2 m per metre past WALL_X, about 63 degrees; the max keeps the ground west of the foot
    // level at BASE.
    if (z > 4000 && z < 6000) return BASE + 2.0f * std::max(0.0f, x - WALL_X);           // a rock wall
    // The bank starts 3 m above the water and falls 0.1 m per metre, so the water line is 30 m
    // past SHORE_X. At 39 m the lake is 0.9 m deep, at 60 m it is 3 m deep. The lake test's start
    // point and limits depend on these numbers.
    if (z > 8000 && z < 10000) return WATER + 3.0f - 0.1f * std::max(0.0f, x - SHORE_X); // into the lake
    if (z > 12000 && z < 14000) { // a crest: up at 0.3 for one cell, down at 0.3 after
        // Distance from the crest line on either side: the peak stands 0.3 * CELL_X above BASE,
        // and the ground is flat again one cell before and after it.
        const float d = std::fabs(x - CREST_X);
        return BASE + std::max(0.0f, 0.3f * (TerrainData::CELL_X - d));
    }
    // Heading east, +z is on the right, so the ground is higher on the car's right-hand side.
    if (z > 16000 && z < 18000) return BASE + 0.2f * (z - 16000); // a side slope for an eastbound car
    if (z > 20000 && z < 22000) return BASE + 0.15f * x;          // a climb for an eastbound car
    return BASE;
}

// One Ground is built for the whole suite and shared read-only by the tests; vehicles are made
// fresh, so no test inherits another's speed or position. A test that needs new terrain should get
// its own z band, clear of the existing ones and of the road at z = 1000.
class Contact : public testing::Test {
protected:
    static void SetUpTestSuite() { _g = new Ground(contact_world_h, {straight(1000, 1000, 100, BASE)}); }
    static void TearDownTestSuite() {
        delete _g;
        _g = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(_g->ok); }
    const TerrainData& t() const { return _g->t; }
    // The 0 for y is no real height: the vehicle ends up on the terrain at x, z, which
    // GroundFitOnPlanes checks.
    std::unique_ptr<Vehicle> at(bool bike, float x, float z, float yaw = EAST) {
        auto v = make_vehicle(t(), bike);
        v->place_at({x, 0, z}, yaw);
        return v;
    }
    static inline Ground* _g = nullptr;
};

// Records a vehicle's crash signals in the order they come. The slot keeps pointers to this object
// and to the vehicle, so neither may move or go away while the vehicle can still be stepped.
struct Crashes {
    std::vector<std::pair<float, std::string>> list;
    void listen(Vehicle& v) {
        v.crashed.connect([this, &v](float impact, std::string what, Vehicle* who) {
            EXPECT_EQ(who, &v);
            list.emplace_back(impact, what);
        });
    }
};

// Lowest wheel bottom below the ground (positive when sunk).
float wheel_sink(const Vehicle& v, const TerrainData& t) {
    const glm::mat4& m = v.step_transform();
    const glm::vec3 up = glm::vec3(m[1]);
    // Starts far below any real value so the first wheel replaces it. With every wheel in the air
    // the result is negative: minus the gap under the wheel nearest the ground.
    float worst = -1e9f;
    for (const glm::vec2& c : v.contacts()) {
        // A contact holds the wheel's local x and z. Going up to the hub and back down along the
        // body's own up axis, not the world's, keeps the point right when the vehicle is pitched
        // or rolled.
        const glm::vec3 centre = glm::vec3(m * glm::vec4(c.x, v.wheel_r, c.y, 1.0f));
        const glm::vec3 bottom = centre - up * v.wheel_r;
        worst = std::max(worst, t.height_at(bottom.x, bottom.z) - bottom.y);
    }
    return worst;
}

} // namespace

TEST_F(Contact, SteepBankStopsTheCarAndHardHitsCrash) {
    struct Case {
        const char* what;
        float start_x, throttle, cruise;
        bool crash;
    };
    const Case cases[] = {
        {"full throttle from 15 m", WALL_X - 15.0f, 1.0f, 0.0f, true},
        {"creeping at 2 m/s", WALL_X - 6.0f, 0.0f, 2.0f, false},
    };
    for (const Case& c : cases) {
        auto v = at(false, c.start_x, 5000);
        Crashes crashes;
        crashes.listen(*v);
        script(*v, c.throttle);
        // A cruise of 0 means the case drives on the scripted throttle; otherwise auto drive alone
        // holds the creeping pace.
        v->auto_drive = c.cruise > 0;
        v->auto_speed = c.cruise;
        float nose_in = -1e9f, far = 0;
        for (int i = 0; i < 6 * 60; ++i) {
            v->physics_process(STEP);
            const glm::mat4& m = v->step_transform();
            // Local -z is forward, so this point is 1.9 m ahead of the origin and 0.55 m up.
            // Checking the origin alone would miss a front end buried in the bank.
            const glm::vec3 nose = glm::vec3(m * glm::vec4(0.0f, 0.55f, -1.9f, 1.0f));
            nose_in = std::max(nose_in, t().height_at(nose.x, nose.z) - nose.y);
            far = std::max(far, v->sim_position().x);
        }
        EXPECT_LT(nose_in, 0.25f) << c.what << ": the nose stays out of the rock";
        EXPECT_LT(far, WALL_X) << c.what;
        // The creeping case starts exactly 6 m out, so this also proves that it moved forward at
        // all.
        EXPECT_GT(far, WALL_X - 6.0f) << c.what << ": it got to the foot of the bank";
        EXPECT_LT(std::fabs(v->speed), 3.0f) << c.what;
        EXPECT_EQ(!crashes.list.empty(), c.crash) << c.what;
        for (auto& cr : crashes.list) {
            EXPECT_EQ(cr.second, "rock");
            EXPECT_GT(cr.first, 2.5f);
        }
    }
}

TEST_F(Contact, LakeEdgeHoldsTheCarWithoutACrash) {
    // That is 18 m past SHORE_X, where the ground is still 1.2 m above the water.
    auto v = at(false, SHORE_X + 30.0f - 12.0f, 9000); // 12 m inland of the water line
    v->lake_center = {SHORE_X + 600.0f, 9000.0f};
    v->water_y = WATER;
    Crashes crashes;
    crashes.listen(*v);
    script(*v, 0.6f);
    float lowest = 1e9f, deepest_wade = 0;
    for (int i = 0; i < 15 * 60; ++i) {
        v->physics_process(STEP);
        const glm::vec3 p = v->sim_position();
        lowest = std::min(lowest, t().ground_at(p.x, p.z));
        deepest_wade = std::max(deepest_wade, v->in_water);
    }
    // Ground 0.9 m under the water lies 39 m past SHORE_X, so the car may pass the water line by
    // less than 9 m.
    EXPECT_GT(lowest, WATER - 0.9f);
    EXPECT_LT(lowest, WATER + 3.0f);
    EXPECT_GT(deepest_wade, 0.05f) << "it waded in before the edge";
    EXPECT_LT(std::fabs(v->speed), 0.5f);
    EXPECT_TRUE(crashes.list.empty());

    // Without a known lake the same water does not stop it.
    auto free = at(false, SHORE_X + 18.0f, 9000);
    script(*free, 0.6f);
    run(*free, 15 * 60);
    // Here the ground is 3 m under the water, far beyond where the first car had to stop; the lake
    // position is what turns the edge on.
    EXPECT_GT(free->sim_position().x, SHORE_X + 60.0f);
}

TEST_F(Contact, TreesAndCirclesPushOutAndCrash) {
    struct Case {
        const char* what;
        bool tree;
        float r;
        const char* kind;
    };
    const Case cases[] = {
        {"tree", true, 0.3f, "tree"},
        {"rock circle", false, 2.0f, "rock"},
        {"house circle", false, 6.0f, "building"},
    };
    for (const Case& c : cases) {
        // Adding the radius puts the near surface at x = 2009 in all cases, so the run-up is the
        // same whatever the size. The centre lies straight ahead, which makes the hit head on.
        const glm::vec2 centre(2009.0f + c.r, 2000.0f);
        // The first circle is far out of reach and only keeps the list from being empty once the
        // tree case drops the second one.
        Vehicle::Obstacles circles = {{10000000, 10000000, 0.1f}, {centre.x, centre.y, c.r}};
        Vehicle::TreeGrid grid;
        // Grid cells are 20 m wide and keyed by the floored quotient: a trunk at x = 2009.3, z =
        // 2000 goes into cell 100, 100.
        if (c.tree) grid.add(int(std::floor(centre.x / 20)), int(std::floor(centre.y / 20)), {centre.x, centre.y, c.r});
        auto v = at(false, 2000.0f, 2000.0f);
        v->obstacles = &circles;
        if (c.tree) {
            // The trunk must be met through the grid alone, or the circle in the same place could
            // report the crash instead. The vehicle holds a pointer to the list, so it sees the
            // removal.
            circles.pop_back();
            v->tree_grid = &grid;
        }
        Crashes crashes;
        crashes.listen(*v);
        v->speed = 14.0f;
        script(*v, 1.0f);
        // Closest the car's origin may come to the centre: the radius plus 1.0 m for a trunk or
        // 0.9 m for a circle, so 2.9 m for the 2 m rock.
        const float least = c.r + (c.tree ? 1.0f : 0.9f);
        float closest = 1e9f;
        for (int i = 0; i < 2 * 60; ++i) {
            v->physics_process(STEP);
            closest = std::min(closest, glm::length(glm::vec2(v->sim_position().x, v->sim_position().z) - centre));
        }
        EXPECT_GT(closest, least - 1e-3f) << c.what;
        ASSERT_FALSE(crashes.list.empty()) << c.what;
        EXPECT_EQ(crashes.list[0].second, c.kind) << c.what;
        EXPECT_GT(crashes.list[0].first, 13.0f) << c.what << ": head on, the whole speed";
        EXPECT_LT(v->speed, 6.0f) << c.what;
    }
}

TEST_F(Contact, GrazingACircleCostsSomeSpeedAndCrashesOnlyWhenHard) {
    struct Case {
        float speed;
        bool crash;
    };
    // The line meets the ring 0.755 m short of the centre, sqrt(2.9^2 - 2.8^2), so about 0.26 of
    // the speed points into the rock. Before drag that is 2.6 m/s at 10 and 10.4 m/s at 40, which
    // is why only the fast pass crashes.
    for (const Case c : {Case{10.0f, false}, Case{40.0f, true}}) {
        // The car's path passes 2.8 m from the centre of a 2 m rock: it brushes the 2.9 m contact ring.
        Vehicle::Obstacles circles = {{2030.0f, 3002.8f, 2.0f}};
        auto v = at(false, 2020.0f, 3000.0f);
        v->obstacles = &circles;
        Crashes crashes;
        crashes.listen(*v);
        v->speed = c.speed; // coasting, so only drag and the circle change the speed
        script(*v, 0.0f);
        // Both are speed ratios over a single touching step. best stays 0 if no step touched, so
        // the check on it below also proves contact.
        float worst = 1.0f, best = 0.0f;
        for (int i = 0; i < 240; ++i) {
            const float before = v->speed;
            const glm::vec3 p0 = v->sim_position();
            v->physics_process(STEP);
            const float moved = glm::length(v->sim_position() - p0);
            // A step that touched the ring moves the car off its straight line.
            if (std::fabs(v->sim_position().z - p0.z) > 1e-4f && moved > 0.0f) {
                worst = std::min(worst, v->speed / before);
                best = std::max(best, v->speed / before);
            }
        }
        EXPECT_GT(best, 0.0f) << c.speed << ": it touched";
        EXPECT_GE(worst, 0.59f) << c.speed;
        EXPECT_LE(best, 0.975f) << c.speed;
        EXPECT_EQ(!crashes.list.empty(), c.crash) << c.speed;
        const glm::vec3 end = v->sim_position();
        EXPECT_GT(glm::length(glm::vec2(end.x - 2030.0f, end.z - 3002.8f)), 2.9f - 1e-3f) << c.speed;
    }
}

TEST_F(Contact, CrashesComeAtMostTwiceASecond) {
    Vehicle::Obstacles circles = {{2020.0f, 4000.0f, 1.0f}};
    auto v = at(false, 2000.0f, 4000.0f);
    v->obstacles = &circles;
    Crashes crashes;
    crashes.listen(*v);
    script(*v, 0.0f);
    // The car starts 4 m from the centre and meets the 1.9 m ring after 2.1 m, about 11 steps at
    // 12 m/s, well inside the first 20. The extra steps run after the hit, not before it.
    auto hit_again = [&](int steps_between) {
        v->place_at({2016.0f, 0, 4000.0f}, EAST);
        v->speed = 12.0f;
        run(*v, 20);
        run(*v, steps_between);
    };
    hit_again(0);
    ASSERT_EQ(crashes.list.size(), 1u);
    hit_again(0); // 20 steps later: inside the cool-down
    EXPECT_EQ(crashes.list.size(), 1u);
    // This hit comes 40 steps, 0.67 s, after the one that counted, so the half second is over. The
    // ignored hit in between must not have started the wait again.
    hit_again(40);
    EXPECT_EQ(crashes.list.size(), 2u);
}

TEST_F(Contact, CrestJumpAndLanding) {
    struct Case {
        const char* what;
        float speed;
        bool turbo, flies;
    };
    const Case cases[] = {{"flat out with turbo", 30.0f, true, true}, {"at 5 m/s", 5.0f, false, false}};
    for (const Case& c : cases) {
        auto v = at(false, CREST_X - 120.0f, 13000);
        float impact = -1, flown = 0;
        int landings = 0;
        v->landed.connect([&](float imp, float secs, Vehicle* who) {
            EXPECT_EQ(who, v.get());
            impact = imp;
            flown = secs;
            ++landings;
        });
        v->speed = c.speed;
        v->auto_drive = !c.turbo;
        v->auto_speed = c.speed;
        script(*v, c.turbo ? 1.0f : 0.0f, 0.0f, c.turbo);
        float rise = 0, sink = -1e9f;
        bool ever = false;
        // The slow case needs 30 s for the 150 m to the final position check; 40 s at 5 m/s gives
        // 200 m.
        for (int i = 0; i < (c.turbo ? 8 : 40) * 60; ++i) {
            v->physics_process(STEP);
            const glm::vec3 p = v->sim_position();
            rise = std::max(rise, p.y - t().height_at(p.x, p.z));
            // Taken on every step, so it covers the kink at the top and the touchdown as well as
            // plain driving.
            sink = std::max(sink, wheel_sink(*v, t()));
            ever = ever || v->airborne;
        }
        EXPECT_EQ(ever, c.flies) << c.what;
        EXPECT_LT(sink, 0.3f) << c.what << ": wheels never sink in";
        EXPECT_GT(v->sim_position().x, CREST_X + 30.0f) << c.what;
        if (c.flies) {
            EXPECT_EQ(landings, 1) << c.what;
            EXPECT_GT(flown, 0.25f) << c.what;
            EXPECT_GT(rise, 0.3f) << c.what;
            EXPECT_GT(impact, 0.5f) << c.what;
            EXPECT_FALSE(v->airborne);
        } else {
            EXPECT_EQ(landings, 0) << c.what;
        }
    }
}

TEST_F(Contact, GroundFitOnPlanes) {
    // On a plane every contact agrees: the origin sits on the ground and the car
    // takes the plane's tilt. A bike (wheels in one line) takes half the side slope.
    struct Case {
        const char* what;
        bool bike;
        float z, yaw;
        glm::vec3 gradient; // dh/dx, 0, dh/dz
        float side_share;
    };
    const Case cases[] = {
        {"car across a slope", false, 17000, EAST, {0, 0, 0.2f}, 1.0f},
        {"bike across a slope", true, 17000, EAST, {0, 0, 0.2f}, 0.5f},
        {"car up a slope", false, 21000, EAST, {0.15f, 0, 0}, 1.0f},
        {"bike up a slope", true, 21000, EAST, {0.15f, 0, 0}, 1.0f},
    };
    for (const Case& c : cases) {
        // No step is run here: placing the vehicle must by itself give the fitted pose.
        auto v = at(c.bike, 3000.0f, c.z, c.yaw);
        const glm::vec3 p = v->position();
        EXPECT_NEAR(p.y, t().height_at(p.x, p.z), 0.01f) << c.what;
        EXPECT_FALSE(v->airborne);
        EXPECT_EQ(v->speed, 0.0f);
        const glm::vec3 f = v->forward_vec();
        // The heading turned a quarter to the right in the ground plane; facing +x it gives +z.
        const glm::vec3 r(-f.z, 0, f.x);
        const float along = glm::dot(c.gradient, f), side = glm::dot(c.gradient, r) * c.side_share;
        // The plane's normal built from its two slopes. Across the 0.2 slope the car's is (0, 1,
        // -0.2) before scaling and the bike's (0, 1, -0.1). They differ by over 5 degrees, while
        // the check below allows about 0.8.
        const glm::vec3 want = glm::normalize(glm::vec3(0, 1, 0) - r * side - f * along);
        EXPECT_GT(glm::dot(glm::vec3(v->step_transform()[1]), want), 0.9999f) << c.what;
        // Forward stays the heading, tipped only up or down.
        const glm::vec3 ax = -glm::vec3(v->step_transform()[2]);
        EXPECT_NEAR(glm::dot(glm::normalize(glm::vec3(ax.x, 0, ax.z)), f), 1.0f, 1e-4f) << c.what;
    }
}

TEST_F(Contact, LeaningInBends) {
    struct Case {
        const char* what;
        bool bike;
    };
    for (const Case c : {Case{"bike", true}, Case{"car", false}}) {
        auto v = at(c.bike, 2000.0f, 7000.0f);
        v->speed = 16.0f;
        v->auto_drive = true;
        v->auto_speed = 16.0f;
        script(*v, 0.0f, 0.55f);
        // The ground is level at z = 7000, so after these 0.2 s a sideways tilt can only come from
        // the lean.
        run(*v, 12);
        const glm::vec3 up = glm::vec3(v->step_transform()[1]);
        const glm::vec3 f = v->forward_vec();
        // Sideways part of the up axis: positive when the top tips to the right, which is the
        // inside of this bend.
        const float toward_right = glm::dot(up, glm::vec3(-f.z, 0, f.x));
        if (c.bike) {
            EXPECT_GT(toward_right, 0.05f) << "the bike leans into a right-hand bend";
        } else {
            EXPECT_LT(toward_right, 0.0f) << "the car leans out of it";
            // The car's roll is capped at 0.06 rad, with a little slack for rounding.
            EXPECT_GT(toward_right, -std::sin(0.0601f));
        }
    }
}

TEST_F(Contact, ThrownBikeFallsOverWhileParkedAndIsStoodUp) {
    auto v = at(true, 2000.0f, 7000.0f);
    v->active = false;
    v->fall_to = 1.3f;
    // Falling 1.3 rad at 5 rad/s takes 0.26 s, so half a second is enough to reach the target and
    // must not overshoot it.
    run(*v, 30);
    EXPECT_FLOAT_EQ(v->fall_roll, 1.3f) << "falls at 5 rad/s";
    const glm::vec3 f = v->forward_vec();
    EXPECT_NEAR(glm::dot(glm::vec3(v->transform()[1]), glm::vec3(-f.z, 0, f.x)), std::sin(1.3f), 1e-3f);
    v->fall_to = 0.0f;
    run(*v, 30);
    // Half a second at 1.6 rad/s takes off 0.8 rad, so the bike is caught halfway up, with 0.5 rad
    // left.
    EXPECT_NEAR(v->fall_roll, 1.3f - 0.8f, 1e-3f) << "stood up at 1.6 rad/s";
    EXPECT_FALSE(v->sim_valid());
    EXPECT_NEAR(v->position().x, 2000.0f, 1e-3f);
}
