// The meadow: its lattices, the road distance map's bytes (never wrapping from
// far to near) and, on the baked world, the phone layer and the bare patches.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "../world/BootFixture.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Material.h"
#include "game/nature/Meadow.h"
#include "game/terrain/TerrainData.h"
#include "game/world/GameSettings.h"
#include "game/world/World.h"

using namespace hv;

TEST(MeadowMap, RoadByteHoldsQuarterMetresAndNeverWraps) {
    struct Case {
        float metres;
        int byte;
    } cases[] = {{0.0f, 0},     {0.24f, 0},   {0.25f, 1},   {8.9f, 35},   {63.5f, 254},
                 {63.75f, 255}, {64.0f, 255}, {64.3f, 255}, {70.0f, 255}, {81.0f, 255},
                 {128.1f, 255}, {1e9f, 255},  {-1.0f, 255}, {NAN, 255},   {INFINITY, 255}};
    for (const Case& c : cases) EXPECT_EQ(int(Meadow::road_byte(c.metres)), c.byte) << c.metres << " m";
}

TEST(MeadowMap, EveryTexelReadsItsNearestSampleOrFar) {
    // A short road across the world's middle; every texel near it must read the
    // distance to its nearest sample in whole quarter metres, and one whose
    // samples are all 63.75 m or more away must read 255 (a byte cast would wrap
    // 64..80 m round to 0..63 and put a road under far grass).
    const std::vector<glm::vec3> line = {{12000.0f, 0.0f, 14000.0f}, {12120.0f, 0.0f, 14030.0f},
                                         {12200.0f, 0.0f, 14150.0f}};
    const std::vector<uint8_t> map = Meadow::road_map({line});
    ASSERT_EQ(map.size(), size_t(Meadow::ROAD_PX) * Meadow::ROAD_PX);
    std::vector<glm::vec2> samples;
    for (size_t k = 0; k + 1 < line.size(); ++k) {
        const glm::vec3 a = line[k], b = line[k + 1];
        const int n = std::max(1, int(std::ceil(glm::length(glm::vec2(b.x - a.x, b.z - a.z)) / Meadow::ROAD_STEP)));
        for (int s = 0; s < n; ++s) {
            const glm::vec3 q = a + (b - a) * (float(s) / float(n));
            samples.push_back({q.x, q.z});
        }
    }
    const float tw = TerrainData::WORLD_W / Meadow::ROAD_PX, td = TerrainData::WORLD_D / Meadow::ROAD_PX;
    int far_in_reach = 0, checked = 0;
    for (int z = int(13900 / td); z <= int(14250 / td); ++z)
        for (int x = int(11900 / tw); x <= int(12300 / tw); ++x) {
            const glm::vec2 c((x + 0.5f) * tw, (z + 0.5f) * td);
            float best = INFINITY;
            bool reached = false;
            for (const glm::vec2& s : samples) {
                const int sx = int(std::floor(s.x / tw)), sz = int(std::floor(s.y / td));
                if (std::abs(sx - x) > Meadow::ROAD_REACH_TEXELS || std::abs(sz - z) > Meadow::ROAD_REACH_TEXELS)
                    continue;
                reached = true;
                best = std::min(best, glm::length(c - s));
            }
            const int v = map[size_t(z) * Meadow::ROAD_PX + size_t(x)];
            ++checked;
            if (!reached || best >= 63.75f) {
                EXPECT_EQ(v, 255) << "texel " << x << "," << z << " nearest sample " << best << " m";
                if (reached) ++far_in_reach;
            } else {
                EXPECT_EQ(v, int(std::floor(4.0f * best))) << "texel " << x << "," << z;
            }
        }
    EXPECT_GT(checked, 500);
    EXPECT_GT(far_in_reach, 0) << "some texels within reach lie 64 m or more from every sample";
    // Far from any road the map is all 255.
    EXPECT_EQ(map[0], 255);
    EXPECT_EQ(map[size_t(Meadow::ROAD_PX) * Meadow::ROAD_PX - 1], 255);
}

