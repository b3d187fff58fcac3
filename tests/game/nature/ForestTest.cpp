// The forest read from small hand-made data files: damaged groups skipped,
// keep-outs, trunk radii and the hand-over from a model to its far card.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Vfs.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "game/nature/Forest.h"
#include "game/terrain/ViewSolids.h"
#include "game/world/SettingsApply.h"

using namespace hv;

namespace {

std::string records(const std::vector<std::vector<float>>& recs) {
    std::string out;
    for (const auto& r : recs)
        out.append(reinterpret_cast<const char*>(r.data()), r.size() * sizeof(float));
    return out;
}

class ForestData : public testing::Test {
protected:
    void TearDown() override {
        if (_mounted) Vfs::main().unmount(dir.file("data"));
    }
    void put(const json& doc, const std::string& bin) {
        ASSERT_TRUE(dir.write("data/forest.json", Json::dump(doc)));
        ASSERT_TRUE(dir.write("data/forest.bin", bin));
        if (!_mounted) Vfs::main().mount_dir(dir.file("data"), "data");
        _mounted = true;
    }
    static json doc(json groups, int rf = 8) {
        json d = json::object();
        d["kinds"] = json::array({"conifer_a", "young", "ph_island", "not_a_kind"});
        d["record_floats"] = rf;
        d["groups"] = std::move(groups);
        d["collide_rocks"] = json::array({json::array({1.0, 2.0, 0.5})});
        d["collide_trees"] = json::array();
        d["showcase"] = json{{"x", 1.0}, {"y", 2.0}, {"z", 3.0}, {"height", 8.0}};
        return d;
    }
    static std::vector<InstancedBatch*> batches(Forest& f) {
        std::vector<InstancedBatch*> out;
        for (const auto& c : f.children())
            if (auto* b = dynamic_cast<InstancedBatch*>(c.get())) out.push_back(b);
        return out;
    }
    hvtest::TempDir dir;
    hvtest::LogCapture log;
    bool _mounted = false;
};

} // namespace

TEST_F(ForestData, MissingFilesLeaveNoForest) {
    Forest f;
    f.build({});
    EXPECT_TRUE(log.contains("forest: data/forest.json or forest.bin missing — no forest"));
    EXPECT_EQ(f.tree_count, 0u);
    EXPECT_TRUE(f.collide_rocks.empty());
    EXPECT_TRUE(batches(f).empty());
    EXPECT_FLOAT_EQ(f.showcase_tree_h, 9.0f);
}

TEST_F(ForestData, DamagedGroupsAreSkippedAndTheRestStands) {
    const std::vector<std::vector<float>> recs = {
        {10, 5, 10, 1, 0, 1, 1, 1}, {30, 5, 10, 1, 0, 1, 1, 1}, {50, 5, 10, 1, 0, 1, 1, 1}};
    put(doc(json::array({
            json::array({0, 30, 10, 0, 2}),  // good: two conifers
            json::array({3, 30, 10, 0, 1}),  // kind not in the table
            json::array({9, 30, 10, 0, 1}),  // kind index past the list
            json::array({0, 30, 10, 2, 2}),  // runs past the last record
            json::array({0, 30, 10, -1, 1}), // negative first
            json::array({0, "x", 10, 0, 1}), // centre not a number
            json::array({0, 30, 10}),        // too short
            json::array({1, 50, 10, 2, 1}),  // good: one young tree
        })),
        records(recs));
    Forest f;
    f.build({});
    EXPECT_EQ(f.group_count, 2u);
    EXPECT_EQ(f.groups_skipped, 6u);
    EXPECT_EQ(f.instance_count, 3u);
    EXPECT_EQ(f.tree_count, 2u); // the young tree has no trunk
    EXPECT_TRUE(log.contains("forest: group 1 skipped"));
    EXPECT_TRUE(log.contains("forest: group 3 skipped: records run past the end"));
    EXPECT_TRUE(log.contains("forest: 3 plants in 2 groups; 2 solid trunks, 1 rocks"));
    EXPECT_EQ(f.collide_rocks.size(), 1u);
    EXPECT_FLOAT_EQ(f.showcase_tree_h, 8.0f);
}

