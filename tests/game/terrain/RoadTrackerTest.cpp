// The remembered nearest section: walked from frame to frame, searched in full
// only at the start and after a jump, and always the section nearest_road names.
#include <cmath>

#include <gtest/gtest.h>

#include "TerrainFixture.h"
#include "game/terrain/RoadTracker.h"

using namespace hv;
using hvtest::DataFolder;
using hvtest::Sec;

namespace {

// "main" along +x at z = 1000 (100 sections from x = 1000), "mall" along +x
// at z = 1040 (20 sections from x = 1100), 40 m beside it.
struct TwoRoads {
    DataFolder data;
    TerrainData t;
    TwoRoads() {
        std::vector<Sec> secs = hvtest::straight(1000, 1000, 100, 501);
        for (const Sec& s : hvtest::straight(1100, 1040, 20, 502))
            secs.push_back(s);
        EXPECT_TRUE(hvtest::load_world(t, data, 500, secs, hvtest::surface_meta({{0, 100}, {100, 20}})));
    }
};

} // namespace

TEST(RoadTracker, WalksAlongTheRoadAndAgreesWithTheFullSearch) {
    TwoRoads w;
    RoadTracker tr(&w.t);
    EXPECT_EQ(tr.section(), -1);
    EXPECT_FALSE(tr.nearest());
    // A car driving up the main road, 1.5 m a frame, weaving across its lanes.
    for (int f = 0; f < 260; ++f) {
        const float x = 1000.0f + 1.5f * float(f), z = 1000.0f + 3.0f * std::sin(float(f) * 0.1f);
        const int got = tr.update(x, z);
        const auto want = w.t.nearest_road(x, z);
        ASSERT_TRUE(want);
        ASSERT_EQ(got, want->index) << "frame " << f;
        EXPECT_NEAR(tr.distance(), want->dist, 1e-3f);
        const auto rec = tr.nearest();
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->pos, want->pos);
        EXPECT_EQ(rec->dir, want->dir);
    }
    EXPECT_EQ(tr.full_searches(), 1);
}

TEST(RoadTracker, SearchesInFullAfterAJumpOrWhenFarFromItsRoad) {
    TwoRoads w;
    RoadTracker tr(&w.t);
    struct Step {
        const char* what;
        float x, z;
        int full; // full searches so far
    } steps[] = {
        {"first update", 1010, 1001, 1},
        {"a step on", 1012, 1001, 1},
        {"set down on Mall Road", 1150, 1040, 2},
        {"along Mall Road", 1160, 1041, 2},
        {"past Mall Road's end, still near it", 1190, 1041, 2},
        {"into a field far off both roads", 1300, 1200, 3},
        // The field's search left it on the main road's section abeam, so
        // coming back needs no search.
        {"back to the main road", 1300, 1002, 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const int got = tr.update(s.x, s.z);
        EXPECT_EQ(got, w.t.nearest_road(s.x, s.z)->index);
        EXPECT_EQ(tr.full_searches(), s.full);
    }
    tr.reset();
    tr.update(1300, 1002);
    EXPECT_EQ(tr.full_searches(), 4);
}

TEST(RoadTracker, NoRoadOrNoPlaceAnswersNone) {
    TerrainData empty;
    RoadTracker tr(&empty);
    EXPECT_EQ(tr.update(10, 10), -1);
    RoadTracker none;
    EXPECT_EQ(none.update(10, 10), -1);
    TwoRoads w;
    RoadTracker t2(&w.t);
    EXPECT_GE(t2.update(1010, 1000), 0);
    EXPECT_EQ(t2.update(NAN, 1000), -1);
    EXPECT_FALSE(t2.nearest());
    EXPECT_GE(t2.update(1010, 1000), 0);
}
