/*
 * Checks what a walkable space built from floors, stairs, walls, posts and seats answers about
 * ground height, permitted steps and seats in reach. Pieces go in as local coordinates under a
 * site matrix, while queries use world coordinates, with y up and rectangles as low x, low z,
 * width, depth. Step tests pair the end point from resolve with the yes or no from blocked.
 * Without a terrain pointer the ground off the floors is 0, which the stairs and drop cases count
 * on.
 */
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "TerrainFixture.h"
#include "engine/core/Rng.h"
#include "game/terrain/WalkSpace.h"

using namespace hv;

namespace {

// The matrix turns a point about the site's own origin first and then moves it, so a yaw never
// shifts the site itself.
glm::mat4 site(glm::vec3 at, float yaw = 0.0f) {
    return glm::rotate(glm::translate(glm::mat4(1.0f), at), yaw, glm::vec3(0, 1, 0));
}

const glm::mat4 ID(1.0f);

} // namespace

TEST(WalkSpace, FloorsStairsAndTheFallback) {
    WalkSpace w;
    EXPECT_EQ(w.height(3, 3), 0.0f); // nothing built, no terrain
    // Stairs rising 1.0 m over 5 m along z in five treads, from a site at y 2.
    w.add_stairs(site({10, 2, 10}), {0, 0, 2, 5}, 0.0f, 1.0f, 5);
    struct Case {
        float z;
        float stepped, smooth;
    };
    // Each tread is 1 m deep and 0.2 m high, and even the first stands one rise above the base.
    // Crossing z 11 by 1 mm either way lifts the stepped height from 2.2 to 2.4, while the smooth
    // slope gains 0.0004. At z 15 the far edge still belongs to the fifth tread, so there is no
    // sixth at 3.2.
    const Case cases[] = {
        {10.001f, 2.2f, 2.0002f}, {10.999f, 2.2f, 2.1998f}, {11.001f, 2.4f, 2.2002f},
        {12.5f, 2.6f, 2.5f},      {14.999f, 3.0f, 2.9998f}, {15.0f, 3.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        EXPECT_NEAR(w.height(11, c.z, std::nullopt, true), c.stepped, 1e-3f);
        EXPECT_NEAR(w.height(11, c.z), c.smooth, 1e-3f);
    }
    // Stairs going down toward high z: the low end is the high-z edge.
    WalkSpace down;
    down.add_stairs(ID, {0, 0, 2, 4}, 1.0f, 0.0f, 4);
    // Treads count up from the low end here too: the lowest is at 0.25, where the smooth slope
    // would give 0.0025.
    EXPECT_NEAR(down.height(1, 3.99f, std::nullopt, true), 0.25f, 1e-4f);
    EXPECT_NEAR(down.height(1, 0.01f, std::nullopt, true), 1.0f, 1e-4f);
}

TEST(WalkSpace, NearHeightSkipsFloorsOutOfReach) {
    hvtest::DataFolder data;
    TerrainData t;
    data.write("heights.bin", hvtest::grid_bytes([](int, int) { return 4.0f; }));
    ASSERT_TRUE(t.load_heights("data/heights.bin"));
    WalkSpace w;
    w.terrain = &t;
    EXPECT_EQ(w.height(100, 100), 4.0f);
    w.add_floor(site({100, 0, 100}), {-2, -2, 4, 4}, 1.0f); // below the terrain: still wins
    w.add_floor(site({100, 0, 100}), {-2, -2, 4, 4}, 1.79f);
    w.add_floor(site({100, 0, 100}), {-2, -2, 4, 4}, 1.81f);
    struct Case {
        std::optional<float> near_y;
        float want;
    };
    // With no near height the highest floor wins. From 1.0 the floor at 1.79 is in reach and the
    // one at 1.81 is not, so the limit lies between 0.79 and 0.81 above. From 0.9 only the floor
    // at 1.0 is left; from 0.1 none is, and the terrain answers although its 4.0 is far higher.
    const Case cases[] = {{std::nullopt, 1.81f}, {1.0f, 1.79f}, {0.9f, 1.0f}, {0.1f, 4.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.near_y ? *c.near_y : -1.0f);
        EXPECT_NEAR(w.height(100, 100, c.near_y), c.want, 1e-5f);
    }
    EXPECT_EQ(w.height(103, 100), 4.0f);
}

TEST(WalkSpace, EdgesOfTurnedFloorsCount) {
    WalkSpace w;
    w.add_floor(site({50, 3, 50}, 0.5f * 3.14159265f), {-1, 0, 2, 3}, 0.0f);
    // A quarter turn maps local (x, z) to world (50 + z, 50 - x).
    struct Case {
        float x, z;
        bool on;
    };
    // The turned floor covers x 50 to 53 and z 49 to 51. The points on it lie on its edges or its
    // corner, give or take float rounding from the turn; the others are 1 cm outside.
    const Case cases[] = {{51, 50, true}, {53, 50, true},      {50, 51, true},      {50, 49, true},
                          {53, 51, true}, {53.01f, 50, false}, {51, 51.01f, false}, {49.99f, 50, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.z);
        EXPECT_EQ(w.on_built(c.x, c.z), c.on);
        if (c.on) {
            EXPECT_FLOAT_EQ(w.height(c.x, c.z), 3.0f);
        }
    }
}

TEST(WalkSpace, WallRectangleGaps) {
    struct Case {
        std::vector<WalkSpace::Gap> gaps;
        std::vector<std::pair<float, float>> low_z_side;
    };
    // Gaps may come unsorted and overlapping: 0 to 2 with -1 to 1 opens -1 to 2. Parts beyond the
    // corners are cut off, and a gap over the full side leaves no zero-length wall behind.
    const Case cases[] = {
        {{}, {{-3, 3}}},
        {{{0, -1, 1}}, {{-3, -1}, {1, 3}}},
        {{{0, 0, 2}, {0, -1, 1}}, {{-3, -1}, {2, 3}}},
        {{{0, -5, -2}, {0, 2.5f, 9}}, {{-2, 2.5f}}},
        {{{0, -3, 3}}, {}},
    };
    for (const Case& c : cases) {
        WalkSpace w;
        w.add_wall_rect(site({0, 0, 0}), {-3, -2, 6, 4}, c.gaps);
        std::vector<std::pair<float, float>> low_z;
        int others = 0;
        for (auto& wall : w.walls) {
            // Wall ends are 2D, so y here is world z. The sides at x -3 and 3 touch z -2 with one
            // end only, which is why both ends are tested.
            if (wall.first.y == -2 && wall.second.y == -2)
                low_z.emplace_back(wall.first.x, wall.second.x);
            else
                ++others;
        }
        EXPECT_EQ(low_z, c.low_z_side);
        EXPECT_EQ(others, 3); // the other three sides stay whole
    }
}

TEST(WalkSpace, StepsSlideAlongWallsAndKeepClear) {
    WalkSpace w;
    w.add_wall(ID, {-100, 0}, {100, 0});
    w.add_post(ID, {5, 3}, 0.5f);
    struct Case {
        const char* what;
        glm::vec3 from, to;
        glm::vec3 want;
        bool blocked;
    };
    // The expected ends follow from a body radius of 0.28: 0.28 from the wall, and 3 - 0.5 - 0.28
    // = 2.22 before the post. The height is taken from the target, and a step that slides or is
    // pushed still counts as blocked.
    const Case cases[] = {
        {"free step", {2, 0, 2}, {2.3f, 0, 2}, {2.3f, 0, 2}, false},
        {"into the wall slides along it", {2, 0, 0.5f}, {2.5f, 0, -0.5f}, {2.5f, 0, 0.5f}, true},
        {"too close is pushed out", {2, 0, 0.5f}, {2, 5, 0.1f}, {2, 5, 0.28f}, true},
        {"into the post is pushed round it", {5, 0, 2.0f}, {5, 0, 2.5f}, {5, 0, 2.22f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        glm::vec3 r = w.resolve(c.from, c.to);
        EXPECT_NEAR(glm::distance(r, c.want), 0.0f, 1e-4f);
        EXPECT_EQ(w.blocked(c.from, c.to), c.blocked);
    }
    // Random steps near the wall and the post never end inside either.
    Rng rng(3);
    glm::vec3 p(4, 0, 1.5f);
    // Each step starts where the last one ended, so a small error would carry on. A step can be
    // 0.4 along each axis, more than the body radius, and so could jump the wall in one go.
    for (int i = 0; i < 2000; ++i) {
        glm::vec3 to = p + glm::vec3(rng.randf_range(-0.4, 0.4), 0, rng.randf_range(-0.4, 0.4));
        p = w.resolve(p, to);
        EXPECT_GE(WalkSpace::_seg_dist({p.x, p.z}, {-100, 0}, {100, 0}), WalkSpace::BODY - 1e-4f);
        EXPECT_GE(glm::length(glm::vec2(p.x - 5, p.z - 3)), 0.5f + WalkSpace::BODY - 1e-4f);
        // The distance to the wall is the same on both sides, so only this check notices a
        // crossing.
        EXPECT_GT(p.z, 0.0f);
    }
}

TEST(WalkSpace, StepsThatWouldCrossAWallAreRefused) {
    WalkSpace w;
    // A corner: sliding along the first wall runs into the second.
    w.add_wall(ID, {0, 0}, {10, 0});
    w.add_wall(ID, {3, -5}, {3, 5});
    glm::vec3 from(2.5f, 0, 0.5f);
    // Sliding would keep z 0.5 and reach x 3.5, through the wall at x 3, so the step ends exactly
    // where it began.
    EXPECT_EQ(w.resolve(from, {3.5f, 0, -0.5f}), from);
    EXPECT_TRUE(w.blocked(from, {3.5f, 0, -0.5f}));
    // A thin gap: the push-out from one wall carries the end across another.
    WalkSpace gap;
    gap.add_wall(ID, {0, 0}, {10, 0});
    gap.add_wall(ID, {0, 0.2f}, {10, 0.2f});
    glm::vec3 inside(5, 0, 0.1f);
    // The walls are 0.2 apart, less than one body radius: clearing the first means z 0.28, already
    // past the second.
    EXPECT_EQ(gap.resolve(inside, {5.05f, 0, 0.1f}), inside);
    EXPECT_TRUE(gap.blocked(inside, {5.05f, 0, 0.1f}));
}

TEST(WalkSpace, DropsOffHighFloorsAreRefused) {
    struct Case {
        float floor_y;
        glm::vec3 to;
        glm::vec3 want;
    };
    // A floor over x in [0, 4], z in [0, 4]; steps start at its edge.
    const Case cases[] = {
        {1.0f, {4.1f, 0, 2}, {4.0f, 0, 2}},       // off the edge: refused
        {0.55f, {4.1f, 0, 2}, {4.1f, 0, 2}},      // a low floor: fine
        {1.0f, {4.1f, 0, 2.1f}, {4.0f, 0, 2.1f}}, // the z part alone stays on the floor
        {1.0f, {3.9f, 0, 2}, {3.9f, 0, 2}},       // along the floor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.floor_y << " to " << c.to.x << "," << c.to.z);
        WalkSpace w;
        w.add_floor(ID, {0, 0, 4, 4}, c.floor_y);
        // Start and target both carry y 0, so the drop has to come from the floor's height and not
        // from the walker's. A drop of 0.55 passes and one of 1.0 does not.
        glm::vec3 r = w.resolve({4.0f, 0, 2}, c.to);
        EXPECT_NEAR(glm::distance(r, c.want), 0.0f, 1e-5f);
    }
}

TEST(WalkSpace, SeatsInReach) {
    WalkSpace w;
    w.add_seat(site({10, 0, 10}, 1.0f), {1.59f, 0, 0}, 0.25f); // A
    w.add_seat(ID, {1.6f, 0, 0}, 0);                           // B
    w.add_seat(ID, {0, 1.5f, 0}, 0, "rock");                   // C
    w.add_seat(ID, {0, -1.5f, 0.5f}, 0, "log");                // D
    w.add_seat(ID, {-1.1f, 0, 0}, 0);                          // E
    // The seat's own 0.25 is added to the site's yaw of 1.0.
    EXPECT_NEAR(w.seats[0].yaw, 1.25f, 1e-6f);
    EXPECT_EQ(w.seats[0].kind, "bench");
    EXPECT_EQ(w.seats[2].kind, "rock");
    struct Case {
        const char* what;
        glm::vec3 p;
        int want; // -1: none
    };
    // The nearest seat is chosen by horizontal distance, with height only as a limit: from (0,
    // 0.01, 0) C wins at 0 m across and 1.49 m up, although E is just 1.1 m away in all.
    const Case cases[] = {
        {"1.59 m away", {10, 0, 10}, 0},     {"equal distances: first registered", {0.25f, 0, 0}, 1},
        {"1.49 m below", {0, 0.01f, 0}, 2},  {"1.5 m above or below is out", {0, 0, 0}, 4},
        {"1.49 m above", {0, -0.01f, 0}, 3}, {"1.6 m away is out", {3.2f, 0, 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WalkSpace::Seat* s = w.seat_near(c.p);
        if (c.want < 0)
            EXPECT_EQ(s, nullptr);
        else
            EXPECT_EQ(s, &w.seats[c.want]);
    }
    // B and E are both 1.35 m away, and a seat exactly at the given reach is out.
    EXPECT_EQ(w.seat_near({0.25f, 0, 0}, 1.35f), nullptr);
}

TEST(WalkSpace, SegmentHelpers) {
    struct Case {
        glm::vec2 a, b, c, d;
        bool cross;
    };
    // An end that just touches the other segment counts as crossing, but segments on one line do
    // not, even where they overlap.
    const Case cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true},           {{0, 0}, {1, 0}, {1, -1}, {1, 1}, true},
        {{0, 0}, {1, 0}, {1.01f, -1}, {1.01f, 1}, false}, {{0, 0}, {4, 0}, {1, 0}, {3, 0}, false},
        {{0, 0}, {1, 1}, {2, 2}, {3, 3}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WalkSpace::_cross(c.a, c.b, c.c, c.d), c.cross);
    EXPECT_FLOAT_EQ(WalkSpace::_seg_dist({5, 3}, {0, 0}, {10, 0}), 3.0f);
    // Past the end of the segment the distance runs to the end point, 5 by the 3-4-5 triangle, not
    // the 4 to the endless line.
    EXPECT_FLOAT_EQ(WalkSpace::_seg_dist({-3, 4}, {0, 0}, {10, 0}), 5.0f);
    // A segment of no length gives back its single point, where a plain projection would divide
    // zero by zero.
    EXPECT_EQ(WalkSpace::_closest({3, 3}, {1, 1}, {1, 1}), glm::vec2(1, 1));
}
