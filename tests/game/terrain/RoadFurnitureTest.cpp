// The road furniture and the street lamps on the baked road: what is placed
// and where, how it is batched, and the lamps by day and by night.
#include <algorithm>
#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "game/terrain/RoadFurniture.h"
#include "game/terrain/RoadView.h"
#include "game/terrain/TerrainData.h"
#include "support/BakedFolders.h"

using namespace hv;

namespace {

class RoadFurnitureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {}
    void SetUp() override {
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        ASSERT_TRUE(t.load_heights("data/heights.bin"));
        ASSERT_TRUE(t.load_road_surface("data/road_surface.json", "data/road_surface.bin"));
        rf.terrain = &t;
        rf.build(RoadView::read_guardrails("data/guardrails.json").segments);
        ASSERT_GT(rf.total_length, 30000.0f);
    }
    std::vector<const InstancedBatch*> batches(const std::string& prefix) const {
        std::vector<const InstancedBatch*> out;
        for (const auto& c : rf.children())
            if (auto* b = dynamic_cast<const InstancedBatch*>(c.get()))
                if (b->name().rfind(prefix, 0) == 0) out.push_back(b);
        return out;
    }
    int lights_shown() const {
        return int(
            std::count_if(rf.lamp_lights.begin(), rf.lamp_lights.end(), [](const Light* l) { return l->visible(); }));
    }

    hvtest::LogCapture log;
    hvtest::BakedFolders baked;
    TerrainData t;
    RoadFurniture rf;
};

} // namespace

TEST_F(RoadFurnitureTest, FullRoadHasStonesPostsLampsAndLogsItsCounts) {
    EXPECT_GE(rf.count_of("km_stone"), 30);
    EXPECT_EQ(rf.count_of("km_text"), 2 * rf.count_of("km_stone"));
    EXPECT_GT(rf.count_of("post"), 500);
    EXPECT_GT(rf.count_of("lamp"), 40);
    EXPECT_EQ(rf.lamp_positions.size(), size_t(rf.count_of("lamp")));
    EXPECT_FALSE(rf.hairpin_spans.empty());
    EXPECT_TRUE(log.contains("road furniture: {\"km_stone\": "));
    // Stones, signs and lamp poles are solid; studs and posts are not.
    EXPECT_GE(rf.solids.size(), size_t(rf.count_of("km_stone") + rf.count_of("lamp")));
    for (const glm::vec3& s : rf.solids)
        EXPECT_TRUE(s.z == 0.22f || s.z == 0.12f || s.z == 0.2f) << s.z;
}

TEST_F(RoadFurnitureTest, LookupsByDistanceHoldAtBothEnds) {
    const int first = rf._starts.at("main").first, count = rf._starts.at("main").second;
    EXPECT_EQ(rf.main_index(-50.0f), first);
    EXPECT_EQ(rf.main_index(rf.total_length + 500.0f), first + count - 1);
    const int i = rf.main_index(1234.0f);
    EXPECT_GE(rf._dist(i), 1234.0f);
    EXPECT_LT(rf._dist(i - 1), 1234.0f);
    // A point beside the road lies its half width plus `beyond` from the centre.
    const float* s = t.section(i);
    const glm::vec3 p = rf.side_point(i, -1, 2.0f);
    EXPECT_NEAR(glm::length(glm::vec2(p.x - s[TerrainData::CX], p.z - s[TerrainData::CZ])),
                s[TerrainData::HW_LEFT] + 2.0f, 0.01f);
    EXPECT_NEAR(p.y, t.height_at(p.x, p.z), 1e-4f);
}