TEST_F(ForestData, RecordSizeAndFileLengthAreChecked) {
    struct Case {
        int rf;
        size_t bytes;
    } cases[] = {{7, 7 * 4 * 2}, {8, 8 * 4 + 3}, {10, 8 * 4 * 3}};
    for (const Case& c : cases) {
        put(doc(json::array({json::array({0, 0, 0, 0, 1})}), c.rf), std::string(c.bytes, '\0'));
        Forest f;
        f.build({});
        EXPECT_EQ(f.group_count, 0u) << c.rf;
        EXPECT_TRUE(batches(f).empty()) << c.rf;
    }
    // Records longer than eight floats: the rest of each record is skipped.
    put(doc(json::array({json::array({0, 0, 0, 1, 1})}), 10),
        records({{0, 0, 0, 1, 0, 1, 1, 1, 9, 9}, {40, 3, 0, 1, 0, 1, 1, 1, 9, 9}}));
    Forest f;
    f.build({});
    EXPECT_EQ(f.group_count, 1u);
    ASSERT_FALSE(f.tree_grid.find(2, 0).empty());
    EXPECT_FLOAT_EQ(f.tree_grid.find(2, 0)[0], 40.0f);
}

TEST_F(ForestData, KeepOutIsASquareOfTwentySixMetres) {
    put(doc(json::array({json::array({0, 100, 100, 0, 3}), json::array({0, 400, 100, 3, 1})})),
        records({{112.9f, 0, 112.9f, 1, 0, 1, 1, 1},
                 {113, 0, 100, 1, 0, 1, 1, 1},
                 {100, 0, 113, 1, 0, 1, 1, 1},
                 {101, 0, 101, 1, 0, 1, 1, 1}}));
    Forest f;
    // The second group's centre is 300 m from the point: its plant beside it stays.
    f.build({glm::vec2(100.0f, 100.0f)});
    EXPECT_EQ(f.tree_count, 3u);
    EXPECT_EQ(f.instance_count, 4u); // the hidden plant still counts
    const auto b = batches(f);
    ASSERT_FALSE(b.empty());
    EXPECT_FLOAT_EQ(b[0]->instance(0).transform[1][1], 0.0f);
    EXPECT_FLOAT_EQ(b[0]->instance(1).transform[1][1], 1.0f);
}

// A picture worn by two kinds is decoded once: the broadleaf's card and the
// island tree's far card draw the same texture.
TEST_F(ForestData, KindsWearingOnePictureShareItsTexture) {
    const char* assets = std::getenv("HILLVANE_ASSETS_DIR");
    if (!assets || !Files::exists(Files::join(assets, "nature/card_broadleaf_b.png")))
        GTEST_SKIP() << "needs the baked card pictures";
    json d = doc(json::array({json::array({0, 0, 0, 0, 2}), json::array({1, 200, 0, 2, 1})}));
    d["kinds"] = json::array({"broadleaf_b", "ph_island"});
    put(d, records({{0, 0, 0, 1, 0, 1, 1, 1}, {3, 0, 0, 1, 0, 1, 1, 1}, {200, 0, 0, 1, 0, 1, 1, 1}}));
    Vfs::main().mount_dir(assets, "assets");
    Forest f;
    f.build({});
    std::shared_ptr<Texture> broad, island;
    for (InstancedBatch* b : batches(f)) {
        if (!b->material() || !b->material()->has_param("card_tex")) continue;
        (b->name().rfind("broadleaf_b_", 0) == 0 ? broad : island) = b->material()->get_texture("card_tex");
    }
    Vfs::main().unmount(assets);
    ASSERT_NE(broad, nullptr);
    ASSERT_NE(island, nullptr);
    EXPECT_EQ(broad.get(), island.get());
    EXPECT_FALSE(broad->image().empty());
    // Both the broadleaf's trunks stand in their cell.
    ASSERT_FALSE(f.tree_grid.find(0, 0).empty());
    EXPECT_EQ(f.tree_grid.find(0, 0).size(), 6u);
}

