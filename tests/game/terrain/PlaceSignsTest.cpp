// The place boards and the next-place lookup, on the shipped places.json and on
// small hand-made files that show how a damaged one is read.
#include <cmath>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "engine/core/Vfs.h"
#include "game/terrain/PlaceSigns.h"
#include "game/terrain/RoadFurniture.h"
#include "game/terrain/RoadView.h"
#include "game/terrain/TerrainData.h"
#include "support/BakedFolders.h"

using namespace hv;

namespace {

// Checks PlaceSigns against the baked world, where boards stand beside a full road, and against
// JSON in a temporary folder, where it is built without furniture or terrain. SetUp loads the
// heights and road surface, builds the road furniture on them, notes its number of solids and only
// then builds the signs, so the rise in solids is the signs' own. The fixture's tests read the
// finished boards and ask next_place() what lies ahead. The file tests mount their folder, build,
// unmount and then look at what was kept.
class PlaceSignsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        ASSERT_TRUE(t.load_heights("data/heights.bin"));
        ASSERT_TRUE(t.load_road_surface("data/road_surface.json", "data/road_surface.bin"));
        rf.terrain = &t;
        rf.build(RoadView::read_guardrails("data/guardrails.json").segments);
        solids_before = rf.solids.size();
        ps.build(&rf, &t);
    }
    // Returns a reference into ps.stops. On a miss it records a failure and returns an empty
    // static Place, so the caller still holds a valid reference.
    const PlaceSigns::Place& stop(const std::string& name) const {
        for (const auto& s : ps.stops)
            if (s.name == name) return s;
        static PlaceSigns::Place none;
        ADD_FAILURE() << "no stop " << name;
        return none;
    }

    hvtest::LogCapture log;
    hvtest::BakedFolders baked;
    TerrainData t;
    RoadFurniture rf;
    PlaceSigns ps;
    size_t solids_before = 0;
};

} // namespace

TEST_F(PlaceSignsTest, ShippedPlacesInRoadOrderWithTheirBoards) {
    ASSERT_GT(ps.places.size(), 20u);
    for (size_t i = 1; i < ps.places.size(); ++i)
        EXPECT_GE(ps.places[i].dist_m, ps.places[i - 1].dist_m) << ps.places[i].name;
    // Starting below zero lets a first stop at 0 m pass the strict comparison.
    float last = -1.0f;
    for (const char* n : {"Kathgodam", "Ranibagh", "Jeolikote", "Tallital", "Nainital"}) {
        const auto& s = stop(n);
        EXPECT_GT(s.dist_m, last) << n;
        EXPECT_FALSE(s.name_hi.empty()) << n;
        last = s.dist_m;
    }
    // A stop has two boards, a direction board counts once: 20 stops and 3 direction boards would
    // give 43 boards and, below, 86 solids.
    EXPECT_EQ(ps.board_count, int(2 * ps.stops.size() + ps.direction_boards.size()));
    // Two posts a board join the furniture's solids.
    EXPECT_EQ(rf.solids.size() - solids_before, size_t(2 * ps.board_count));
    EXPECT_TRUE(log.contains("place signs: "));
    EXPECT_TRUE(log.contains("named on boards"));
}

TEST_F(PlaceSignsTest, LeftBoardsStandClearOfTheCarriageway) {
    for (const auto& s : ps.stops) {
        // main_index() looks along the main road only, so a stop on another road would be measured
        // against the wrong sections.
        if (s.road != "main") continue;
        const int i = rf.main_index(s.board_m);
        // On a bend a board can clear its own section and still crowd a neighbour, so up to 40
        // sections each way are measured. The window is clamped to the main road's range: with i
        // ten past the first section, it runs from the first to fifty past it.
        for (int k = std::max(rf._starts.at("main").first, i - 40);
             k <= std::min(rf._starts.at("main").first + rf._starts.at("main").second - 1, i + 40); ++k) {
            const float* c = t.section(k);
            EXPECT_GE(glm::length(glm::vec2(c[TerrainData::CX] - s.sign_pos.x, c[TerrainData::CZ] - s.sign_pos.z)),
                      4.6f)
                << s.name;
        }
    }
}

TEST_F(PlaceSignsTest, NextPlaceAlongTheRoad) {
    const float rani = stop("Ranibagh").dist_m;
    const auto& first = ps.stops.front();
    const auto& last = ps.stops.back();
    struct Case {
        const char* what;
        float road_dist;
        std::string want; // empty: no next place
    };
    const Case cases[] = {
        {"before the first stop", first.dist_m - 500.0f, first.name},
        {"400 m before Ranibagh", rani - 400.0f, "Ranibagh"},
        {"80 m past it, the stop after", rani + 80.0f, ps.stops[2].name},
        {"past the last stop", last.dist_m + 10.0f, ""},
    };
    // The third case takes stops[2] as the stop after Ranibagh, which holds only if Ranibagh is
    // second.
    ASSERT_EQ(ps.stops[1].name, "Ranibagh");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto next = ps.next_place(c.road_dist);
        if (c.want.empty()) {
            EXPECT_FALSE(next.has_value());
            continue;
        }
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->name, c.want);
    }
    const auto n = ps.next_place(rani - 400.0f);
    ASSERT_TRUE(n);
    // The 400 m still to go are given in kilometres, here checked to within a metre.
    EXPECT_NEAR(n->km, 0.4f, 1e-3f);
    EXPECT_FALSE(n->name_hi.empty());
    // Near the lake end of the main road the next stop is the first on Mall Road.
    const auto lake = ps.next_place(rf.total_length - 20.0f);
    ASSERT_TRUE(lake);
    EXPECT_EQ(lake->name, "Nainital");
    EXPECT_FALSE(ps.next_place(std::nanf("")).has_value());
}

