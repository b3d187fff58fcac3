// The flowers and palms planted on the baked world: the roadside strips' rules,
// one batch per 160 m square, the temple ring turning with the temple, palms
// only with a lakefront site, each an obstacle, and the same world every start.
#include <cmath>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "../world/BootFixture.h"
#include "FloraSite.h"
#include "engine/render/InstancedBatch.h"
#include "game/nature/Flowers.h"
#include "game/vehicles/Boats.h"
#include "game/world/World.h"

using namespace hv;

namespace {

class FlowersWorld : public hvtest::BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        world = tree.root()->add<Node>("Scene")->add<World>();
        ASSERT_TRUE(world->is_booted());
    }
    // The world's own flowers' ground, to plant again on it or on a changed copy.
    Flowers::Ground own_ground() {
        auto* f = dynamic_cast<Flowers*>(world->flowers);
        return f ? f->ground : Flowers::Ground{};
    }
    Flowers* plant(const char* name, const Flowers::Ground& ground) {
        auto* f = world->add<Flowers>();
        f->set_name(name);
        f->ground = ground;
        f->build(&world->terrain);
        return f;
    }
    static std::vector<InstancedBatch*> batches(Flowers& f, const std::string& prefix) {
        std::vector<InstancedBatch*> out;
        for (const auto& c : f.children())
            if (auto* b = dynamic_cast<InstancedBatch*>(c.get()); b && b->name().rfind(prefix, 0) == 0)
                out.push_back(b);
        return out;
    }
    World* world = nullptr;
};

} // namespace

TEST_F(FlowersWorld, RoadsideStripsFollowTheirRules) {
    auto* f = dynamic_cast<Flowers*>(world->flowers);
    ASSERT_NE(f, nullptr) << "the world plants its flowers at the boot";
    EXPECT_GT(f->clumps, 1500u);
    ASSERT_TRUE(world->lakefront_site);
    EXPECT_GT(f->palms, 0u) << "the lakefront terrace has its palms";
    float total = world->road_total + world->mall_cumdist.back();
    ASSERT_FALSE(f->strips.empty());
    EXPECT_FLOAT_EQ(f->strips.front().start, 260.0f);
    for (size_t i = 0; i < f->strips.size(); ++i) {
        const Flowers::Strip& s = f->strips[i];
        EXPECT_LT(s.start, total - 120.0f);
        EXPECT_GE(s.length, 35.0f);
        EXPECT_LE(s.length, 90.0f);
        if (i + 1 < f->strips.size()) {
            const float gap = f->strips[i + 1].start - (s.start + s.length);
            EXPECT_GE(gap, 420.0f - 1e-2f);
            EXPECT_LE(gap, 1100.0f + 1e-2f);
        }
    }
    for (const glm::vec2& p : f->clump_feet)
        EXPECT_LE(world->water_depth_at(p.x, p.y), 0.02f) << "a clump in the lake";
    // One batch per 160 m square, each holding only its own square's clumps, drawn to 290 m.
    const auto chunks = batches(*f, "Flowers_");
    EXPECT_EQ(chunks.size(), f->chunks);
    size_t n = 0;
    for (InstancedBatch* b : chunks) {
        EXPECT_FLOAT_EQ(b->visibility_range_end(), 290.0f);
        EXPECT_FALSE(b->cast_shadow());
        n += b->instance_count();
    }
    EXPECT_EQ(n, f->clumps);
}

TEST_F(FlowersWorld, TheSameWorldGivesTheSameFlowers) {
    auto* a = dynamic_cast<Flowers*>(world->flowers);
    ASSERT_NE(a, nullptr);
    Flowers* b = plant("Again", a->ground);
    ASSERT_EQ(a->clump_feet.size(), b->clump_feet.size());
    for (size_t i = 0; i < a->clump_feet.size(); ++i)
        ASSERT_EQ(a->clump_feet[i], b->clump_feet[i]) << i;
}

TEST_F(FlowersWorld, TheTempleRingTurnsWithTheTempleAndOpensAtTheGate) {
    // A temple on open ground well away from the roads and the lake.
    const glm::vec3 site = hvtest::open_ground(*world);
    Flowers::Ground ground = own_ground();
    ground.temple = true;
    ground.temple_pos = site;
    ground.temple_yaw = 0.0f;
    Flowers* straight = plant("Straight", ground);
    ground.temple_yaw = 1.1f;
    Flowers* turned = plant("Turned", ground);
    ASSERT_EQ(straight->temple_beds.size(), 39u);
    ASSERT_EQ(turned->temple_beds.size(), 39u);
    const float c = std::cos(1.1f), s = std::sin(1.1f);
    for (size_t i = 0; i < 39; ++i) {
        const glm::vec2 d = straight->temple_beds[i] - glm::vec2(site.x, site.z);
        // Turning about the vertical by yaw: x' = x cos + z sin, z' = -x sin + z cos.
        const glm::vec2 want = glm::vec2(site.x, site.z) + glm::vec2(d.x * c + d.y * s, -d.x * s + d.y * c);
        EXPECT_NEAR(turned->temple_beds[i].x, want.x, 1e-2f);
        EXPECT_NEAR(turned->temple_beds[i].y, want.y, 1e-2f);
    }
    // The gap: no bed on the front side (towards the road, local z < 0) within 3.5 m of the gate's line.
    for (const glm::vec2& p : straight->temple_beds) {
        const glm::vec2 l = p - glm::vec2(site.x, site.z);
        EXPECT_FALSE(l.y < 0.0f && std::abs(l.x) <= 3.5f) << l.x << "," << l.y;
    }
}