// Eight conifers in a ring of 30 m round a camera at the ring's middle: each
// view draws the ones in its sight and none behind it, the instances stay put
// while the view does, a plant taken out is never drawn again, and the group's
// bounds (which its distance band reads) stay the whole ring's.
TEST_F(ForestData, EachViewDrawsThePlantsInItsSight) {
    std::vector<std::vector<float>> recs;
    for (int k = 0; k < 8; ++k) {
        const float a = float(k) * 0.25f * glm::pi<float>();
        recs.push_back({30.0f * std::cos(a), 4.0f, 30.0f * std::sin(a), 1.0f, 0.1f * float(k), 0.2f, 0.5f, 0.9f});
    }
    put(doc(json::array({json::array({0, 0, 0, 0, 8})})), records(recs));
    Forest f;
    f.build({});
    const auto all = batches(f);
    ASSERT_EQ(all.size(), 1u);
    InstancedBatch* b = all[0];
    // Before any view every plant draws, where and as its record says (the tint
    // kept to 16 bits a channel).
    ASSERT_EQ(b->drawn_count(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        const glm::vec3 at = glm::vec3(b->instance(i).transform[3]) + b->position();
        EXPECT_NEAR(glm::distance(at, glm::vec3(recs[i][0], 4.0f, recs[i][2])), 0.0f, 1e-4f) << i;
        EXPECT_NEAR(std::atan2(b->instance(i).transform[2].x, b->instance(i).transform[2].z), recs[i][4], 1e-5f);
        EXPECT_NEAR(b->instance(i).color.g, 0.5f, 1.0f / 65535.0f);
        EXPECT_NEAR(b->instance(i).color.b, 0.9f, 1.0f / 65535.0f);
    }
    const Aabb whole = b->local_aabb();
    const glm::mat4 proj = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.1f, 3000.0f);
    const glm::vec3 eye(0.0f, 6.0f, 0.0f);
    auto look = [&](glm::vec3 from, glm::vec3 dir) {
        b->prepare_view(from, proj * glm::lookAt(from, from + dir, glm::vec3(0, 1, 0)));
        // Which of the ring's plants draw, by their place round it.
        std::set<int> seen;
        for (size_t i = 0; i < b->drawn_count(); ++i) {
            const glm::vec3 at = glm::vec3(b->instance(i).transform[3]) + b->position();
            seen.insert(int(std::lround(std::atan2(at.z, at.x) / (0.25f * glm::pi<float>()) + 8.0f)) % 8);
        }
        return seen;
    };
    EXPECT_EQ(look(eye, {1, 0, 0}), (std::set<int>{7, 0, 1}));
    EXPECT_EQ(look(eye, {-1, 0, 0}), (std::set<int>{3, 4, 5}));
    EXPECT_EQ(look(eye, {0, 0, 1}), (std::set<int>{1, 2, 3}));
    // The same view again changes nothing to upload.
    const uint64_t v = b->version();
    EXPECT_EQ(look(eye, {0, 0, 1}), (std::set<int>{1, 2, 3}));
    EXPECT_EQ(b->version(), v);
    EXPECT_EQ(b->local_aabb().min, whole.min);
    EXPECT_EQ(b->local_aabb().max, whole.max);
    // Taken out for a house: gone from every later view.
    f.clear_round({glm::vec3(0.0f, 30.0f, 1.0f)});
    EXPECT_EQ(look(eye, {0, 0, 1}), (std::set<int>{1, 3}));
    // Seen from past the end of its band the group draws nothing.
    EXPECT_TRUE(look({5000.0f, 6.0f, 0.0f}, {-1, 0, 0}).empty());
}

TEST(ForestKinds, TrunkRadiiFollowTheScale) {
    const Forest::KindInfo* con = Forest::kind("conifer_a");
    const Forest::KindInfo* broad = Forest::kind("broadleaf_a");
    ASSERT_TRUE(con && broad);
    EXPECT_FLOAT_EQ(Forest::trunk_radius(*con, 0.35f), 0.0f);
    EXPECT_FLOAT_EQ(Forest::trunk_radius(*con, 0.36f), 0.18f);
    EXPECT_FLOAT_EQ(Forest::trunk_radius(*con, 2.5f), 0.7f);
    EXPECT_FLOAT_EQ(Forest::trunk_radius(*broad, 1.0f), 0.26f);
    for (const char* k : {"young", "boulder", "rock_moss", "log", "fern", "grass"})
        EXPECT_FLOAT_EQ(Forest::trunk_radius(*Forest::kind(k), 3.0f), 0.0f) << k;
    EXPECT_EQ(Forest::kind_info().size(), 13u);
}