TEST(PlaceSignsFile, MissingOrUnreadableFileLeavesEverythingEmpty) {
    hvtest::LogCapture log;
    hvtest::TempDir dir;
    ASSERT_TRUE(dir.write("bad.json", "[1, 2"));
    ASSERT_TRUE(Vfs::main().mount_dir(dir.path(), "fixture"));
    PlaceSigns missing, bad;
    missing.build(nullptr, nullptr, "fixture/none.json");
    bad.build(nullptr, nullptr, "fixture/bad.json");
    // Unmounting comes before the checks, so the shared Vfs is restored however they turn out.
    Vfs::main().unmount(dir.path());
    EXPECT_TRUE(log.contains("place signs: data/places.json missing"));
    EXPECT_TRUE(log.contains("place signs: places.json unreadable"));
    for (const PlaceSigns* p : {&missing, &bad}) {
        EXPECT_TRUE(p->places.empty());
        EXPECT_TRUE(p->stops.empty());
        EXPECT_EQ(p->board_count, 0);
        EXPECT_FALSE(p->next_place(0.0f).has_value());
    }
}

TEST(PlaceSignsFile, DamagedEntriesAreSkippedAndTheAtlasPathChecked) {
    hvtest::LogCapture log;
    hvtest::TempDir dir;
    // Only A and C are fit to keep. NoKind lacks its kind, B asks for tile 99 of an atlas with 4 *
    // 2 = 8, and Back lies at 50 m after A at 100 m, which would break the road order. The second
    // direction board has nothing but a key. The atlas path climbs out of its folder, and refusing
    // it must not stop the places from being read.
    const std::string doc = R"({
      "credit": "test",
      "atlas": {"file": "assets/../../etc/passwd.png", "tile": [512, 256], "cols": 4, "rows": 2},
      "places": [
        {"name": "A", "kind": "town", "x": 10, "z": 10, "dist_m": 100, "off_m": 5, "board": true, "road": "main", "tile": 0},
        {"name": "NoKind", "x": 10, "z": 10, "dist_m": 150, "off_m": 5, "board": false, "road": "main"},
        {"name": "B", "kind": "village", "x": 10, "z": 10, "dist_m": 300, "off_m": 5, "board": true, "road": "main", "tile": 99},
        {"name": "Back", "kind": "village", "x": 10, "z": 10, "dist_m": 50, "off_m": 5, "board": true, "road": "main", "tile": 1},
        {"name": "C", "kind": "village", "x": 10, "z": 10, "dist_m": 900, "off_m": 5, "board": true, "road": "mall", "tile": 2}
      ],
      "direction_boards": [{"key": "k", "dist_m": 10, "tile": 3, "lines": [["A", "1 km"]]}, {"key": "bad"}]
    })";
    ASSERT_TRUE(dir.write("places.json", doc));
    ASSERT_TRUE(Vfs::main().mount_dir(dir.path(), "fixture"));
    PlaceSigns ps;
    ps.build(nullptr, nullptr, "fixture/places.json");
    Vfs::main().unmount(dir.path());
    EXPECT_TRUE(log.contains("board atlas path in places.json is refused"));
    ASSERT_EQ(ps.places.size(), 2u);
    ASSERT_EQ(ps.stops.size(), 2u);
    EXPECT_EQ(ps.stops[0].name, "A");
    EXPECT_EQ(ps.stops[1].name, "C");
    EXPECT_EQ(ps.stops[1].road, "mall");
    ASSERT_EQ(ps.direction_boards.size(), 1u);
    // Without road furniture no board stands, yet the lookup still works.
    EXPECT_EQ(ps.board_count, 0);
    ASSERT_TRUE(ps.next_place(0.0f));
    EXPECT_EQ(ps.next_place(0.0f)->name, "A");
    // At A's own 100 m A counts as passed, and the lookup runs on from the main road to C on the
    // mall.
    EXPECT_EQ(ps.next_place(100.0f)->name, "C");
    // A stop exactly 40 m ahead is passed over; 40.5 m ahead it is named.
    EXPECT_EQ(ps.next_place(60.0f)->name, "C");
    EXPECT_EQ(ps.next_place(59.5f)->name, "A");
}
