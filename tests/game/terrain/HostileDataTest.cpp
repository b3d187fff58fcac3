// Data files made to hurt the world's loaders (as an update pack could deliver
// them): a road range that overflows, absurd heights and points, a huge height
// field and guardrails over the whole road. Each is refused or held in bounds.
#include <cmath>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "TerrainFixture.h"
#include "TestUtil.h"
#include "engine/render/InstancedBatch.h"
#include "game/terrain/RoadView.h"
#include "game/world/World.h"

using namespace hv;
using namespace hvtest;

TEST(HostileData, RoadRangeWhoseEndOverflowsIsRefused) {
    DataFolder data;
    LogCapture log;
    TerrainData t;
    // 2^63 - 16 + 16 wraps round to a negative number and used to pass the range
    // check, writing before the section arrays.
    json meta = surface_meta({{0, 16}});
    meta["roads"][0]["start"] = 9223372036854775792LL;
    EXPECT_FALSE(load_world(t, data, 100.0f, straight(1000, 1000, 16, 100.0f), meta));
    EXPECT_TRUE(log.contains("road 1 runs past the body"));
    EXPECT_FALSE(t.has_road_bake());
    EXPECT_EQ(t.section_count(), 0);

    // A start past the body with a small count, and a count past it from 0, too.
    for (auto range : {std::pair<long long, long long>{17, 0}, {0, 17}, {16, 1}}) {
        TerrainData u;
        json m = surface_meta({{0, 16}});
        m["roads"][0]["start"] = range.first;
        m["roads"][0]["count"] = range.second;
        EXPECT_FALSE(load_world(u, data, 100.0f, straight(1000, 1000, 16, 100.0f), m)) << range.first;
    }
}

TEST(HostileData, HugeButFiniteHeightsAreRefused) {
    DataFolder data;
    LogCapture log;
    TerrainData t;
    data.write("heights.bin", grid_bytes([](int c, int) { return c % 2 ? 3.4e38f : -3.4e38f; }));
    EXPECT_FALSE(t.load_heights("data/heights.bin"));
    EXPECT_TRUE(log.contains("samples outside"));
    // The ground is flat and every query stays a number.
    EXPECT_EQ(t.height_at(5000, 5000), 0.0f);
    EXPECT_TRUE(std::isfinite(t.normal_at(5000, 5000).y));
}

TEST(HostileData, HugeHeightFileIsRefusedBeforeItIsRead) {
    DataFolder data;
    LogCapture log;
    ASSERT_TRUE(data.write("heights.bin", ""));
    // A sparse file of 2 GiB: reading it whole would take the time and the memory.
    const std::string path = Vfs::main().real_path("data/heights.bin");
    ASSERT_FALSE(path.empty());
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 2LL << 30), 0);
    ::close(fd);
    TerrainData t;
    EXPECT_FALSE(t.load_heights("data/heights.bin"));
    EXPECT_TRUE(log.contains("TerrainData: unexpected sample count 536870912"));
    EXPECT_EQ(t.heights.size(), 901u * 901u);
}

TEST(HostileData, SectionsOutsideTheWorldAreRefused) {
    struct Case {
        const char* what;
        int field;
        float value;
    };
    const Case cases[] = {
        {"centre far away", TerrainData::CX, 1e30f},
        {"centre below zero", TerrainData::CZ, -50.0f},
        {"height of 3e38", TerrainData::CY, 3e38f},
        {"half width of a kilometre", TerrainData::HW_LEFT, 1000.0f},
        {"edge rise of 1e20", TerrainData::RISE_RIGHT, 1e20f},
        {"tangent of length 1e9", TerrainData::TX, 1e9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataFolder data;
        LogCapture log;
        TerrainData t;
        std::vector<Sec> secs = straight(1000, 1000, 16, 100.0f);
        float* f = &secs[7].cx;
        f[c.field] = c.value;
        EXPECT_FALSE(load_world(t, data, 100.0f, secs, surface_meta({{0, 16}})));
        EXPECT_TRUE(log.contains("section 7 lies outside the world or out of range"));
        EXPECT_TRUE(std::isfinite(t.height_at(1020, 1000)));
    }
}

TEST(HostileData, RoadPointsOutsideTheWorldAreDropped) {
    DataFolder data;
    LogCapture log;
    data.write("road.json", R"({"main": [[100,500,100],[1e300,0,1e300],[110,500,100],[120,9e9,100],[-5,0,0],)"
                            R"([130,500,100]]})");
    World w;
    w._load_data();
    ASSERT_EQ(w.road_points.size(), 3u);
    EXPECT_FLOAT_EQ(w.road_total, 30.0f);
    EXPECT_TRUE(log.contains("world: road.json \"main\" has 3 bad points — skipped"));
    for (float d : {-10.0f, 0.0f, 15.0f, 1e30f}) {
        auto rp = w.road_point_at(d);
        ASSERT_TRUE(rp.has_value());
        EXPECT_TRUE(std::isfinite(rp->pos.x) && std::isfinite(rp->pos.y) && std::isfinite(rp->pos.z));
    }
}

TEST(HostileData, GuardrailsOverTheWholeRoadAreCapped) {
    DataFolder data;
    LogCapture log;
    TerrainData t;
    const int n = 400;
    json meta = surface_meta({{0, n}});
    json mps = json::array();
    for (int i = 0; i < n; ++i)
        mps.push_back(i);
    meta["main_point_section"] = mps;
    ASSERT_TRUE(load_world(t, data, 100.0f, straight(1000, 1000, n, 100.0f), meta));
    RoadView view;
    view.terrain = &t;
    // 2,000 spans, each over the whole road: a million posts before the cap.
    json spans = json::array();
    for (int i = 0; i < 2000; ++i)
        spans.push_back({{"start_idx", 0}, {"end_idx", n - 1}, {"side", i % 2 ? "left" : "right"}});
    EXPECT_EQ(view.build_guardrails(spans), 2);
    auto* posts = view.find<InstancedBatch>("GuardrailPosts", false);
    ASSERT_NE(posts, nullptr);
    EXPECT_EQ(posts->instance_count(), static_cast<size_t>(n));
    EXPECT_TRUE(log.contains("road: guardrails.json asks for more rail than the road has; 2 spans kept"));
}