// The island tree hands over to its far card at one distance whatever the
// detail setting: no gap where neither draws, no overlap where both do.
TEST_F(ForestData, ModelHandsOverToItsCardWithoutGapOrOverlap) {
    put(doc(json::array({json::array({2, 0, 0, 0, 1})})), records({{0, 1200, 0, 1, 0, 1, 1, 1}}));
    // With the baked assets the island tree's own model draws up to the hand-over.
    const char* assets = std::getenv("HILLVANE_ASSETS_DIR");
    const bool with_models = assets && Files::exists(Files::join(assets, "polyhaven/island_tree.glb"));
    if (with_models) Vfs::main().mount_dir(assets, "assets");
    Forest f;
    f.build({});
    const auto all = batches(f);
    std::vector<InstancedBatch*> model, card;
    for (InstancedBatch* b : all)
        (b->name().find(Forest::STAND_IN) != std::string::npos ? card : model).push_back(b);
    ASSERT_FALSE(card.empty());
    if (with_models) {
        EXPECT_FALSE(model.empty());
    }
    for (float k : {0.62f, 0.8f, 1.0f}) {
        SettingsApply::scale_draw_ranges(&f, k);
        const float hand = 150.0f * k;
        for (InstancedBatch* c : card) {
            EXPECT_FLOAT_EQ(c->visibility_range_begin(), hand) << k;
            EXPECT_FLOAT_EQ(c->visibility_range_end(), 1500.0f * k) << k;
        }
        for (InstancedBatch* m : model) {
            EXPECT_FLOAT_EQ(m->visibility_range_begin(), 0.0f) << k;
            EXPECT_FLOAT_EQ(m->visibility_range_end(), hand) << k;
        }
        // Just before the hand-over only the model draws, at it only the card.
        for (InstancedBatch* c : card) {
            EXPECT_FALSE(c->in_visibility_range(hand - 0.01f));
            EXPECT_TRUE(c->in_visibility_range(hand));
        }
        for (InstancedBatch* m : model) {
            EXPECT_TRUE(m->in_visibility_range(hand - 0.01f));
            EXPECT_FALSE(m->in_visibility_range(hand));
        }
    }
    // The batch stands at the plants' mean height, so the band is measured
    // from the trees, not from sea level.
    EXPECT_FLOAT_EQ(card[0]->position().y, 1200.0f);
    if (with_models) Vfs::main().unmount(assets);
}

TEST_F(ForestData, EachTreeWithATrunkLeavesItsCrownOverIt) {
    // A card conifer and a young tree (no trunk) of the first group.
    put(doc(json::array({json::array({0, 100, 100, 0, 1}), json::array({1, 100, 100, 1, 1})})),
        records({{100, 20, 100, 1.2f, 0, 1, 1, 1}, {104, 20, 100, 1, 0, 1, 1, 1}}));
    Forest f;
    ViewSolids solids;
    f.view_solids = &solids;
    f.build({});
    std::vector<float> all;
    for (const auto& cell : solids.crowns)
        all.insert(all.end(), cell.floats.begin(), cell.floats.end());
    ASSERT_EQ(all.size(), 5u) << "one crown, the young tree has none";
    // Over the trunk, clear of its bare foot, within the 8.83 m card scaled by 1.2.
    EXPECT_FLOAT_EQ(all[0], 100.0f);
    EXPECT_FLOAT_EQ(all[2], 100.0f);
    EXPECT_GT(all[1] - all[4], 20.0f + 0.5f);
    EXPECT_LE(all[1] + all[4], 20.0f + 8.83f * 1.2f + 0.01f);
    EXPECT_GT(all[3], 1.0f);
    EXPECT_LT(all[3], 4.73f * 1.2f * 0.5f);
    // The camera meets it from beside the tree, and not once it is cleared away.
    const glm::vec3 from(90.0f, 25.0f, 100.0f), east(1.0f, 0.0f, 0.0f);
    EXPECT_LT(solids.first_crown(from, east, 20.0f), 9.0f);
    solids.drop_crowns(f.clear_round({glm::vec3(100.0f, 100.0f, 0.5f)}));
    EXPECT_FLOAT_EQ(solids.first_crown(from, east, 20.0f), 20.0f);
}

