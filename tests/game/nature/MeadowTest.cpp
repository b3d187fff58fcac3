// The meadow: its lattices, the road distance map's bytes (never wrapping from
// far to near) and, on the baked world, the phone layer and the bare patches.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "../world/BootFixture.h"
#include "engine/render/Camera.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Material.h"
#include "engine/render/RenderList.h"
#include "engine/render/RenderView.h"
#include "game/nature/Meadow.h"
#include "game/terrain/TerrainData.h"
#include "game/core/GameSettings.h"
#include "game/world/World.h"

using namespace hv;

// A byte holds floor(4 * metres), so 8.9 m gives 35.6 and reads 35. From 63.75 m upward the value
// stays at 255, and the table asks the same of infinity, a negative distance and NaN.
TEST(MeadowMap, RoadByteHoldsQuarterMetresAndNeverWraps) {
    struct Case {
        float metres;
        int byte;
    } cases[] = {{0.0f, 0},     {0.24f, 0},   {0.25f, 1},   {8.9f, 35},   {63.5f, 254},
                 {63.75f, 255}, {64.0f, 255}, {64.3f, 255}, {70.0f, 255}, {81.0f, 255},
                 {128.1f, 255}, {1e9f, 255},  {-1.0f, 255}, {NAN, 255},   {INFINITY, 255}};
    for (const Case& c : cases)
        EXPECT_EQ(int(Meadow::road_byte(c.metres)), c.byte) << c.metres << " m";
}

TEST(MeadowMap, EveryTexelReadsItsNearestSampleOrFar) {
    // A short road across the world's middle; every texel near it must read the
    // distance to its nearest sample in whole quarter metres, and one whose
    // samples are all 63.75 m or more away must read 255 (a byte cast would wrap
    // 64..80 m round to 0..63 and put a road under far grass).
    const std::vector<glm::vec3> line = {
        {12000.0f, 0.0f, 14000.0f}, {12120.0f, 0.0f, 14030.0f}, {12200.0f, 0.0f, 14150.0f}};
    // The argument is a list of roads, each a list of points; here one road with two segments. The
    // map made from it is compared below with distances worked out by brute force.
    const SparseBytes map = Meadow::road_map({line});
    ASSERT_EQ(map.width(), Meadow::ROAD_PX);
    ASSERT_EQ(map.height(), Meadow::ROAD_PX);
    // Only the tiles along the road are held: a few, not the world's 4 MB.
    EXPECT_LT(map.tile_bytes(), size_t(64) * SparseBytes::TILE * SparseBytes::TILE);
    // The expected samples are rebuilt with the spacing the map must use. The loop stops at s < n,
    // so a segment's end is sampled only as the start of the next one, and the road's last point,
    // (12200, 14150), is no sample at all.
    std::vector<glm::vec2> samples;
    for (size_t k = 0; k + 1 < line.size(); ++k) {
        const glm::vec3 a = line[k], b = line[k + 1];
        // Rounding up keeps the spacing at or below ROAD_STEP, and the minimum of 1 gives even a
        // zero-length segment one sample.
        const int n = std::max(1, int(std::ceil(glm::length(glm::vec2(b.x - a.x, b.z - a.z)) / Meadow::ROAD_STEP)));
        for (int s = 0; s < n; ++s) {
            const glm::vec3 q = a + (b - a) * (float(s) / float(n));
            samples.push_back({q.x, q.z});
        }
    }
    const float tw = TerrainData::WORLD_W / Meadow::ROAD_PX, td = TerrainData::WORLD_D / Meadow::ROAD_PX;
    int far_in_reach = 0, checked = 0;
    // The window runs about 100 m past the road's extent (x 12000 to 12200, z 14000 to 14150),
    // wider than the 63.75 m a byte can express, so both near and far texels are tested.
    for (int z = int(13900 / td); z <= int(14250 / td); ++z)
        for (int x = int(11900 / tw); x <= int(12300 / tw); ++x) {
            // Distance is measured from the texel's centre, hence the half; using its corner would
            // shift the expected bytes.
            const glm::vec2 c((x + 0.5f) * tw, (z + 0.5f) * td);
            float best = INFINITY;
            bool reached = false;
            for (const glm::vec2& s : samples) {
                // Reach is a square of texels round the sample's own texel, not a circle in
                // metres. A texel can therefore be reached and still lie 63.75 m or more from the
                // sample.
                const int sx = int(std::floor(s.x / tw)), sz = int(std::floor(s.y / td));
                if (std::abs(sx - x) > Meadow::ROAD_REACH_TEXELS || std::abs(sz - z) > Meadow::ROAD_REACH_TEXELS)
                    continue;
                reached = true;
                best = std::min(best, glm::length(c - s));
            }
            const int v = map.at(x, z);
            ++checked;
            // The two branches meet at 63.75 m, where 4 * 63.75 is exactly 255; just below, 63.74
            // m gives 254.96 and must read 254.
            if (!reached || best >= 63.75f) {
                EXPECT_EQ(v, 255) << "texel " << x << "," << z << " nearest sample " << best << " m";
                if (reached) ++far_in_reach;
            } else {
                EXPECT_EQ(v, int(std::floor(4.0f * best))) << "texel " << x << "," << z;
            }
        }
    // These two counts keep the loop from passing without having tested anything, in particular
    // the reached but far texels where wrapping would show.
    EXPECT_GT(checked, 500);
    EXPECT_GT(far_in_reach, 0) << "some texels within reach lie 64 m or more from every sample";
    // Far from any road the map is all 255.
    EXPECT_EQ(map.at(0, 0), 255);
    EXPECT_EQ(map.at(Meadow::ROAD_PX - 1, Meadow::ROAD_PX - 1), 255);
}

