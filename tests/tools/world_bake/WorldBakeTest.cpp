/*
 * Bakes the whole world once into a temporary folder and tests the result from several sides: the
 * checker's figures, a byte-for-byte repeat, the geography, the road bed and the forest. The
 * fixture keeps that bake in static members, so its tests share both the files on disk and the
 * in-memory roads, terrain and plants, and must leave them unchanged. Tests that need damaged data
 * copy the folder first and break the copy. Two further tests need no bake and call single steps
 * of it on small inputs. Each fixture test starts by asserting that the shared bake succeeded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>

#include "TestUtil.h"
#include "WorldBake.h"
#include "WorldCheck.h"
#include "WorldGeo.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"

using namespace hv;

namespace {

// No font folder: the boards fall back to the built-in stroke font, which keeps the
// suite independent of the machine's fonts.
const char* FONT_DIR = "";

// The result of Files::read is dropped here, so a caller that must know whether the file could be
// read has to test that itself.
std::string read(const std::string& path) {
    std::string s;
    Files::read(path, s);
    return s;
}

// A parse failure is not reported either; the forest file test calls Json::parse directly because
// it wants to assert on it.
json read_json(const std::string& path) {
    json j;
    Json::parse(read(path), j);
    return j;
}

// Recurses through subfolders, creating each target folder before anything is written into it.
// Files are copied as raw bytes, so the binary tables arrive unchanged.
void copy_tree(const std::string& from, const std::string& to) {
    Files::make_dirs(to);
    for (const auto& name : Files::list(from)) {
        std::string a = Files::join(from, name), b = Files::join(to, name);
        if (Files::is_dir(a))
            copy_tree(a, b);
        else
            Files::write_atomic(b, read(a));
    }
}

// One bake shared by the whole suite: the bake is the expensive part.
class WorldBakeTest : public ::testing::Test {
protected:
    // GoogleTest runs this once, before the first test of the suite. The temporary folder has to
    // exist first because both output paths are built from it. The outcome goes into ok instead of
    // being asserted here, and the tests check it before touching the bake.
    static void SetUpTestSuite() {
        dir = new hvtest::TempDir();
        bake = new WorldBake();
        BakeOptions o{Files::join(dir->path(), "data"), Files::join(dir->path(), "assets"), "", FONT_DIR};
        std::string error;
        ok = bake->run(o, error);
    }
    static void TearDownTestSuite() {
        delete bake;
        delete dir;
    }
    static std::string data() { return Files::join(dir->path(), "data"); }
    static std::string assets() { return Files::join(dir->path(), "assets"); }

    // GoogleTest constructs a new fixture object for each test, so only static members can carry
    // the bake from one test to the next.
    static hvtest::TempDir* dir;
    static WorldBake* bake;
    static bool ok;
};
hvtest::TempDir* WorldBakeTest::dir = nullptr;
WorldBake* WorldBakeTest::bake = nullptr;
bool WorldBakeTest::ok = false;

TEST_F(WorldBakeTest, BakedFolderPassesTheCheckWithTheClimbsFigures) {
    ASSERT_TRUE(ok);
    std::vector<std::string> failures;
    WorldFigures f;
    EXPECT_TRUE(WorldCheck::run(data(), assets(), failures, f));
    // Each complaint of the checker becomes its own test failure, so a bad bake shows the full
    // list and not just a false result.
    for (auto& s : failures)
        ADD_FAILURE() << s;
    EXPECT_NEAR(f.main_length_m, 33900, 300);
    EXPECT_NEAR(f.start_height_m, 571, 5);
    EXPECT_DOUBLE_EQ(f.lake_level_m, 1943.0);
    EXPECT_GT(f.max_grade, 0.04);
    EXPECT_LE(f.max_grade, 0.10);
    EXPECT_GE(f.hairpins, 12);
    EXPECT_GT(f.places, 20);
    EXPECT_GE(f.stops, 10);
    EXPECT_GT(f.main_points, 1450);
    EXPECT_GE(f.mall_length_m, 1400);
    EXPECT_GE(f.gentle_banks, 0.9);
    // 3247204 bytes are 811801 four-byte floats, a square grid of 901 by 901 samples.
    EXPECT_EQ(Files::size(Files::join(data(), "heights.bin")), 3247204);
}

TEST_F(WorldBakeTest, SecondBakeWritesTheSameBytes) {
    ASSERT_TRUE(ok);
    // The second bake gets its own object and its own folder, so equal bytes cannot come from
    // state or files left by the first. Output that depended on time, addresses or unseeded
    // randomness would show up here.
    hvtest::TempDir other;
    WorldBake again;
    std::string error;
    ASSERT_TRUE(
        again.run({Files::join(other.path(), "data"), Files::join(other.path(), "assets"), "", FONT_DIR}, error));
    for (const char* f : {"data/heights.bin", "data/road_surface.json", "data/road_surface.bin", "data/road_cut.bin",
                          "data/road.json", "data/guardrails.json", "data/world_info.json", "data/places.json",
                          "assets/models/water.obj", "assets/minimap.png", "assets/nature/place_boards.png"})
        EXPECT_EQ(read(Files::join(dir->path(), f)), read(other.file(f))) << f;
}

TEST_F(WorldBakeTest, GeographyFollowsTheRealClimb) {
    ASSERT_TRUE(ok);
    using namespace WorldGeo;
    const auto& main = bake->roads.main.sec;
    EXPECT_NEAR(main.front().x, KATHGODAM_X, 1);
    EXPECT_NEAR(main.front().z, KATHGODAM_Z, 1);
    EXPECT_NEAR(main.back().x, TALLITAL_X, 1);
    EXPECT_NEAR(main.back().z, TALLITAL_Z, 1);
    EXPECT_GT(main.back().y, WATER_Y);

    json places = read_json(Files::join(data(), "places.json"));
    // Looking up an absent name through operator[] yields 0, which the range around 3000 for
    // Ranibagh would reject.
    std::map<std::string, double> at;
    for (const json& p : places["places"])
        at[p["name"].get<std::string>()] = p["dist_m"].get<double>();
    EXPECT_NEAR(at["Ranibagh"], 3000, 300);
    EXPECT_NEAR(bake->roads.profile_height(at["Jeolikote"]), 1200, 40);
    EXPECT_GT(at["Nainital"], at["Tallital"]);
    // Distances run on past the end of the main road, so a place on the Mall has a larger distance
    // than the last main point.
    EXPECT_GT(at["Nainital"], bake->main_points.cumdist.back()); // on Mall Road

    // Guardrails stand on the outside: a left-hand hairpin has its rail on the right.
    json gr = read_json(Files::join(data(), "guardrails.json"));
    // Rail indices count road points, not sections, so they go through main_points.section before
    // the radii can be read.
    for (const json& s : gr["segments"]) {
        int a = bake->main_points.section[s["start_idx"].get<int>()],
            b = bake->main_points.section[s["end_idx"].get<int>()];
        // Radii are signed, and summing 1 / radius over the span, both ends included, gives its
        // overall direction of bend. A negative sum is a left-hand bend and calls for a rail on
        // the right; a short stretch bending the other way does not change the answer unless it
        // outweighs the rest.
        double k = 0;
        for (int i = a; i <= b; ++i)
            k += 1.0 / main[i].radius;
        EXPECT_EQ(s["side"], k < 0 ? "right" : "left");
    }

    // The lake: its bed below the water at the centre, the ground above it at Tallital,
    // and the world's highest sample north-west of it.
    const auto& h = bake->terrain.heights;
    EXPECT_LT(bake->terrain.sample(LAKE_CX, LAKE_CZ), WATER_Y - 5);
    EXPECT_GT(bake->terrain.sample(TALLITAL_X, TALLITAL_Z), WATER_Y);
    // Heights are stored row by row, so the remainder by GRID is the column along x and the
    // quotient is the row along z. With 901 columns, index 902 is column 1 of row 1. Smaller x is
    // west and smaller z is north.
    size_t top = std::max_element(h.begin(), h.end()) - h.begin();
    EXPECT_LT((top % GRID) * CELL_X, LAKE_CX);
    EXPECT_LT((top / GRID) * CELL_Z, LAKE_CZ);
    EXPECT_NEAR(h[top], 2600, 60);
}

TEST_F(WorldBakeTest, CutMapsMeasureTheDistanceToTheCentreLine) {
    ASSERT_TRUE(ok);
    using namespace WorldGeo;
    json rs = read_json(Files::join(data(), "road_surface.json"));
    std::string cut = read(Files::join(data(), "road_cut.bin"));
    const json& chunks = rs["cut_maps"]["chunks"];
    int w = rs["cut_maps"]["width"], hgt = rs["cut_maps"]["height"];
    const RoadSection& s = bake->roads.main.sec[3000];
    int cx = (int)(s.x / CHUNK_W), cz = (int)(s.z / CHUNK_D);
    // The position of a chunk in the list is also the position of its map in road_cut.bin, so k is
    // needed for the byte offset as well as for proving that the chunk exists.
    size_t k = 0;
    while (k < chunks.size() && !(chunks[k][0] == cx && chunks[k][1] == cz))
        ++k;
    ASSERT_LT(k, chunks.size());
    // Turns a world position into a pixel of chunk k, then skips k whole maps of w * hgt bytes and
    // j rows. The clamp means that a position beyond the chunk's edge reads the nearest border
    // pixel of the same map, not the neighbouring chunk.
    auto byte_at = [&](double x, double z) {
        int i = (int)((x - cx * CHUNK_W) / CHUNK_W * w), j = (int)((z - cz * CHUNK_D) / CHUNK_D * hgt);
        i = std::clamp(i, 0, w - 1);
        j = std::clamp(j, 0, hgt - 1);
        return (uint8_t)cut[k * w * hgt + j * w + i];
    };
    EXPECT_LT(byte_at(s.x, s.z), 40); // within a pixel of the centre line
    // 30 m to the side of a lone stretch is open ground.
    V2 r = right_of({s.tx, s.tz});
    // The road winds, so a point 30 m to the side may lie close to another stretch of it. The
    // distance to the nearest main section decides whether the point really is open ground; when
    // it is not, the 255 check is skipped.
    double d_side = 1e9;
    for (const auto& o : bake->roads.main.sec)
        d_side = std::min(d_side, std::hypot(o.x - (s.x + r.x * 30), o.z - (s.z + r.z * 30)));
    if (d_side > 2 * ROAD_CUT + 4) {
        EXPECT_EQ(byte_at(s.x + r.x * 30, s.z + r.z * 30), 255);
    }
}

// Each broken folder fails the check with a message that names the fault.
struct Breakage {
    const char* what;
    // Receives the data folder of a scratch copy, never the shared bake.
    std::function<void(const std::string& data)> apply;
    // Part of the text expected in at least one of the reported failures.
    const char* message;
};

// The index counts floats, not bytes. The values are copied over the existing ones and the file
// keeps its length, so index plus count must stay inside the file; nothing here checks that.
void patch_floats(const std::string& path, size_t index, std::vector<float> values) {
    std::string raw = read(path);
    std::memcpy(&raw[index * 4], values.data(), values.size() * 4);
    Files::write_atomic(path, raw);
}

void edit_json(const std::string& path, const std::function<void(json&)>& fn) {
    json j = read_json(path);
    fn(j);
    Files::write_atomic(path, Json::dump(j));
}

TEST_F(WorldBakeTest, CheckNamesEachBrokenInvariant) {
    ASSERT_TRUE(ok);
    const std::vector<Breakage> cases = {
        {"a sample short",
         [](const std::string& d) {
             // Four bytes are one float, so 811801 samples become 811800, the number the message
             // quotes.
             std::string raw = read(Files::join(d, "heights.bin"));
             Files::write_atomic(Files::join(d, "heights.bin"), raw.substr(0, raw.size() - 4));
         },
         "heights.bin: 811800 samples"},
        {"a zero tangent",
         [](const std::string& d) {
             // A section record is 11 floats. Floats 2 and 3 hold the tangent, so section 500 is
             // patched from float 5502; float 9 is the distance and float 0 the x position, which
             // the later cases overwrite in the same way.
             patch_floats(Files::join(d, "road_surface.bin"), 500 * 11 + 2, {0.f, 0.f});
         },
         "section 500 has a tangent of length 0.000"},
        {"distances going back",
         [](const std::string& d) { patch_floats(Files::join(d, "road_surface.bin"), 700 * 11 + 9, {10.f}); },
         "section 700 distance 10.00 does not grow"},
        {"a guardrail span ending before its start",
         [](const std::string& d) {
             edit_json(Files::join(d, "guardrails.json"),
                       [](json& j) { j["segments"][2]["end_idx"] = j["segments"][2]["start_idx"].get<int>() - 4; });
         },
         "guardrails.json: span 2 ends at point"},
        {"a place out of order",
         [](const std::string& d) {
             edit_json(Files::join(d, "places.json"), [](json& j) { std::swap(j["places"][5], j["places"][6]); });
         },
         "out of road order"},
        {"a road running past the body",
         [](const std::string& d) {
             edit_json(Files::join(d, "road_surface.json"),
                       [](json& j) { j["roads"][1]["count"] = j["roads"][1]["count"].get<int>() + 5; });
         },
         "runs past the"},
        {"spans and places that are not objects",
         [](const std::string& d) {
             // Both files are damaged together, and the check has to report a number or an array
             // found where an object belongs instead of failing on a key lookup.
             edit_json(Files::join(d, "guardrails.json"), [](json& j) { j["segments"][0] = 5; });
             edit_json(Files::join(d, "places.json"), [](json& j) { j["places"][3] = json::array({1, 2}); });
         },
         "guardrails.json: span 0 is not an object"},
        {"a missing file", [](const std::string& d) { Files::remove(Files::join(d, "guardrails.json")); },
         "guardrails.json: missing"},
        {"points too far apart",
         [](const std::string& d) {
             // Moves one point 80 m along x, far beyond the usual spacing of about 22 m, so the
             // gap to the point before it is what gets named.
             edit_json(Files::join(d, "road.json"),
                       [](json& j) { j["main"][100][0] = j["main"][100][0].get<double>() + 80; });
         },
         "road.json: main points 99 and 100"},
        {"a start board with the wrong distance",
         [](const std::string& d) {
             edit_json(Files::join(d, "places.json"),
                       [](json& j) { j["direction_boards"][0]["lines"].back()[1] = "50 km"; });
         },
         "start board's last line must be Nainital"},
        {"a road range whose end overflows",
         [](const std::string& d) {
             edit_json(Files::join(d, "road_surface.json"), [](json& j) {
                 // 2^63 - 16: start + count wraps round to a negative number.
                 j["roads"][1]["start"] = 9223372036854775792LL;
                 // The sum is exactly 2^63, one more than a signed 64-bit number can hold.
                 // Comparing start + count with the number of sections would let the wrapped value
                 // through, so the check must catch the range without relying on that sum.
                 j["roads"][1]["count"] = 16;
             });
         },
         "runs past the"},
        {"an empty section file",
         [](const std::string& d) { Files::write_atomic(Files::join(d, "road_surface.bin"), ""); },
         "runs past the 0 sections"},
        {"a section far outside the world",
         [](const std::string& d) { patch_floats(Files::join(d, "road_surface.bin"), 300 * 11, {1e30f}); },
         "section 300 lies outside the world"},
        {"ground below the lake outside it",
         [](const std::string& d) {
             using namespace WorldGeo;
             // Tallital lies on dry ground outside the lake outline. Setting the sample of its
             // cell to 1900 m puts it 43 m under the lake level of 1943 m.
             int c = (int)(TALLITAL_X / CELL_X), r = (int)(TALLITAL_Z / CELL_Z);
             patch_floats(Files::join(d, "heights.bin"), (size_t)r * GRID + c, {1900.f});
         },
         "lies below the lake outside its outline"},
    };
    for (const Breakage& b : cases) {
        // Every case starts from a fresh copy of the good bake, so faults do not add up and the
        // shared folder stays intact for the other tests.
        hvtest::TempDir scratch;
        copy_tree(dir->path(), scratch.path());
        b.apply(scratch.file("data"));
        std::vector<std::string> failures;
        WorldFigures f;
        EXPECT_FALSE(WorldCheck::run(scratch.file("data"), scratch.file("assets"), failures, f)) << b.what;
        // One fault may set off several complaints, so it is enough that one of them contains the
        // expected text.
        bool named = false;
        for (auto& s : failures)
            named |= s.find(b.message) != std::string::npos;
        EXPECT_TRUE(named) << b.what << ": no failure mentions \"" << b.message
                           << "\"; first: " << (failures.empty() ? "" : failures[0]);
    }
}

// Sixteen segments give 17 vertices, the centre and 16 on the rim, and 16 triangles. The text is
// parsed line by line, and vertices must come before the faces that use them because faces look
// them up at once.
TEST(WorldBakeParts, WaterModelIsAFacingUpFanAtTheLakeLevel) {
    std::string obj = WorldBake::water_obj(16);
    int v = 0, f = 0;
    std::vector<WorldGeo::V2> pts;
    std::istringstream in(obj);
    std::string line;
    while (std::getline(in, line)) {
        double x, y, z;
        int a, b, c;
        if (std::sscanf(line.c_str(), "v %lf %lf %lf", &x, &y, &z) == 3) {
            ++v;
            EXPECT_DOUBLE_EQ(y, WorldGeo::WATER_Y);
            pts.push_back({x, z});
        } else if (std::sscanf(line.c_str(), "f %d//1 %d//1 %d//1", &a, &b, &c) == 3) {
            ++f;
            // OBJ indices start at 1, hence the subtraction.
            auto p = pts[a - 1], q = pts[b - 1], r = pts[c - 1];
            // y of (q - p) x (r - p) is up for a face seen from above.
            EXPECT_GT((q.z - p.z) * (r.x - p.x) - (q.x - p.x) * (r.z - p.z), 0);
        }
    }
    EXPECT_EQ(v, 17);
    EXPECT_EQ(f, 16);
}

TEST(WorldBakeParts, RoadPointsEndOnTheLastSectionAboutTwentyTwoMetresApart) {
    RoadLine line;
    // A straight road of 100 sections at 4 m steps, 396 m long. Points can only fall on sections,
    // so gaps are multiples of 4 m, and the accepted 12 to 28 m means steps of 3 to 7 sections.
    for (int i = 0; i < 100; ++i) {
        RoadSection s;
        s.x = 100;
        s.z = 100 + 4.0 * i;
        s.dist = 4.0 * i;
        line.sec.push_back(s);
    }
    RoadPoints p = WorldBake::pick_points(line);
    EXPECT_EQ(p.section.front(), 0);
    EXPECT_EQ(p.section.back(), 99);
    for (size_t k = 1; k < p.section.size(); ++k) {
        double gap = p.cumdist[k] - p.cumdist[k - 1];
        EXPECT_GE(gap, 12.0);
        EXPECT_LE(gap, 28.0);
    }
}

} // namespace

// However the game triangulates a cell, the ground under the carriageway and the
// shoulders stays below the road bed, so the drawn ground never hides the road.
TEST_F(WorldBakeTest, DrawnGroundStaysBelowTheRoadBed) {
    ASSERT_TRUE(ok);
    using namespace WorldGeo;
    const auto& h = bake->terrain.heights;
    // Offsets across the road. A negative f is the left side, and extra carries the same sign
    // there so that it moves further outwards.
    struct Across {
        double f;     // fraction of the side's half width
        double extra; // metres on beyond it, onto the shoulder
        double below; // how far the bed there lies under the edge's height
    } across[] = {{-1, -ROAD_SHOULDER, 0.12}, {-1, 0, 0}, {-0.5, 0, 0}, {0, 0, 0}, {0.5, 0, 0}, {1, 0, 0},
                  {1, ROAD_SHOULDER, 0.12}};
    for (const RoadLine* line : {&bake->roads.main, &bake->roads.mall}) {
        SCOPED_TRACE(line->name);
        int above = 0;
        double worst = -1e9;
        for (const RoadSection& s : line->sec) {
            V2 r = right_of({s.tx, s.tz});
            for (const Across& a : across) {
                // Each side has its own half width and edge rise, and the surface climbs evenly
                // from the centre to the edge. With a right half width of 3 m and a rise of 0.2 m,
                // f = 0.5 lies 1.5 m out and 0.1 m above the centre.
                double hw = a.f < 0 ? s.hl : s.hr;
                double lat = a.f * hw + a.extra, rise = (a.f < 0 ? s.el : s.er) * std::fabs(a.f);
                double bed = s.y + rise - a.below;
                double x = s.x + r.x * lat, z = s.z + r.z * lat;
                // Ground height inside a cell depends on how the cell is split into triangles, so
                // both ways of drawing it are tried at every point.
                for (bool refined : {false, true}) {
                    double over = drawn_h(h, refined, x, z) - bed;
                    worst = std::max(worst, over);
                    // Ground that is merely below the bed is not enough: it counts as too high
                    // unless it lies at least half of BED_MARGIN underneath.
                    above += over > -0.5 * TerrainBake::BED_MARGIN;
                }
            }
        }
        EXPECT_EQ(above, 0) << "worst " << worst << " m above the bed";
    }
}

// --- the forest -------------------------------------------------------------------

TEST_F(WorldBakeTest, ForestStandsOffTheRoadsAndOutOfTheLake) {
    ASSERT_TRUE(ok);
    const ForestBake& f = bake->forest;
    ASSERT_GT(f.plants.size(), 50000u);
    // Every road section, brute force, against every hundredth plant.
    std::vector<const RoadSection*> secs;
    for (const RoadLine* l : {&bake->roads.main, &bake->roads.mall})
        for (const RoadSection& s : l->sec)
            secs.push_back(&s);
    // Comparing every plant with every section would be slow. With more than 50000 plants, every
    // hundredth still gives over 500 samples.
    for (size_t i = 0; i < f.plants.size(); i += 100) {
        const ForestBake::Plant& p = f.plants[i];
        double best = 1e18;
        for (const RoadSection* s : secs)
            best = std::min(best, std::hypot(s->x - p.x, s->z - p.z));
        ASSERT_GE(best, ForestBake::CLEAR - 0.01) << "plant " << i;
        // lake_q is below 1 inside the lake outline, so 1 or more means dry land.
        ASSERT_GE(WorldGeo::lake_q(p.x, p.z), 1.0) << "plant " << i;
        ASSERT_NEAR(p.y, bake->terrain.sample(p.x, p.z), 0.01);
    }
}

TEST_F(WorldBakeTest, ForestKindsFollowTheAltitudeBands) {
    ASSERT_TRUE(ok);
    const auto& names = ForestBake::kinds();
    auto idx = [&](const char* n) { return int(std::find(names.begin(), names.end(), n) - names.begin()); };
    // The counts make sure that each band really holds plants; without them an empty band would
    // pass. Heights between 800 and 1800 m are not tested, so kinds may mix there.
    size_t low = 0, high = 0;
    for (const ForestBake::Plant& p : bake->forest.plants) {
        if (p.y < 800.0f) {
            ++low;
            EXPECT_NE(p.kind, idx("conifer_a"));
            EXPECT_NE(p.kind, idx("broadleaf_b"));
        }
        if (p.y > 1800.0f) {
            ++high;
            EXPECT_NE(p.kind, idx("broadleaf_a"));
            EXPECT_NE(p.kind, idx("conifer_b"));
        }
    }
    EXPECT_GT(low, 1000u);
    EXPECT_GT(high, 1000u);
}

TEST_F(WorldBakeTest, ForestFilesHoldWholeGroupsOfWholeRecords) {
    ASSERT_TRUE(ok);
    json doc;
    ASSERT_TRUE(Json::parse(read(Files::join(data(), "forest.json")), doc));
    const std::string bin = read(Files::join(data(), "forest.bin"));
    ASSERT_EQ(doc["record_floats"].get<int>(), 8);
    // A record is 8 floats of 4 bytes, 32 bytes in all; a remainder would mean a cut-off record.
    ASSERT_EQ(bin.size() % 32, 0u);
    const size_t records = bin.size() / 32;
    // In a group, entry 0 is an index into kinds, entry 3 the first record and entry 4 the number
    // of records. If the first group holds 120 records, the second must start at 120. Ending
    // exactly on the record count proves that there are no gaps, overlaps or unclaimed records.
    size_t next = 0;
    for (const json& g : doc["groups"]) {
        ASSERT_EQ(g.size(), 5u);
        ASSERT_LT(g[0].get<size_t>(), doc["kinds"].size());
        EXPECT_EQ(g[3].get<size_t>(), next); // groups follow one another
        next += g[4].get<size_t>();
    }
    EXPECT_EQ(next, records);
    EXPECT_GT(doc["collide_rocks"].size(), 10u);
    EXPECT_GT(doc["showcase"]["height"].get<double>(), 5.0);
}
