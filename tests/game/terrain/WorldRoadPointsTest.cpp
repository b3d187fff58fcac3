/*
 * Checks how a World turns its road polylines into distances and back, and how it fills them from
 * the data folder. Most tests set the point lists by hand, let _cumdist build the running lengths,
 * and then query road_point_at (distance to place and direction) or _road_dist_of (place to
 * distance). Main road and Mall Road share one distance scale, with Mall Road starting at
 * road_total. The last test goes through _load_data instead, with good, absent and damaged files.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "TerrainFixture.h"
#include "game/world/World.h"

using namespace hv;
using namespace hvtest;

namespace {

void expect_near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_LT(glm::distance(a, b), eps) << "(" << a.x << "," << a.y << "," << a.z << ") vs (" << b.x << "," << b.y
                                        << "," << b.z << ")";
}

// Main road: 10 m east, then 10 m south; Mall Road: 150 m north-south far away.
void lay_roads(World& w, bool with_mall) {
    // Lengths are horizontal, so the two pieces give road_cumdist {0, 10, 20} and road_total 20.
    // Points, running lengths and total must be set together, because the queries rely on all
    // three.
    w.road_points = {{0, 0, 0}, {10, 1, 0}, {10, 3, 10}};
    w.road_cumdist = World::_cumdist(w.road_points);
    w.road_total = w.road_cumdist.back();
    if (with_mall) {
        // mall_cumdist becomes {0, 50, 150}. road_total stays at 20, as it covers the main road
        // alone.
        w.mall_points = {{500, 9, 500}, {500, 9, 550}, {500, 10, 650}};
        w.mall_cumdist = World::_cumdist(w.mall_points);
    }
}

} // namespace

TEST(WorldRoadPoints, CumulativeDistanceIgnoresHeight) {
    // The first step is 3 east and 4 south, so 5 despite the climb of 100. The second adds 6
    // south, giving 11.
    auto d = World::_cumdist({{0, 0, 0}, {3, 100, 4}, {3, 0, 10}});
    ASSERT_EQ(d.size(), 3u);
    EXPECT_FLOAT_EQ(d[0], 0);
    EXPECT_FLOAT_EQ(d[1], 5);
    EXPECT_FLOAT_EQ(d[2], 11);
    EXPECT_TRUE(World::_cumdist({}).empty());
    // An empty list also gives index 0, so the result alone does not prove that a point exists.
    EXPECT_EQ(World::_nearest_idx({}, {1, 2, 3}), 0);
    // Equally near: the first in the list wins; height does not count.
    EXPECT_EQ(World::_nearest_idx({{5, 0, 0}, {-5, 0, 0}, {0, 50, 0}}, {0, 0, 0}), 2);
    EXPECT_EQ(World::_nearest_idx({{5, 0, 0}, {-5, 0, 0}}, {0, 0, 0}), 0);
}

TEST(WorldRoadPoints, PointAtRoadDistance) {
    World w;
    lay_roads(w, false);
    struct Case {
        float d;
        glm::vec3 pos, dir;
    };
    // Distances below 0 or past 20 are clamped to the ends. At 10, on the corner, the direction is
    // already that of the next piece. That piece climbs 2 m over 10 m, yet its direction is
    // expected flat, while the position takes the interpolated height: 2 at distance 15.
    const Case cases[] = {
        {0, {0, 0, 0}, {1, 0, 0}},      {-40, {0, 0, 0}, {1, 0, 0}}, {5, {5, 0.5f, 0}, {1, 0, 0}},
        {10, {10, 1, 0}, {0, 0, 1}},    {15, {10, 2, 5}, {0, 0, 1}}, {20, {10, 3, 10}, {0, 0, 1}},
        {1e6f, {10, 3, 10}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        auto p = w.road_point_at(c.d);
        ASSERT_TRUE(p.has_value());
        expect_near(p->pos, c.pos);
        expect_near(p->dir, c.dir);
    }
    // NaN compares false with any limit, so clamping cannot bring it into range and no point is
    // returned.
    EXPECT_FALSE(w.road_point_at(NAN).has_value());
    World empty;
    EXPECT_FALSE(empty.road_point_at(0).has_value());
    EXPECT_EQ(empty._road_dist_of({3, 0, 3}), 0.0f);
    World one;
    // A single point forms no piece of road, so there is no direction to report.
    one.road_points = {{1, 1, 1}};
    one.road_cumdist = {0};
    EXPECT_FALSE(one.road_point_at(0).has_value());
}

TEST(WorldRoadPoints, MallRoadContinuesTheMainRoad) {
    World w;
    lay_roads(w, true);
    // 100 m into Mall Road lies between its lengths 50 and 150, so halfway along the second piece:
    // z is 600 and height 9.5.
    auto p = w.road_point_at(w.road_total + 100);
    ASSERT_TRUE(p.has_value());
    expect_near(p->pos, {500, 9.5f, 600});
    expect_near(p->dir, {0, 0, 1});
    // Past Mall Road's end: its last point.
    expect_near(w.road_point_at(w.road_total + 5000)->pos, {500, 10, 650});
    // At exactly road_total the main road still answers.
    expect_near(w.road_point_at(w.road_total)->pos, {10, 3, 10});

    struct Case {
        glm::vec3 at;
        float want;
    };
    // The answer is the running length at the nearest listed point, not a projection onto the
    // road. (10.4, 0, 9) therefore gives 20, not 19.
    const Case cases[] = {
        {{501, 0, 549}, 20 + 50}, // nearest to Mall Road's second point
        {{0, 0, -1}, 0},          // main road start
        {{10.4f, 0, 9}, 20},      // nearest main point is the last
        {{255, 0, 255}, 20},      // equally far from (10, 0, 10) and (500, 0, 500): main road
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_FLOAT_EQ(w._road_dist_of(c.at), c.want);
    }
}

TEST(WorldRoadPoints, ShortMallRoadIsIgnored) {
    World w;
    lay_roads(w, false);
    // Two points are too few for Mall Road to count. Even a place exactly on one of them gets the
    // main road's end, 20.
    w.mall_points = {{500, 9, 500}, {500, 9, 550}};
    w.mall_cumdist = World::_cumdist(w.mall_points);
    EXPECT_FLOAT_EQ(w._road_dist_of({500, 0, 550}), 20);
    expect_near(w.road_point_at(w.road_total + 30)->pos, {10, 3, 10});
}

TEST(WorldRoadPoints, CoincidentPointsGiveNoDirection) {
    World w;
    // The last two points differ in height alone, so the lengths are {0, 10, 10}. Distance 10, and
    // 50 after clamping, fall on a piece without horizontal length; 9.99 is still on the first.
    w.road_points = {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}};
    w.road_cumdist = World::_cumdist(w.road_points);
    w.road_total = w.road_cumdist.back();
    EXPECT_FALSE(w.road_point_at(10).has_value());
    EXPECT_FALSE(w.road_point_at(50).has_value());
    ASSERT_TRUE(w.road_point_at(9.99f).has_value());
}

TEST(WorldRoadPoints, LoadsTheDataFolder) {
    struct Case {
        const char* what;
        const char* road;       // null: no file
        const char* world_info; // null: no file
        size_t main, mall;
        glm::vec2 lake;
        float water;
        const char* log;
    };
    // Fields that cannot be read keep their defaults: lake centre (0, 0) and water 1943. In the
    // last row two of five points survive, 3 east and 4 south apart, hence the total of 5.
    const Case cases[] = {
        {"all there",
         R"({"main": [[0,5,0],[3,6,4],[3,7,10]], "mall": [[50,0,50],[60,0,50],[70,0,50]]})",
         R"({"lake": {"center_x": 12.5, "center_z": -3, "water_y": 1900}, "tallital": {"x": 1, "z": 2}})",
         3,
         3,
         {12.5f, -3},
         1900,
         nullptr},
        {"no files", nullptr, nullptr, 0, 0, {0, 0}, 1943, "world: road.json missing — road will be absent"},
        {"damaged", "[[1,2,3]", "not json", 0, 0, {0, 0}, 1943, "world: data/road.json is not a JSON object"},
        {"bad points dropped",
         R"({"main": [[0,0,0],[1,2],"x",[3,0,4],[null,0,0]]})",
         R"({"lake": 5})",
         2,
         0,
         {0, 0},
         1943,
         "bad points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataFolder data;
        LogCapture log;
        if (c.road) data.write("road.json", c.road);
        if (c.world_info) data.write("world_info.json", c.world_info);
        World w;
        w._load_data();
        // No row writes a height file or a road bake, so both messages are expected each time, and
        // the height grid must still have its full size.
        EXPECT_TRUE(log.contains("world: heights.bin failed to load"));
        EXPECT_TRUE(log.contains("TerrainData: no road surface bake"));
        if (c.log) {
            EXPECT_TRUE(log.contains(c.log));
        }
        EXPECT_EQ(w.road_points.size(), c.main);
        EXPECT_EQ(w.mall_points.size(), c.mall);
        EXPECT_EQ(w.road_cumdist.size(), c.main);
        EXPECT_EQ(w.mall_cumdist.size(), c.mall);
        EXPECT_EQ(w.lake_center, c.lake);
        EXPECT_FLOAT_EQ(w.lake_water_y, c.water);
        EXPECT_TRUE(w.world_info.is_object());
        EXPECT_EQ(w.terrain.heights.size(), 901u * 901u);
        EXPECT_FLOAT_EQ(w.road_total, c.main == 3 ? 11.0f : c.main == 2 ? 5.0f : 0.0f);
    }
}
