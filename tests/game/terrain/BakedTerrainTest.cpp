// Checks on the baked world data; they run only where the bake has been made.
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/core/Files.h"
#include "engine/core/Vfs.h"
#include "game/world/World.h"

using namespace hv;

namespace {

// A fixed run of numbers in [0, 1), the same on every machine.
struct Unit {
    uint32_t seed;
    float operator()() {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    }
};

// The point `side` metres left of a section's centre and `along` metres ahead of it.
glm::vec2 beside(const float* s, float side, float along = 0.0f) {
    return {s[TerrainData::CX] + s[TerrainData::TX] * along - s[TerrainData::TZ] * side,
            s[TerrainData::CZ] + s[TerrainData::TZ] * along + s[TerrainData::TX] * side};
}

class BakedTerrain : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* dir = std::getenv("HILLVANE_DATA_DIR");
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
        if (!_world) GTEST_SKIP() << "no baked data (HILLVANE_DATA_DIR/heights.bin)";
        if (!_world->terrain.has_road_bake() || _world->road_points.size() < 2) GTEST_SKIP() << "no road bake";
    }
    static inline World* _world = nullptr;
    static inline std::string _dir;
};

} // namespace

TEST_F(BakedTerrain, MainRoadPointsLieOnTheRoadBed) {
    const TerrainData& t = _world->terrain;
    float worst = 0;
    for (const glm::vec3& p : _world->road_points)
        worst = std::max(worst, std::fabs(t.height_at(p.x, p.z) - p.y));
    EXPECT_LT(worst, 0.2f);
}

TEST_F(BakedTerrain, SectionCentresAreOnTheRoadAndTheSidesAreNot) {
    const TerrainData& t = _world->terrain;
    const int n = t.section_count();
    int off_checked = 0;
    for (int i = 0; i < n; ++i) {
        const float* s = t.section(i);
        ASSERT_TRUE(t.on_road(s[TerrainData::CX], s[TerrainData::CZ])) << "section " << i;
        for (float side : {-20.0f, 20.0f}) {
            const float x = s[TerrainData::CX] - s[TerrainData::TZ] * side;
            const float z = s[TerrainData::CZ] + s[TerrainData::TX] * side;
            // Where another stretch of road passes close by (hairpins, the two
            // roads meeting), the side point may rightly be on that road.
            auto near = t.nearest_road(x, z);
            if (near && near->dist < t.road_cut + t.road_step) continue;
            EXPECT_FALSE(t.on_road(x, z)) << "section " << i << " side " << side;
            ++off_checked;
        }
    }
    EXPECT_GT(off_checked, n);
}

TEST_F(BakedTerrain, RoadDistanceRoundTripsToTheNearestPoint) {
    const auto& pts = _world->road_points;
    for (size_t i = 0; i < pts.size(); ++i) {
        const int nearest = World::_nearest_idx(pts, pts[i]);
        auto back = _world->road_point_at(_world->_road_dist_of(pts[i]));
        if (!back) {
            // Only a point that coincides with its successor has no direction.
            ASSERT_LT(i + 1, pts.size());
            EXPECT_LT(glm::distance(pts[i], pts[i + 1]), 0.01f);
            continue;
        }
        EXPECT_LT(glm::distance(back->pos, pts[nearest]), 0.05f) << "point " << i;
    }
}

TEST_F(BakedTerrain, RoadWithinAgreesWithTheNearestSection) {
    // On the road, beside it, far off it and across cells' edges, for reaches
    // the cells answer and one the whole search does.
    const TerrainData& t = _world->terrain;
    const int n = t.section_count();
    Unit next{777u};
    int near = 0, far = 0;
    for (int k = 0; k < 6000; ++k) {
        const glm::vec2 p = beside(t.section((k * 37) % n), (next() - 0.5f) * 90.0f);
        float x = p.x, z = p.y;
        if (k % 5 == 0) x = std::round(x / TerrainData::ROAD_CELL) * TerrainData::ROAD_CELL;
        const auto nr = t.nearest_road(x, z);
        ASSERT_TRUE(nr);
        for (float r : {0.5f, 9.0f, t.road_cut + 9.0f, 36.0f, 60.0f}) {
            const bool want = nr->dist < r;
            ASSERT_EQ(t.road_within(x, z, r), want) << "at " << x << ", " << z << " reach " << r;
            (want ? near : far) += 1;
        }
    }
    EXPECT_GT(near, 5000);
    EXPECT_GT(far, 5000);
    EXPECT_FALSE(t.road_within(std::nanf(""), 0.0f, 10.0f));
}

TEST_F(BakedTerrain, IndexedHeightMatchesThePlainSearch) {
    // Many points along and beside both roads, and across the cells' edges:
    // the indexed query gives exactly what the plain search does.
    const TerrainData& t = _world->terrain;
    const int n = t.section_count();
    Unit next{12345u};
    int on_bed = 0;
    for (int k = 0; k < 400000; ++k) {
        const float side = (next() - 0.5f) * 40.0f, along = (next() - 0.5f) * 8.0f;
        const glm::vec2 p = beside(t.section(k % n), side, along);
        float x = p.x, z = p.y;
        if (k % 7 == 0) x = std::round(x / TerrainData::ROAD_CELL) * TerrainData::ROAD_CELL;
        if (k % 11 == 0) z = std::nextafter(std::round(z / TerrainData::ROAD_CELL) * TerrainData::ROAD_CELL, 0.0f);
        const float a = t.height_at(x, z), b = t.height_at_unindexed(x, z);
        ASSERT_EQ(a, b) << "at " << x << ", " << z;
        on_bed += t.on_road(x, z) ? 1 : 0;
    }
    EXPECT_GT(on_bed, 50000) << "the points reach the road bed";
}