TEST_F(RoadFurnitureTest, BatchesByKindAndStretchWithoutShadows) {
    EXPECT_EQ(RoadFurniture::chunk_of(399.9f), 0);
    EXPECT_EQ(RoadFurniture::chunk_of(400.0f), 1);
    // Mall Road pieces are filed far beyond the main road, so their chunks never mix.
    const int mall_chunk = RoadFurniture::chunk_of(RoadFurniture::MALL_FILING);
    const int last_main = RoadFurniture::chunk_of(rf.total_length);
    EXPECT_GT(mall_chunk, last_main);
    int mall = 0, main = 0;
    for (const InstancedBatch* b : batches("stud_edge_")) {
        const int chunk = std::stoi(b->name().substr(10));
        (chunk >= mall_chunk ? mall : main) += 1;
        EXPECT_FALSE(b->cast_shadow());
        EXPECT_GT(b->instance_count(), 0u);
    }
    EXPECT_GT(mall, 0);
    EXPECT_GT(main, 0);
    // Thousands of pieces, a few hundred batches: one per kind, stretch and surface.
    size_t n = 0, pieces = 0;
    for (const auto& c : rf.children())
        if (auto* b = dynamic_cast<const InstancedBatch*>(c.get())) {
            ++n;
            pieces += b->instance_count();
        }
    EXPECT_GT(pieces, 10000u);
    EXPECT_LT(n, 1000u);
}

TEST_F(RoadFurnitureTest, KathgodamRowAndHairpinLamps) {
    // Where a lamp's head hangs: 1.45 m beyond that edge, its arm reaching back
    // over the road 2.17 m, 7.7 m up.
    auto head = [&](float dist, int side) {
        const int i = rf.main_index(dist);
        return rf.side_point(i, side, 1.45f) - rf._right(i) * float(side) * 2.17f + glm::vec3(0.0f, 7.7f, 0.0f);
    };
    auto lamp_near = [&](const glm::vec3& p, float within) {
        for (const glm::vec3& l : rf.lamp_positions)
            if (glm::distance(l, p) < within) return true;
        return false;
    };
    // 30 m to 866 m every 38 m: the first 23 lamps, alternating from the left.
    ASSERT_GT(rf.lamp_positions.size(), 24u);
    for (int k = 0; k < 23; ++k) {
        SCOPED_TRACE(testing::Message() << "Kathgodam lamp " << k);
        EXPECT_LT(glm::distance(rf.lamp_positions[size_t(k)], head(30.0f + 38.0f * float(k), k % 2 ? 1 : -1)), 0.01f);
    }
    // The Nainital row's first lamp carries the alternation on: the 24th lamp, on the right.
    const glm::vec3 n24 = head(rf.total_length - 1600.0f, 1);
    EXPECT_LT(glm::distance(glm::vec2(rf.lamp_positions[23].x, rf.lamp_positions[23].z), glm::vec2(n24.x, n24.z)),
              0.01f);
    // One lamp at the middle of each hairpin between the two rows, on the outside of
    // the bend; none for a hairpin inside either row's stretch.
    int lit = 0;
    for (const auto& h : rf.hairpin_spans) {
        const float mid = 0.5f * (h.start + h.end);
        const int outside = h.turns_left ? 1 : -1;
        SCOPED_TRACE(testing::Message() << "hairpin at " << mid << " m");
        const bool due = mid > 900.0f && mid < rf.total_length - 1600.0f;
        EXPECT_EQ(lamp_near(head(mid, outside), 0.01f), due);
        EXPECT_FALSE(lamp_near(head(mid, -outside), 0.5f)) << "never on the inside";
        lit += due;
    }
    EXPECT_GT(lit, 0) << "the road has hairpins between the rows";
}

