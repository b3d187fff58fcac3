/*
 * Checks the terrain's queries against small worlds written for each test: a grid of heights and,
 * on top of it, a baked road made of sections. load_heights and then load_road_surface read the
 * files, and the answers are compared with values worked out by hand or by a plain second method.
 * ground_at answers for the drawn ground alone, while height_at puts the road bed over it.
 * height_at finds its section by a hash and nearest_road by a full scan, so the two can differ on
 * ties. A load that fails must leave flat ground or no roads, so that the queries still answer.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "TerrainFixture.h"
#include "engine/core/Rng.h"

using namespace hv;
using namespace hvtest;

namespace {

// Grid points, not cells: 900 cells a side need 901 samples, 811801 in all.
constexpr size_t SAMPLES = 901u * 901u;

} // namespace

TEST(TerrainHeights, FileSizeDecidesWhetherTheGridLoads) {
    struct Case {
        size_t samples;
        size_t extra_bytes;
        bool ok;
        const char* message;
    };
    // Two bytes too many still give 811801 when divided by 4 and rounded down, so the byte length
    // itself has to be checked.
    const Case cases[] = {
        {SAMPLES, 0, true, nullptr},
        {SAMPLES - 1, 0, false, "TerrainData: unexpected sample count 811800"},
        {SAMPLES + 1, 0, false, "TerrainData: unexpected sample count 811802"},
        {SAMPLES, 2, false, "TerrainData: unexpected sample count"},
        {0, 0, false, "TerrainData: unexpected sample count 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        DataFolder data;
        LogCapture log;
        std::string bytes = grid_bytes([](int col, int row) { return 7.0f + col + row; }, c.samples);
        bytes.append(c.extra_bytes, '\0');
        ASSERT_EQ(bytes.size(), c.samples * 4 + c.extra_bytes);
        data.write("heights.bin", bytes);
        TerrainData t;
        EXPECT_EQ(t.load_heights("data/heights.bin"), c.ok);
        ASSERT_EQ(t.heights.size(), SAMPLES);
        if (c.ok) {
            // The grid is stored row by row: index 901 * 2 + 3 is column 3 of row 2, so 7 + 3 + 2
            // = 12.
            EXPECT_FLOAT_EQ(t.heights[901 * 2 + 3], 12.0f);
        } else {
            EXPECT_TRUE(log.contains(c.message));
            // A refused file leaves a flat grid, so the queries stay inside it.
            EXPECT_EQ(t.ground_at(5000, 5000), 0.0f);
            EXPECT_EQ(t.height_at(-1e9f, 1e9f), 0.0f);
        }
    }
}

TEST(TerrainHeights, MissingOrDamagedFileGivesFlatGround) {
    DataFolder data;
    LogCapture log;
    TerrainData t;
    EXPECT_EQ(t.ground_at(100, 100), 0.0f); // nothing loaded yet: no read outside
    EXPECT_FALSE(t.load_heights("data/heights.bin"));
    EXPECT_TRUE(log.contains("TerrainData: cannot open data/heights.bin"));
    EXPECT_EQ(t.heights.size(), SAMPLES);
    EXPECT_EQ(t.sample_h(t.heights, 3000, 3000), 0.0f);

    // One column of NAN in a grid of the right size is enough to refuse the whole file; a query on
    // that column must then read flat ground, not NAN.
    data.write("heights.bin", grid_bytes([](int c, int) { return c == 450 ? NAN : 1.0f; }));
    TerrainData u;
    EXPECT_FALSE(u.load_heights("data/heights.bin"));
    EXPECT_EQ(u.ground_at(450 * TerrainData::CELL_X, 10), 0.0f);
}

TEST(TerrainHeights, SampleClampsToTheGridEdges) {
    DataFolder data;
    data.write("heights.bin", grid_bytes([](int c, int r) { return 1000.0f + c * 0.5f + r * 2.0f + (c * r % 7); }));
    TerrainData t;
    ASSERT_TRUE(t.load_heights("data/heights.bin"));
    auto h = [&](int c, int r) { return t.heights[static_cast<size_t>(r) * 901 + c]; };
    struct Case {
        float x, z;
        float want;
    };
    // Each coordinate is clamped on its own: x = 1e7 with z = -3 gives column 900 of row 0, which
    // is 1000 + 450 = 1450. NAN lands on column 0 and row 0.
    const Case cases[] = {
        {-500, -500, h(0, 0)},
        {1e7f, -3, h(900, 0)},
        {TerrainData::WORLD_W, TerrainData::WORLD_D, h(900, 900)},
        {-1, TerrainData::WORLD_D + 40, h(0, 900)},
        {NAN, NAN, h(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.z);
        EXPECT_FLOAT_EQ(TerrainData::sample_h(t.heights, c.x, c.z), c.want);
        EXPECT_NEAR(t.ground_at(c.x, c.z), c.want, 0.01f);
    }
    // Midway along a cell edge the bilinear height is the mean of its two samples.
    EXPECT_NEAR(TerrainData::sample_h(t.heights, 10.5f * TerrainData::CELL_X, 20 * TerrainData::CELL_Z),
                (h(10, 20) + h(11, 20)) / 2, 1e-3f);
}

// The drawn ground must match the triangles the terrain view draws: the plane
// through each triangle's corners, the corners at their bilinear heights.
TEST(TerrainHeights, DrawnGroundFollowsTheTrianglesOfCoarseAndRefinedChunks) {
    DataFolder data;
    Rng rng(7);
    std::vector<float> g(SAMPLES);
    // Neighbouring samples can differ by up to 60 m, which twists the quads so much that triangles
    // and bilinear heights come out clearly apart.
    for (float& v : g)
        v = static_cast<float>(rng.randf_range(0, 60));
    data.write("heights.bin", grid_bytes([&](int c, int r) { return g[static_cast<size_t>(r) * 901 + c]; }));
    json meta = surface_meta({});
    // There are no roads at all, yet chunk (1, 0) is marked refined: the section file may be empty
    // and the bake still loads.
    meta["cut_maps"] = {{"chunk_cells", 30}, {"width", 64}, {"height", 64}, {"chunks", {{1, 0}}}};
    data.write("road_surface.json", Json::dump(meta));
    data.write("road_surface.bin", "");
    TerrainData t;
    ASSERT_TRUE(t.load_heights("data/heights.bin"));
    ASSERT_TRUE(t.load_road_surface("data/road_surface.json", "data/road_surface.bin"));
    ASSERT_TRUE(t.chunk_refined(1, 0));

    const float CX = TerrainData::CELL_X, CZ = TerrainData::CELL_Z;
    for (bool refined : {false, true}) {
        float worst = 0, worst_bilinear = 0;
        for (int i = 0; i < 4000; ++i) {
            // Chunk (0, 0) covers columns 0 to 29 and is coarse; chunk (1, 0), the refined one,
            // covers 30 to 59.
            int c = (refined ? 30 : 0) + static_cast<int>(rng.bounded(30));
            int r = static_cast<int>(rng.bounded(30));
            float tx = static_cast<float>(rng.randf()), tz = static_cast<float>(rng.randf());
            float x = (c + tx) * CX, z = (r + tz) * CZ;
            // The quad the point lies in, in grid units.
            float q = refined ? 0.25f : 1.0f;
            // u0, v0 is the quad's low corner and lu, lv the place inside it from 0 to 1. With q =
            // 0.25 and tx = 0.6, u0 is c + 0.5 and lu is 0.1 / 0.25 = 0.4.
            float u0 = c + std::floor(tx / q) * q, v0 = r + std::floor(tz / q) * q;
            float lu = (c + tx - u0) / q, lv = (r + tz - v0) / q;
            auto corner = [&](float du, float dv) {
                return TerrainData::sample_h(t.heights, (u0 + du * q) * CX, (v0 + dv * q) * CZ);
            };
            // The quad is split along the diagonal from (1, 0) to (0, 1), where lu + lv = 1. Each
            // half is the plane through its own three corners, measured from the corner that is
            // not on the diagonal.
            float want = lu + lv <= 1
                             ? corner(0, 0) + (corner(1, 0) - corner(0, 0)) * lu + (corner(0, 1) - corner(0, 0)) * lv
                             : corner(1, 1) + (corner(0, 1) - corner(1, 1)) * (1 - lu) +
                                   (corner(1, 0) - corner(1, 1)) * (1 - lv);
            worst = std::max(worst, std::fabs(t.ground_at(x, z) - want));
            worst_bilinear = std::max(worst_bilinear, std::fabs(TerrainData::sample_h(t.heights, x, z) - want));
        }
        SCOPED_TRACE(refined ? "refined" : "coarse");
        EXPECT_LT(worst, 0.02f);
        // Plain bilinear heights must miss by more than 0.5 m somewhere, or the check above could
        // not tell the two methods apart.
        EXPECT_GT(worst_bilinear, 0.5f);
    }
}

TEST(TerrainRoad, GradesAndRoadNumbers) {
    DataFolder data;
    // Road 1: four sections at uneven heights; road 2: three sections, the last
    // two under 0.01 m apart; two spare sections beyond both ranges.
    std::vector<Sec> secs = straight(100, 100, 4, 0);
    const float ys[] = {50, 51, 53, 56};
    for (int i = 0; i < 4; ++i)
        secs[i].cy = ys[i];
    std::vector<Sec> mall = straight(500, 500, 3, 10, 0.1f);
    // Only 5 mm after the section before it: the climb from 10.4 to 99 over that gap would give a
    // grade near 17720, so the expected grade there is 0.
    mall[2].dist = mall[1].dist + 0.005f;
    mall[2].cy = 99;
    secs.insert(secs.end(), mall.begin(), mall.end());
    for (Sec s : straight(900, 900, 2, 5, 0.5f))
        secs.push_back(s);
    TerrainData t;
    // Each pair is a road's first section and its count: sections 0 to 3, then 4 to 6, which
    // leaves 7 and 8 to no road.
    ASSERT_TRUE(load_world(t, data, 0, secs, surface_meta({{0, 4}, {4, 3}})));
    ASSERT_EQ(t.section_count(), 9);
    const int want_road[] = {1, 1, 1, 1, 2, 2, 2, 0, 0};
    // Inside a road the grade runs from the section before to the one after, (53 - 50) / 8 at
    // section 1. It does not reach into the next road, so section 3 uses 3 / 4 and section 4 uses
    // 0.4 / 4. Sections of no road get 0.
    const float want_grade[] = {
        1.0f / 4, 3.0f / 8,
        5.0f / 8, 3.0f / 4, // one-sided at both ends
        0.4f / 4, (99 - 10.0f) / 4.005f,
        0, // the last has neighbours 0.005 m apart
        0,        0,
    };
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t._sec_road[i], want_road[i]);
        EXPECT_NEAR(t.road_grade[i], want_grade[i], 1e-3f);
    }
}

TEST(TerrainRoad, DamagedOrMissingBakeCountsAsNoBake) {
    const std::vector<Sec> secs = straight(100, 100, 5, 20);
    json past_body = surface_meta({{2, 4}});
    json no_cut = surface_meta({{0, 5}});
    no_cut.erase("cut");
    json no_roads = surface_meta({{0, 5}});
    no_roads.erase("roads");
    json bad_range = surface_meta({{0, 5}});
    bad_range["roads"][0]["count"] = "five";
    std::vector<Sec> no_width = secs;
    // One section of zero width is enough to refuse the whole bake.
    no_width[3].hwr = 0;
    struct Case {
        const char* what;
        std::string json_text; // empty: no file
        std::vector<Sec> body;
        bool write_bin;
    };
    const Case cases[] = {
        {"no json", "", secs, true},
        {"no bin", Json::dump(surface_meta({{0, 5}})), secs, false},
        {"not json", "{\"cut\": 8.5,", secs, true},
        {"array", "[1, 2]", secs, true},
        {"no cut", Json::dump(no_cut), secs, true},
        {"no roads", Json::dump(no_roads), secs, true},
        {"range past body", Json::dump(past_body), secs, true},
        {"range not a number", Json::dump(bad_range), secs, true},
        {"zero width", Json::dump(surface_meta({{0, 5}})), no_width, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataFolder data;
        LogCapture log;
        data.write("heights.bin", grid_bytes([](int, int) { return 3.0f; }));
        if (!c.json_text.empty()) data.write("road_surface.json", c.json_text);
        if (c.write_bin) data.write("road_surface.bin", sections_bytes(c.body));
        TerrainData t;
        ASSERT_TRUE(t.load_heights("data/heights.bin"));
        EXPECT_FALSE(t.load_road_surface("data/road_surface.json", "data/road_surface.bin"));
        EXPECT_TRUE(log.contains("TerrainData: no road surface bake — roads follow the raw ground"));
        EXPECT_FALSE(t.has_road_bake());
        EXPECT_TRUE(t.road_meta.empty());
        EXPECT_EQ(t.road_cut, 8.5f);
        EXPECT_EQ(t.road_shoulder, 1.6f);
        EXPECT_EQ(t.road_step, 4.0f);
        EXPECT_EQ(t.section_count(), 0);
        // The point lies on the third section of the refused road, which would have carried it
        // near height 20; only a road wholly left out gives these answers.
        EXPECT_FALSE(t.on_road(108, 100));
        EXPECT_EQ(t.height_at(108, 100), 3.0f);
        EXPECT_FALSE(t.nearest_road(108, 100).has_value());
        EXPECT_FALSE(t.chunk_refined(3, 3));
    }
}

TEST(TerrainRoad, RefinedChunksComeOnlyFromAThirtyCellBake) {
    struct Case {
        const char* what;
        json cut_maps; // null: key absent
        std::vector<std::pair<int, int>> refined;
    };
    // A list made for another chunk size is ignored whole, since its numbers would name other
    // ground. In a list for 30 cells only the bad entries go: 30 and -1 lie outside 0 to 29, one
    // entry has a single number and one holds a string.
    const Case cases[] = {
        {"absent", nullptr, {}},
        {"other chunk size", {{"chunk_cells", 20}, {"chunks", {{3, 4}}}}, {}},
        {"pairs out of range dropped",
         {{"chunk_cells", 30}, {"chunks", {{3, 4}, {30, 4}, {-1, 2}, {29, 29}, {5}, {"a", 1}}}},
         {{3, 4}, {29, 29}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataFolder data;
        json meta = surface_meta({{0, 3}});
        if (!c.cut_maps.is_null()) meta["cut_maps"] = c.cut_maps;
        TerrainData t;
        ASSERT_TRUE(load_world(t, data, 0, straight(100, 100, 3, 0), meta));
        const auto& tex = t.fine_texture();
        ASSERT_EQ(tex.texels.size(), 900u);
        int count = 0;
        for (int cz = 0; cz < 30; ++cz)
            for (int cx = 0; cx < 30; ++cx) {
                bool want = false;
                for (auto& p : c.refined)
                    want |= p.first == cx && p.second == cz;
                EXPECT_EQ(t.chunk_refined(cx, cz), want) << cx << "," << cz;
                // The texture carries the same flags row by row, with 255 for a refined chunk.
                EXPECT_EQ(tex.texels[cz * 30 + cx], want ? 255 : 0);
                count += want;
            }
        EXPECT_EQ(count, static_cast<int>(c.refined.size()));
        EXPECT_EQ(&t.fine_texture(), &tex);
    }
}

// Across a straight section: camber on the carriageway, the shoulder's fall,
// then a blend down to the drawn ground at the corridor's edge.
TEST(TerrainRoad, RoadBedAcrossASection) {
    DataFolder data;
    std::vector<Sec> secs = straight(1000, 1000, 5, 110.0f);
    // Each side gets its own half width and edge height, so that a swap of left and right shows.
    for (Sec& s : secs) {
        s.hwl = 3.0f;
        s.hwr = 4.0f;
        s.el = -0.2f;
        s.er = 0.1f;
    }
    TerrainData t;
    ASSERT_TRUE(load_world(t, data, 100.0f, secs, surface_meta({{0, 5}})));
    // Tangent +x: right is +z. Section 2 centre is at x = 1008.
    const float yc = 110.03f;
    struct Case {
        float lateral;
        float want;
    };
    // The camber runs straight from centre to edge: 2 m out of 4 gives half of 0.1, so 110.08. The
    // shoulder then falls 0.12 m over 1.6 m, to 110.01 at 5.6 m. From there to 8.5 m the bed
    // blends into the ground at 100, and 7.05 m is half way: 105.005.
    const Case cases[] = {
        {0.0f, yc},
        {2.0f, yc + 0.1f * 2 / 4},
        {4.0f, yc + 0.1f},
        {5.6f, yc + 0.1f - 0.12f},
        {-3.0f, yc - 0.2f},
        {-3.8f, yc - 0.2f - 0.12f * 0.8f / 1.6f},
        {-4.6f, yc - 0.2f - 0.12f},
        {7.05f, (yc + 0.1f - 0.12f) + (100.0f - (yc + 0.1f - 0.12f)) * (7.05f - 5.6f) / (8.5f - 5.6f)},
        {8.5f, 100.0f},
        {-12.0f, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lateral);
        EXPECT_NEAR(t.height_at(1008, 1000 + c.lateral), c.want, 1e-3f);
    }
    EXPECT_EQ(t.ground_at(1008, 1000), 100.0f);
}

TEST(TerrainRoad, OnRoadAcrossAndAlong) {
    DataFolder data;
    TerrainData t;
    ASSERT_TRUE(load_world(t, data, 0, straight(1000, 1000, 3, 0), surface_meta({{0, 3}})));
    struct Case {
        float x, z;
        bool want;
    };
    // Sections stand at x = 1000, 1004 and 1008, and each reaches 4 m along and 8.5 m to either
    // side. The road therefore runs from 996 to 1012, and a point exactly 8.5 m out is already off
    // it. Huge coordinates and NAN must give false.
    const Case cases[] = {
        {1004, 1000, true},    {1004, 1008.4f, true}, {1004, 991.6f, true},   {1004, 1008.5f, false},
        {1004, 991.5f, false}, {1011.9f, 1000, true}, {996.1f, 1000, true},   {1012.1f, 1000, false},
        {995.9f, 1000, false}, {5000, 5000, false},   {-1e12f, 1e12f, false}, {NAN, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.z);
        EXPECT_EQ(t.on_road(c.x, c.z), c.want);
    }
}

// Blending toward the neighbour section happens only along one road and across
// a normal gap.
TEST(TerrainRoad, BlendStopsAtRoadEndsAndGaps) {
    struct Case {
        const char* what;
        std::vector<Sec> secs;
        std::vector<std::pair<int, int>> roads;
        float x;
        float want;
    };
    // Section 0 at x = 1000 (y 10); section 1 at x = 1004 (y 14) or 12 m away.
    std::vector<Sec> near_pair = {{1000, 1000, 1, 0, 3.5f, 3.5f, 10, 0, 0, 0, 1e4f},
                                  {1004, 1000, 1, 0, 3.5f, 3.5f, 14, 0, 0, 4, 1e4f}};
    std::vector<Sec> far_pair = near_pair;
    far_pair[1].cx = 1012;
    far_pair[1].dist = 12;
    // One metre past section 0 is a quarter of the way to section 1: 10.03 + 4 * 0.25 = 11.03. In
    // the other cases section 0's height stands alone; behind the first section the climb is not
    // carried on backwards, which would give 9.03.
    const Case cases[] = {
        {"one road blends", near_pair, {{0, 2}}, 1001.0f, 10.03f + 4.0f * 0.25f},
        {"next road is not blended", near_pair, {{0, 1}, {1, 1}}, 1001.0f, 10.03f},
        {"a 12 m gap is not blended", far_pair, {{0, 2}}, 1003.0f, 10.03f},
        {"behind the first section", near_pair, {{0, 2}}, 999.0f, 10.03f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataFolder data;
        TerrainData t;
        ASSERT_TRUE(load_world(t, data, 0, c.secs, surface_meta(c.roads)));
        EXPECT_NEAR(t.height_at(c.x, 1000), c.want, 1e-4f);
    }
}

TEST(TerrainRoad, NearestSectionTies) {
    DataFolder data;
    // Two one-section roads 4 m either side of the query point, in different hash
    // cells: the hashed search visits the lower cell x first, the full scan keeps
    // the lower index.
    std::vector<Sec> secs = {{904.5f, 500, 0, 1, 5, 5, 10, 0, 0, 0, 1e4f},
                             {896.5f, 500, 0, 1, 5, 5, 20, 0, 0, 0, 1e4f}};
    TerrainData t;
    ASSERT_TRUE(load_world(t, data, 0, secs, surface_meta({{0, 1}, {1, 1}})));
    // The point is within the 5 m half width of both sections, so the height alone tells which one
    // was picked: 20 + 0.03 means section 1.
    EXPECT_NEAR(t.height_at(900.5f, 500), 20.03f, 1e-4f);
    auto n = t.nearest_road(900.5f, 500);
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(n->index, 0);
    EXPECT_FLOAT_EQ(n->dist, 4.0f);

    auto at = t.nearest_road(896.5f, 500);
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(at->index, 1);
    EXPECT_EQ(at->dist, 0.0f);
    // The position is flat: its y is 0, not the section's height of 20.
    EXPECT_EQ(at->pos, glm::vec3(896.5f, 0, 500));
    EXPECT_EQ(at->dir, glm::vec3(0, 0, 1));
    // Far from every hashed cell the full scan still finds the road.
    auto far = t.nearest_road(20000, 500);
    ASSERT_TRUE(far.has_value());
    EXPECT_EQ(far->index, 0);
}

TEST(TerrainRoad, NormalsFollowGroundAndCamber) {
    DataFolder data;
    // Ground rising 0.1 m per metre along x.
    data.write("heights.bin", grid_bytes([](int c, int) { return c * TerrainData::CELL_X * 0.1f; }));
    TerrainData t;
    ASSERT_TRUE(t.load_heights("data/heights.bin"));
    // A rise of 0.1 along x tips the normal back by the same share, (-0.1, 1, 0) before
    // normalising.
    glm::vec3 want = glm::normalize(glm::vec3(-0.1f, 1, 0));
    glm::vec3 n = t.normal_at(5000, 5000);
    EXPECT_NEAR(glm::distance(n, want), 0.0f, 1e-4f);
    // Slope is rise over run; the angle in radians would be 0.0997 and miss the tolerance.
    EXPECT_NEAR(t.slope_at(5000, 5000), 0.1f, 1e-4f);
    EXPECT_EQ(t.height_at(5000, 5000), t.ground_at(5000, 5000));

    DataFolder flat;
    std::vector<Sec> secs = straight(1000, 1000, 6, 5);
    for (Sec& s : secs)
        s.er = 0.35f; // right half rises toward its edge
    TerrainData r;
    ASSERT_TRUE(load_world(r, flat, 5, secs, surface_meta({{0, 6}})));
    EXPECT_NEAR(glm::distance(r.normal_at(5000, 5000), glm::vec3(0, 1, 0)), 0.0f, 1e-6f);
    glm::vec3 cambered = r.normal_at(1010, 1001.5f);
    glm::vec3 right(0, 0, 1); // tangent +x
    // A surface that rises to the right has a normal leaning left, so its part along right is
    // negative.
    EXPECT_LT(glm::dot(cambered, right), -0.05f);
    EXPECT_NEAR(glm::length(cambered), 1.0f, 1e-5f);
}

// The hashed search must find what a full scan finds for every section within
// 9 m, over a long winding road that fills many hash cells.
TEST(TerrainRoad, HashedSearchAgreesWithTheFullScanNearTheRoad) {
    DataFolder data;
    std::vector<Sec> secs;
    float dist = 0;
    glm::vec2 prev(0);
    for (int i = 0; i < 3000; ++i) {
        // A spiral of nearly two turns, 3000 * 0.004 = 12 radians, widening from 200 m to about
        // 1700 m. The turns lie some 785 m apart, so near a section only its own stretch of road
        // counts.
        float a = i * 0.004f;
        glm::vec2 p(5000 + (200 + i * 0.5f) * std::cos(a), 5000 + (200 + i * 0.5f) * std::sin(a));
        glm::vec2 t = i ? glm::normalize(p - prev) : glm::vec2(0, 1);
        if (i) dist += glm::length(p - prev);
        secs.push_back({p.x, p.y, t.x, t.y, 3.5f, 3.5f, 10.0f + i * 0.1f, 0, 0, dist, 300});
        prev = p;
    }
    TerrainData t;
    ASSERT_TRUE(load_world(t, data, 0, secs, surface_meta({{0, 3000}})));
    Rng rng(11);
    int near = 0;
    for (int k = 0; k < 5000; ++k) {
        const Sec& s = secs[rng.bounded(3000)];
        float x = s.cx + static_cast<float>(rng.randf_range(-9, 9));
        float z = s.cz + static_cast<float>(rng.randf_range(-9, 9));
        auto n = t.nearest_road(x, z);
        ASSERT_TRUE(n.has_value());
        // Points without a section within 8.9 m are left out, as the hashed search is held to
        // agree with the full scan only up to 9 m.
        if (n->dist >= 8.9f) continue;
        ++near;
        const Sec& m = secs[n->index];
        // The expected answer is worked out from the section the full scan found: along is the
        // offset on its tangent, lateral the offset on its right, (-tz, tx).
        float along = (x - m.cx) * m.tx + (z - m.cz) * m.tz;
        float lateral = -(x - m.cx) * m.tz + (z - m.cz) * m.tx;
        bool inside = std::fabs(lateral) < 8.5f && std::fabs(along) < 4.0f;
        // Right on the corridor's edge rounding may go either way.
        if (std::fabs(std::fabs(lateral) - 8.5f) < 1e-3f || std::fabs(std::fabs(along) - 4.0f) < 1e-3f) continue;
        EXPECT_EQ(t.on_road(x, z), inside) << x << "," << z;
    }
    // Guards against a run in which nearly all points were skipped: over half of the 5000 must lie
    // near the road.
    EXPECT_GT(near, 2500);
}