TEST_F(ForestData, FarCardsThinTheSameWayEveryFrameAndOnlyWhenAsked) {
    // A row of cards running away from the camera, well past where thinning starts.
    std::vector<std::vector<float>> recs;
    for (int k = 0; k < 400; ++k)
        recs.push_back({0.5f * float(k % 4), 0.0f, 20.0f + 2.0f * float(k), 1.0f, 0.0f, 1.0f, 1.0f, 1.0f});
    put(doc(json::array({json::array({0, 0, 0, 0, 400})})), records(recs));
    Forest f;
    f.build({});
    const auto all = batches(f);
    ASSERT_EQ(all.size(), 1u);
    InstancedBatch* b = all[0];
    const glm::mat4 proj = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.1f, 3000.0f);
    const glm::vec3 eye(0.0f, 5.0f, 0.0f);
    const glm::mat4 vp = proj * glm::lookAt(eye, eye + glm::vec3(0, 0, 1), glm::vec3(0, 1, 0));
    auto drawn = [&](const glm::vec3& from) {
        b->prepare_view(from, proj * glm::lookAt(from, from + glm::vec3(0, 0, 1), glm::vec3(0, 1, 0)));
        std::vector<float> zs;
        for (size_t i = 0; i < b->drawn_count(); ++i)
            zs.push_back(b->instance(i).transform[3].z + b->position().z);
        return zs;
    };
    // Above Low every plant in sight draws, at its own size.
    b->prepare_view(eye, vp);
    ASSERT_EQ(b->drawn_count(), 400u);
    const std::shared_ptr<Mesh> full = b->mesh();
    f.set_card_thinning(ForestBatch::THIN_FROM, true);
    // A lighter card at Low: two quads and one cap.
    EXPECT_EQ(b->mesh()->positions.size(), 12u);
    const std::vector<float> thin = drawn(eye);
    // Near plants all stay; far ones fall to about a quarter, and the kept ones grow.
    size_t near = 0, far = 0;
    for (float z : thin) {
        near += z < ForestBatch::THIN_FROM - 5.0f;
        far += z > ForestBatch::THIN_QUARTER;
    }
    EXPECT_EQ(near, 88u);
    EXPECT_GT(float(far), 109.0f * 0.25f * 0.5f);
    EXPECT_LT(float(far), 109.0f * 0.25f * 1.5f);
    EXPECT_GT(b->instance(b->drawn_count() - 1).transform[1].y, 1.3f);
    // The same plants from frame to frame, and nothing to upload while the camera stays.
    const uint64_t v = b->version();
    EXPECT_EQ(drawn(eye), thin);
    EXPECT_EQ(b->version(), v);
    // Nor for a camera creeping less than the thinning's step.
    EXPECT_EQ(drawn(eye + glm::vec3(0.0f, 0.0f, 0.5f)), thin);
    EXPECT_EQ(b->version(), v);
    // A step towards them drops none: a plant nearer keeps its place.
    const std::vector<float> stepped = drawn(eye + glm::vec3(0.0f, 0.0f, 3.0f));
    for (float z : thin)
        EXPECT_NE(std::find(stepped.begin(), stepped.end(), z), stepped.end()) << z;
    // Above Low they thin from farther out, each card as it is: every plant to
    // 400 m, about half of those round 700-818 m, none of them grown nearer in.
    f.set_card_thinning(400.0f, false);
    EXPECT_EQ(b->mesh(), full);
    const std::vector<float> high = drawn(eye);
    size_t within = 0, beyond = 0;
    for (float z : high) {
        within += z < 395.0f;
        beyond += z > 700.0f;
    }
    EXPECT_EQ(within, 188u);
    EXPECT_GT(float(beyond), 59.0f * 0.25f);
    EXPECT_LT(float(beyond), 59.0f * 0.75f);
    EXPECT_FLOAT_EQ(b->instance(0).transform[1].y, 1.0f);
    // Off: every plant again.
    f.set_card_thinning(0.0f, false);
    EXPECT_EQ(drawn(eye).size(), 400u);
    EXPECT_FLOAT_EQ(b->instance(399).transform[1].y, 1.0f);
    EXPECT_EQ(b->mesh(), full);
}