// Each kilometre stone's two painted faces, found beside the stone: the one that
// looks down the road at climbers reads the kilometres still to Nainital, the one
// that looks up it the kilometres come from Kathgodam.
TEST_F(RoadFurnitureTest, KilometreStonesReadNainitalToClimbersAndKathgodamBehind) {
    struct Face {
        glm::vec3 pos, look;
        int tile;
    };
    std::vector<Face> faces;
    const glm::vec2 atlas(float(RoadFurniture::KM_COLS * RoadFurniture::KM_TILE_W),
                          float(2 * RoadFurniture::KM_MAX / RoadFurniture::KM_COLS * RoadFurniture::KM_TILE_H));
    for (const InstancedBatch* b : batches("km_text_"))
        for (const auto& inst : b->instances()) {
            const glm::mat4 xf = b->transform() * inst.transform;
            const int col = int(std::lround(inst.custom.x * atlas.x / float(RoadFurniture::KM_TILE_W)));
            const int row = int(std::lround(inst.custom.y * atlas.y / float(RoadFurniture::KM_TILE_H)));
            const glm::vec3 z(xf[2]);
            faces.push_back(
                {glm::vec3(xf[3]), glm::normalize(glm::vec3(z.x, 0.0f, z.z)), row * RoadFurniture::KM_COLS + col});
        }
    const int last = int(std::floor(rf.total_length / 1000.0f));
    for (int k : {0, 1, 17, last}) {
        const float dist = rf.total_length - 1000.0f * float(k);
        SCOPED_TRACE(testing::Message() << "stone " << k << " km from Nainital, " << dist << " m up the road");
        ASSERT_GE(dist, 30.0f);
        const int i = rf.main_index(dist);
        const glm::vec3 stone = rf.side_point(i, -1, 1.25f), down = -rf.dir_at(i);
        std::vector<const Face*> here;
        for (const Face& f : faces)
            if (glm::distance(glm::vec2(f.pos.x, f.pos.z), glm::vec2(stone.x, stone.z)) < 0.3f) here.push_back(&f);
        ASSERT_EQ(here.size(), 2u);
        const Face* front = glm::dot(here[0]->look, down) > 0.0f ? here[0] : here[1];
        const Face* back = front == here[0] ? here[1] : here[0];
        // The front turns toward climbers (and a little toward the road), the back away.
        EXPECT_GT(glm::dot(front->look, down), 0.9f);
        EXPECT_LT(glm::dot(back->look, down), -0.9f);
        EXPECT_GT(glm::dot(glm::vec3(front->pos - stone), down), 0.05f) << "painted on the climbers' side";
        EXPECT_LT(glm::dot(glm::vec3(back->pos - stone), down), -0.05f);
        EXPECT_EQ(front->tile, k) << "NAINITAL k KM";
        EXPECT_EQ(back->tile, RoadFurniture::KM_MAX + int(std::lround(dist / 1000.0f))) << "KATHGODAM n KM";
    }
}

// Edge posts, found back on their sections: pairs 12 m apart on a bend under 70 m,
// 26 m under 220 m and 70 m on the open road, each at the first section that far
// on; through a hairpin (and 6 m either side) only the post on the inside.
TEST_F(RoadFurnitureTest, EdgePostsSpacedByTheBendAndOnlyInsideHairpins) {
    std::map<int, int> sides; // section -> bit 1 left, bit 2 right
    for (const InstancedBatch* b : batches("post_"))
        for (const auto& inst : b->instances()) {
            const glm::vec3 p = glm::vec3((b->transform() * inst.transform)[3]);
            const auto near = t.nearest_road(p.x, p.z);
            ASSERT_TRUE(near);
            bool found = false;
            for (int j = std::max(near->index - 40, 0);
                 j <= std::min(near->index + 40, t.section_count() - 1) && !found; ++j)
                for (int side : {-1, 1}) {
                    const glm::vec3 q = rf.side_point(j, side, 0.8f);
                    if (glm::distance(glm::vec2(q.x, q.z), glm::vec2(p.x, p.z)) < 0.02f) {
                        sides[j] |= side < 0 ? 1 : 2;
                        found = true;
                        break;
                    }
                }
            ASSERT_TRUE(found) << "a post beside no section's edge at " << p.x << ", " << p.z;
        }
    ASSERT_GT(sides.size(), 250u);
    bool tight = false, middling = false, open = false, pinned = false;
    for (auto it = sides.begin(); it != sides.end(); ++it) {
        const int i = it->first;
        const float d = rf._dist(i), r = std::fabs(rf._radius(i));
        SCOPED_TRACE(testing::Message() << "posts at " << d << " m, radius " << r << " m");
        bool in_pin = false;
        for (const auto& h : rf.hairpin_spans)
            in_pin = in_pin || (h.start - 6.0f < d && d < h.end + 6.0f);
        const int inside = rf._radius(i) > 0.0f ? 2 : 1;
        EXPECT_EQ(it->second, in_pin ? inside : 3);
        pinned = pinned || in_pin;
        auto next = std::next(it);
        if (next == sides.end()) break;
        const float gap = r < 70.0f ? 12.0f : r < 220.0f ? 26.0f : 70.0f;
        (gap == 12.0f ? tight : gap == 26.0f ? middling : open) = true;
        EXPECT_GE(rf._dist(next->first), d + gap - 1e-3f);
        EXPECT_LT(rf._dist(next->first - 1), d + gap) << "the first section that far on";
    }
    EXPECT_TRUE(tight && middling && open && pinned) << "every spacing and a hairpin seen";
}