TEST(MeadowMap, LatticesCoverTheirReachAndHoldEnoughClumps) {
    // Offsets are whole cells from the viewer's cell. The strict row order checked here also rules
    // out duplicates, and the length check allows one cell beyond the reach.
    for (const Meadow::LayerShape& s : {Meadow::NEAR, Meadow::FAR, Meadow::FAR_PHONE}) {
        const std::vector<glm::ivec2> cells = Meadow::lattice(s);
        const int n = int(std::ceil(s.reach / s.cell));
        ASSERT_FALSE(cells.empty());
        EXPECT_EQ(cells.front().y, -n) << "rows of j from -n upward";
        EXPECT_EQ(cells.back().y, n);
        for (size_t k = 1; k < cells.size(); ++k)
            ASSERT_TRUE(cells[k - 1].y < cells[k].y || (cells[k - 1].y == cells[k].y && cells[k - 1].x < cells[k].x))
                << "i from -n upward within a row";
        for (const glm::ivec2& c : cells)
            EXPECT_LE(std::sqrt(float(c.x * c.x + c.y * c.y)) * s.cell, s.reach + s.cell);
    }
    EXPECT_GT(Meadow::lattice(Meadow::NEAR).size() + Meadow::lattice(Meadow::FAR).size(), 8000u);
}

namespace {

// Boots a world inside a scene node and holds its meadow. When the baked data is absent, SetUp
// skips before either pointer is set, and the test body does not run.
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
    // Stores the preset, then calls the setting handler and the quality step directly, because the
    // tests read the layers as soon as this returns.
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
    // Dividing by the texel size and truncating picks the texel that contains the road point. A
    // quarter of the byte is metres again, so staying under 9 m means a byte of 35 or less.
    const int v = meadow->road_bytes.at(int(p.x / tw), int(p.z / td));
    EXPECT_LT(v / 4.0f, 9.0f);
    // The whole road net holds a small share of the world's texels.
    EXPECT_LT(meadow->road_bytes.tile_bytes(), size_t(Meadow::ROAD_PX) * Meadow::ROAD_PX / 4);