TEST_F(FlowersWorld, EveryBoatHireStationStandsBetweenItsPalms) {
    // The world's own palms: a pair flanks each station's sign, a little inland.
    auto* f = dynamic_cast<Flowers*>(world->flowers);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(world->boats_sys, nullptr);
    ASSERT_GE(world->boats_sys->stations.size(), 2u);
    for (const Boats::Station& st : world->boats_sys->stations) {
        const glm::vec2 shore(st.shore.x, st.shore.z), across(-st.dir.y, st.dir.x);
        int left = 0, right = 0;
        for (const glm::vec2& p : f->palm_spots) {
            const glm::vec2 d = p - shore;
            const float side = glm::dot(d, across), in = glm::dot(d, st.dir);
            if (std::fabs(std::fabs(side) - 5.0f) > 0.01f || in < 1.0f - 0.01f || in > 3.0f + 0.01f) continue;
            (side < 0.0f ? left : right) += 1;
        }
        // A side stays bare only where its spot is lake, road or built on.
        for (const auto& [side, palms] : {std::pair<float, int>{-5.0f, left}, {5.0f, right}}) {
            EXPECT_LE(palms, 1) << st.name;
            if (palms == 1) continue;
            bool unfit = false;
            for (float in = 1.0f; in <= 3.0f; in += 0.5f) {
                const glm::vec2 q = shore + across * side + st.dir * in;
                unfit = unfit || world->water_depth_at(q.x, q.y) > 0.02f || world->terrain.on_road(q.x, q.y) ||
                        world->walk.on_built(q.x, q.y);
            }
            EXPECT_TRUE(unfit) << st.name << " lacks the palm on its " << (side < 0 ? "left" : "right");
        }
        EXPECT_GE(left + right, 1) << st.name;
    }
}

TEST_F(FlowersWorld, PalmsStandOnlyWithALakefrontAndEachIsAnObstacle) {
    const std::optional<World::Site> site = hvtest::lakefront_stand_in(*world);
    ASSERT_TRUE(site.has_value()) << "Mall Road has a stretch with room to the water";
    Flowers::Ground ground = own_ground();
    ground.lakefront = Flowers::Site{site->pos, site->yaw};
    ASSERT_EQ(ground.obstacles, &world->obstacles) << "the palms are the world's obstacles";
    const size_t before = world->obstacles.size();
    Flowers* f = plant("Lakeside", ground);
    EXPECT_GE(f->palms, 8u);
    ASSERT_NE(world->boats_sys, nullptr);
    EXPECT_LE(f->palms, 12u + 2u * world->boats_sys->stations.size());
    ASSERT_EQ(world->obstacles.size(), before + f->palms);
    for (size_t i = 0; i < f->palms; ++i) {
        const glm::vec3& o = world->obstacles[before + i];
        EXPECT_FLOAT_EQ(o.z, 0.32f);
        EXPECT_LE(world->water_depth_at(o.x, o.y), 0.02f);
        EXPECT_FALSE(world->terrain.on_road(o.x, o.y));
    }
    // Every palm on the shore in three draws: trunks, fronds and nuts.
    const auto palm_batches = batches(*f, "Palm_");
    EXPECT_EQ(palm_batches.size(), 3u);
    size_t trunks = 0;
    for (InstancedBatch* b : palm_batches) {
        EXPECT_FLOAT_EQ(b->visibility_range_end(), 900.0f);
        EXPECT_EQ(b->instance_count(), 1u);
        // Each palm's trunk is nine bands of seven quads, whatever its shape.
        if (b->name() == "Palm_0") trunks += b->mesh()->triangle_count() / (9 * 7 * 2);
    }
    EXPECT_EQ(trunks, f->palms);
}

TEST(PalmMesh, ShapesFollowHeightBendAndParts) {
    const Flowers::PalmMesh m = Flowers::palm_mesh(8.2f, 1.3f, 1);
    // 9 bands of 7 quads, two flat triangles each; 15 fronds of 5 quads; 5 octahedra.
    EXPECT_EQ(m.trunk->indices.size(), size_t(9 * 7 * 2 * 3));
    EXPECT_EQ(m.fronds->indices.size(), size_t(15 * 5 * 6));
    EXPECT_EQ(m.nuts->indices.size(), size_t(5 * 8 * 3));
    float top = 0.0f, lean = 0.0f;
    for (const glm::vec3& p : m.trunk->positions) {
        top = std::max(top, p.y);
        lean = std::max(lean, p.x);
    }
    EXPECT_NEAR(top, 8.2f, 1e-3f);
    EXPECT_GT(lean, 1.3f) << "the trunk leans towards +x by its bend";
    const Flowers::PalmMesh again = Flowers::palm_mesh(8.2f, 1.3f, 1);
    EXPECT_EQ(again.fronds->positions, m.fronds->positions) << "the same seed, the same palm";
}