TEST_F(RoadFurnitureTest, LampsOffByDayOnAtNight) {
    const glm::vec3 cam = rf.lamp_positions[0] + glm::vec3(0.0f, -6.0f, 0.0f);
    const glm::vec3 fwd(0.0f, 0.0f, -1.0f);
    // By day: no glow, no pools or halos, no lights, and update moves none.
    EXPECT_FLOAT_EQ(rf.night_level(), 0.0f);
    rf.update(1.0f, cam, fwd, true, cam);
    EXPECT_EQ(lights_shown(), 0);
    for (const InstancedBatch* b : batches("lamp_pool_"))
        EXPECT_FALSE(b->visible());
    for (const InstancedBatch* b : batches("lamp_halo_"))
        EXPECT_FALSE(b->visible());

    rf.set_night(1.0f);
    rf.update(0.016f, cam, fwd, true, cam);
    int near = 0;
    for (const glm::vec3& h : rf.lamp_positions)
        near += glm::distance(h, cam) <= RoadFurniture::LIGHT_REACH;
    EXPECT_EQ(lights_shown(), std::min(near, RoadFurniture::LAMP_LIGHTS));
    // The nearest lamp gets a light half a metre under its head.
    EXPECT_LT(glm::distance(rf.lamp_lights[0]->position(), rf.lamp_positions[0] - glm::vec3(0, 0.5f, 0)), 0.01f);
    for (const InstancedBatch* b : batches("lamp_pool_"))
        EXPECT_TRUE(b->visible());
    for (const auto& l : rf.lamp_lights)
        EXPECT_FLOAT_EQ(l->energy, 6.0f);

    // Far from every lamp, the next reassignment hides them all.
    rf.update(0.5f, cam, fwd, true, cam + glm::vec3(5000.0f, 0.0f, 0.0f));
    EXPECT_EQ(lights_shown(), 0);

    // Back to day: everything goes out at once.
    rf.set_night(0.0f);
    EXPECT_EQ(lights_shown(), 0);
}

TEST_F(RoadFurnitureTest, NightLevelIgnoresTinyChangesAndIsHeld) {
    rf.set_night(0.5f);
    EXPECT_FLOAT_EQ(rf.night_level(), 0.5f);
    rf.set_night(0.503f);
    EXPECT_FLOAT_EQ(rf.night_level(), 0.5f);
    rf.set_night(1.7f);
    EXPECT_FLOAT_EQ(rf.night_level(), 1.0f);
    rf.set_night(std::nanf(""));
    EXPECT_FLOAT_EQ(rf.night_level(), 0.0f);
}

TEST_F(RoadFurnitureTest, HeadlightReachesEveryReflectiveSurface) {
    ASSERT_GE(rf._retro_mats.size(), 4u);
    rf.update(0.016f, {1, 2, 3}, {0, 0, -1}, true, {0, 0, 0});
    for (const auto& m : rf._retro_mats) {
        EXPECT_FLOAT_EQ(m->get_float("lamp_power"), 1.0f);
        EXPECT_EQ(m->get_vec("lamp_pos"), glm::vec4(1, 2, 3, 1));
    }
    rf.update(0.016f, {1, 2, 3}, {0, 0, -1}, false, {0, 0, 0});
    for (const auto& m : rf._retro_mats)
        EXPECT_FLOAT_EQ(m->get_float("lamp_power"), 0.0f);
}

TEST(RoadFurnitureNoRoad, WarnsAndPlacesNothing) {
    hvtest::LogCapture log;
    TerrainData t;
    RoadFurniture rf;
    rf.terrain = &t;
    rf.build(json::array());
    EXPECT_TRUE(log.contains("road furniture: no baked road surface"));
    EXPECT_EQ(rf.total_length, 0.0f);
    EXPECT_TRUE(rf.children().empty());
    EXPECT_TRUE(rf.solids.empty());
}