    choose_preset(GameSettings::LOW);
    EXPECT_FALSE(meadow->near_layer->visible());
    EXPECT_FLOAT_EQ(meadow->far_layer->material()->get_float("reach"), Meadow::FAR_PHONE.reach);
    EXPECT_FLOAT_EQ(meadow->far_layer->material()->get_float("cell"), Meadow::FAR_PHONE.cell);
    EXPECT_EQ(meadow->far_layer->offsets().size(), Meadow::lattice(Meadow::FAR_PHONE).size())
        << "the phone's far lattice is laid out for its own reach";
    // Going back up from LOW must restore the near layer and also the far layer's reach, cell and
    // offsets, not just its visibility.
    choose_preset(GameSettings::HIGH);
    EXPECT_TRUE(meadow->near_layer->visible());
    EXPECT_FLOAT_EQ(meadow->far_layer->material()->get_float("reach"), Meadow::FAR.reach);
    EXPECT_FLOAT_EQ(meadow->far_layer->material()->get_float("cell"), Meadow::FAR.cell);
    EXPECT_EQ(meadow->far_layer->offsets().size(), Meadow::lattice(Meadow::FAR).size());
}

TEST_F(MeadowWorld, EachViewGetsTheClumpsInSightWithinReachStandingOnTheGround) {
    choose_preset(GameSettings::HIGH);
    auto* cam = world->add<Camera>("MeadowCam");
    cam->fov = 1.2f;
    RenderView view;
    view.world = tree.root();
    view.camera = cam;
    RenderList list;
    const Material plain;
    const TerrainData& t = world->terrain;
    // Building the list for this view is what refreshes the layers' instances, so each camera or
    // patch change below needs a draw before the instances are read.
    auto draw = [&]() { list.build(view, plain); };

    // Beside the road, where the meadow has grass in front of the camera.
    glm::vec3 eye(0.0f), ahead(0.0f);
    // Tries road points 97 apart until the far layer draws at least 200 clumps. The eye and
    // direction of the last try stay in use for the checks below.
    for (size_t i = 200; i + 1 < world->road_points.size() && meadow->far_layer->instance_count() < 200; i += 97) {
        const glm::vec3 a = world->road_points[i], b = world->road_points[i + 1];
        // Turning the road's direction a quarter turn gives the sideways one: (1, 0) becomes (0,
        // 1). The eye stands 25 m out that way and looks further from the road, slightly downward.
        glm::vec2 side = glm::normalize(glm::vec2(-(b.z - a.z), b.x - a.x));
        eye = glm::vec3(a.x + side.x * 25.0f, 0.0f, a.z + side.y * 25.0f);
        eye.y = t.ground_at(eye.x, eye.z) + 2.0f;
        ahead = glm::normalize(glm::vec3(side.x, -0.15f, side.y));
        cam->set_position(eye);
        cam->look_at(eye + ahead);
        draw();
    }
    ASSERT_GE(meadow->far_layer->instance_count(), 200u) << "some grass round the road";

    const glm::mat4 vp =
        cam->projection(float(view.render_size().x) / float(view.render_size().y)) * cam->view_matrix();
    // Checks a layer both ways: what is drawn must be allowed, and what plainly should be drawn
    // must be there. It relies on the camera not having moved since the last draw.
    auto check = [&](const MeadowLayer* layer, const char* what) {
        const MeadowLayer::Shape& s = layer->shape();
        ASSERT_GT(layer->instance_count(), 0u) << what;
        for (const auto& in : layer->instances()) {
            // The fourth column of the transform is its translation, which is the clump's foot.
            const glm::vec3 foot(in.transform[3]);
            EXPECT_LE(glm::length(glm::vec2(foot.x - eye.x, foot.z - eye.z)), s.reach + 1e-3f) << what;
            EXPECT_NEAR(foot.y, t.ground_at(foot.x, foot.z) - 0.04f, 0.3f) << what << " on the drawn ground";
            const auto road = t.nearest_road(foot.x, foot.z);
            if (road) {
                EXPECT_GT(road->dist, t.road_cut) << what << " never on the road";
            }
            // The direction has unit length, so the dot product is metres in front of the eye; 1.5
            // m behind is tolerated.
            EXPECT_GT(glm::dot(foot - eye, ahead), -1.5f) << what << " in front of the camera";
        }
        // Nothing in plain sight within the reach is left out.
        std::vector<glm::vec3> feet;
        for (const auto& in : layer->instances())
            feet.push_back(glm::vec3(in.transform[3]));
        // Floor rather than a cast keeps negative coordinates in the right cell. Adding the
        // lattice offsets to this cell lists the candidate clumps independently of what was drawn.
        const int cx = int(std::floor(eye.x / s.cell)), cz = int(std::floor(eye.z / s.cell));
        int in_sight = 0;
        for (const glm::ivec2& o : layer->offsets()) {
            const MeadowLayer::Clump k = meadow->clump_at(s, cx + o.x, cz + o.y);
            // The 5 percent margin here, and the 0.9 screen limit below, leave out borderline
            // clumps that the layer may rightly drop.
            if (!k.grows || glm::length(glm::vec2(k.foot.x - eye.x, k.foot.z - eye.z)) > s.reach * 0.95f) continue;
            const glm::vec4 c = vp * glm::vec4(k.foot + glm::vec3(0.0f, 0.2f, 0.0f), 1.0f);
            // Points behind or very near the camera are dropped first, since dividing by a zero or
            // negative w would give meaningless screen positions.
            if (c.w <= 0.5f || std::fabs(c.x / c.w) > 0.9f || std::fabs(c.y / c.w) > 0.9f) continue;
            ++in_sight;
            bool found = false;
            for (const glm::vec3& f : feet)
                found = found || glm::length(f - k.foot) < 1e-3f;
            EXPECT_TRUE(found) << what << " clump at " << k.foot.x << "," << k.foot.z << " in sight but not drawn";
        }
        EXPECT_GT(in_sight, 20) << what;
        EXPECT_LT(layer->instance_count(), layer->offsets().size() / 2) << what << " only what the view sees";
    };
    check(meadow->near_layer, "near");
    check(meadow->far_layer, "far");

    // A bare patch over grass in sight clears it at the next view, and lifting
    // the patch brings the same clumps back.
    const glm::vec3 spot(meadow->far_layer->instance(meadow->far_layer->instance_count() / 2).transform[3]);
    const size_t before = meadow->far_layer->instance_count();
    meadow->set_patches({{spot.x, spot.z, 4.6f}});
    draw();
    for (const MeadowLayer* layer : {meadow->near_layer, meadow->far_layer})
        for (const auto& in : layer->instances())
            EXPECT_GE(glm::length(glm::vec2(in.transform[3].x - spot.x, in.transform[3].z - spot.z)), 4.6f)
                << "grass on the bare patch";
    EXPECT_LT(meadow->far_layer->instance_count(), before);
    meadow->set_patches({});
    draw();
    EXPECT_EQ(meadow->far_layer->instance_count(), before);

    // Turned round, the view gets the grass behind where it looked before.
    cam->look_at(eye - ahead);
    draw();
    ASSERT_GT(meadow->far_layer->instance_count(), 0u);
    for (const auto& in : meadow->far_layer->instances())
        EXPECT_LT(glm::dot(glm::vec3(in.transform[3]) - eye, ahead), 1.5f);
}

TEST_F(MeadowWorld, BarePatchesKeepTheFirstEight) {
    std::vector<glm::vec3> spots;
    for (int i = 0; i < 10; ++i)
        spots.push_back({100.0f + i, 200.0f, 4.6f});
    meadow->set_patches(spots);
    EXPECT_EQ(meadow->patch_count, 8);
    for (const auto& m : meadow->materials()) {
        EXPECT_FLOAT_EQ(m->get_float("patch_count"), 8.0f);
        // Each patch takes three floats, x, z and radius, so eight fill 24. Index 21 is the x of
        // the eighth, 100 + 7 = 107.
        const std::vector<float> bare = m->get_float_array("bare");
        ASSERT_EQ(bare.size(), 24u);
        EXPECT_FLOAT_EQ(bare[21], 107.0f) << "the eighth spot is the last kept";
    }
    meadow->set_patches({});
    EXPECT_EQ(meadow->patch_count, 0);
    for (const auto& m : meadow->materials())
        EXPECT_FLOAT_EQ(m->get_float("patch_count"), 0.0f);
}
