// The lakefront terrace in the world booted from the baked data: by the water on
// Mall Road, its benches, stall and crowd, and seats the player can take.
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "../world/BootFixture.h"
#include "engine/core/Rng.h"
#include "game/places/LakeFront.h"
#include "game/places/SignText.h"
#include "game/people/DriverRig.h"
#include "game/people/Tourists.h"
#include "game/terrain/WalkSpace.h"
#include "game/world/World.h"

using namespace hv;

namespace {

class LakeFrontWorld : public hvtest::BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        world = tree.root()->add<Node>("Scene")->add<World>();
        ASSERT_TRUE(world->is_booted());
    }
    int count(const std::vector<LakeFront::Person>& crowd, const std::string& kind) const {
        return static_cast<int>(
            std::count_if(crowd.begin(), crowd.end(), [&](const auto& p) { return p.kind == kind; }));
    }
    World* world = nullptr;
};

float seg_dist_to(const std::vector<glm::vec3>& pts, glm::vec2 p) {
    float best = 1e30f;
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        best = std::min(best, WalkSpace::_seg_dist(p, {pts[i].x, pts[i].z}, {pts[i + 1].x, pts[i + 1].z}));
    return best;
}

} // namespace

TEST(LakeFrontSteps, OneStepPerSixteenCentimetresAndAlwaysOne) {
    struct Case {
        float rise;
        int steps;
    } cases[] = {{0.5f, 4}, {0.0f, 1}, {-0.5f, 4}, {0.16f, 1}, {0.17f, 2}, {1.6f, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(LakeFront::step_count(c.rise), c.steps) << c.rise;
    // Over a 3 m path a 0.5 m rise is four steps of 0.75 m run.
    EXPECT_FLOAT_EQ(3.0f / LakeFront::step_count(0.5f), 0.75f);
}

TEST_F(LakeFrontWorld, StandsByTheWaterOnMallRoad) {
    ASSERT_TRUE(world->lakefront_site);
    ASSERT_NE(world->lakefront, nullptr);
    const World::Site& s = *world->lakefront_site;
    const glm::vec3 out(std::sin(s.yaw), 0.0f, std::cos(s.yaw));
    // Its road-side edge is by Mall Road, nearer to it than to the main road's far loops.
    const glm::vec3 edge = s.pos - out * (LakeFront::D * 0.5f + s.path);
    EXPECT_LT(seg_dist_to(world->mall_points, {edge.x, edge.z}), world->terrain.road_cut + 1.0f);
    // Deep water 6 m beyond the lake-side railing, the floor well above it.
    const glm::vec3 lake = s.pos + out * (LakeFront::D * 0.5f + 6.0f);
    EXPECT_GT(world->water_depth_at(lake.x, lake.z), 0.4f);
    EXPECT_GT(s.pos.y, world->lake_water_y + 0.3f);
    EXPECT_GE(s.path, 1.0f);
    // The steps come up level with the road.
    EXPECT_EQ(world->lakefront->steps, LakeFront::step_count(s.rise));
    // Four benches facing the lake, everyone the crowd has in the registry.
    EXPECT_EQ(world->lakefront->benches.size(), 4u);
    const auto& crowd = world->lakefront->crowd;
    EXPECT_EQ(count(crowd, "vendor"), 1);
    EXPECT_GE(count(crowd, "chai"), 2);
    EXPECT_GE(count(crowd, "bench"), 1);
    EXPECT_GE(count(crowd, "stroll"), 2);
    ASSERT_NE(world->tourists, nullptr);
    int on_terrace = 0;
    for (VisitorHandle h : world->tourists->people()) {
        const Tourists::Person* p = world->tourists->entry(h);
        const glm::vec3 at = p->rig ? p->rig->global_position() : glm::vec3(1e9f);
        if (glm::length(glm::vec2(at.x - s.pos.x, at.z - s.pos.z)) < 13.0f) ++on_terrace;
    }
    EXPECT_GE(on_terrace, 6);
    // The stall's board names it and what it serves, read from along the
    // terrace (its +x), the menu under the name, both within the 2.5 m board.
    auto* name = world->lakefront->find<SignText>("ChaiName");
    auto* menu = world->lakefront->find<SignText>("ChaiMenu");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(name->shown, "CHAI POINT");
    EXPECT_EQ(menu->shown, "Tea  \u2022  Bun maska  \u2022  Pakora");
    const glm::mat4 terrace = world->lakefront->global_transform();
    for (SignText* t : {name, menu}) {
        const glm::mat4 g = t->global_transform();
        EXPECT_GT(glm::dot(glm::normalize(glm::vec3(g[2])), glm::normalize(glm::vec3(terrace[0]))), 0.99f);
        EXPECT_LT(t->shown_width(), 2.5f);
        EXPECT_GT(t->shown_width(), 0.8f);
    }
    EXPECT_GT(name->position().y, menu->position().y);
}

TEST_F(LakeFrontWorld, NoSeatForThePlayerWhereAVisitorSits) {
    ASSERT_NE(world->lakefront, nullptr);
    // The terrace's free seats plus its sitters are its eight seats.
    EXPECT_EQ(world->lakefront->free_seats.size() + count(world->lakefront->crowd, "bench"), 8u);
    // Anywhere in the world: no seat the player can take holds a seated visitor.
    for (VisitorHandle h : world->tourists->people()) {
        const Tourists::Person* p = world->tourists->entry(h);
        if (p->kind != "bench" || !p->rig) continue;
        const glm::vec3 at = p->rig->global_position();
        for (const WalkSpace::Seat& seat : world->walk.seats)
            EXPECT_GT(glm::length(glm::vec2(seat.pos.x - at.x, seat.pos.z - at.z)), 0.3f)
                << "a visitor sits at (" << at.x << ", " << at.z << ")";
    }
}

TEST_F(LakeFrontWorld, TheSameSeedGivesTheSameCrowd) {
    ASSERT_TRUE(world->lakefront_site);
    const World::Site& s = *world->lakefront_site;
    std::vector<LakeFront::Person> crowds[2];
    for (auto& c : crowds) {
        auto* t = world->add<LakeFront>("Again");
        t->set_position(s.pos);
        t->set_rotation_euler({0.0f, s.yaw, 0.0f});
        Rng rng(77);
        t->build(world->terrain, nullptr, nullptr, rng, true, nullptr, s.path, s.rise);
        c = t->crowd;
        world->remove_child(t);
    }
    ASSERT_EQ(crowds[0].size(), crowds[1].size());
    for (size_t i = 0; i < crowds[0].size(); ++i) {
        EXPECT_EQ(crowds[0][i].kind, crowds[1][i].kind);
        EXPECT_EQ(crowds[0][i].clip, crowds[1][i].clip);
        EXPECT_FLOAT_EQ(crowds[0][i].at.x, crowds[1][i].at.x);
    }
    EXPECT_EQ(count(crowds[0], "kid_run"), 2);
    // Nobody stands outside the terrace's railing.
    for (const LakeFront::Person& p : crowds[0]) {
        const glm::vec3 d = p.at - s.pos;
        const glm::vec3 out(std::sin(s.yaw), 0.0f, std::cos(s.yaw));
        EXPECT_LT(std::fabs(glm::dot(d, out)), LakeFront::D * 0.5f + 0.01f) << p.kind;
    }
}