TEST(MeadowMap, LatticesCoverTheirReachAndHoldEnoughClumps) {
    for (const Meadow::LayerShape& s : {Meadow::NEAR, Meadow::FAR, Meadow::FAR_PHONE}) {
        const std::vector<glm::ivec2> cells = Meadow::lattice(s);
        const int n = int(std::ceil(s.reach / s.cell));
        ASSERT_FALSE(cells.empty());
        EXPECT_EQ(cells.front().y, -n) << "rows of j from -n upward";
        EXPECT_EQ(cells.back().y, n);
        for (size_t k = 1; k < cells.size(); ++k)
            ASSERT_TRUE(cells[k - 1].y < cells[k].y || (cells[k - 1].y == cells[k].y && cells[k - 1].x < cells[k].x))
                << "i from -n upward within a row";
        for (const glm::ivec2& c : cells) EXPECT_LE(std::sqrt(float(c.x * c.x + c.y * c.y)) * s.cell, s.reach + s.cell);
    }
    EXPECT_GT(Meadow::lattice(Meadow::NEAR).size() + Meadow::lattice(Meadow::FAR).size(), 8000u);
}

namespace {

class MeadowWorld : public hvtest::BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        world = tree.root()->add<Node>("Scene")->add<World>();
        ASSERT_TRUE(world->is_booted());
        meadow = dynamic_cast<Meadow*>(world->meadow);
        ASSERT_TRUE(meadow && meadow->built());
    }
    void choose_preset(int preset) {
        world->settings->set_value("graphics/preset", preset);
        world->on_setting_changed("graphics/preset");
        world->_apply_quality();
    }
    World* world = nullptr;
    Meadow* meadow = nullptr;
};

} // namespace

TEST_F(MeadowWorld, RoadMapNearTheRoadAndPhoneLayer) {
    EXPECT_GT(meadow->clumps, 8000u);
    const float tw = TerrainData::WORLD_W / Meadow::ROAD_PX, td = TerrainData::WORLD_D / Meadow::ROAD_PX;
    const glm::vec3 p = world->road_points[world->road_points.size() / 2];
    const int v = meadow->road_bytes[size_t(p.z / td) * Meadow::ROAD_PX + size_t(p.x / tw)];
    EXPECT_LT(v / 4.0f, 9.0f);

    choose_preset(GameSettings::LOW);
    EXPECT_FALSE(meadow->near_layer->visible());
    EXPECT_FLOAT_EQ(meadow->far_layer->material()->get_float("reach"), Meadow::FAR_PHONE.reach);
    EXPECT_FLOAT_EQ(meadow->far_layer->material()->get_float("cell"), Meadow::FAR_PHONE.cell);
    choose_preset(GameSettings::HIGH);
    EXPECT_TRUE(meadow->near_layer->visible());
    EXPECT_FLOAT_EQ(meadow->far_layer->material()->get_float("reach"), Meadow::FAR.reach);
    EXPECT_FLOAT_EQ(meadow->far_layer->material()->get_float("cell"), Meadow::FAR.cell);
}

TEST_F(MeadowWorld, BarePatchesKeepTheFirstEight) {
    std::vector<glm::vec3> spots;
    for (int i = 0; i < 10; ++i) spots.push_back({100.0f + i, 200.0f, 4.6f});
    meadow->set_patches(spots);
    EXPECT_EQ(meadow->patch_count, 8);
    for (const auto& m : meadow->materials()) {
        EXPECT_FLOAT_EQ(m->get_float("patch_count"), 8.0f);
        const std::vector<float> bare = m->get_float_array("bare");
        ASSERT_EQ(bare.size(), 24u);
        EXPECT_FLOAT_EQ(bare[21], 107.0f) << "the eighth spot is the last kept";
    }
    meadow->set_patches({});
    EXPECT_EQ(meadow->patch_count, 0);
    for (const auto& m : meadow->materials()) EXPECT_FLOAT_EQ(m->get_float("patch_count"), 0.0f);
}
