// The birds in a world built from the baked data: the flocks in their V, birds
// perched in the forest taking off as the car comes and settling once it has
// gone, the parties crossing the road ahead, the weather hiding the high birds.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "../world/BootFixture.h"
#include "game/nature/Birds.h"
#include "game/nature/Weather.h"
#include "game/core/InputMap.h"
#include "game/world/World.h"

using namespace hv;

namespace {

class BirdsTest : public hvtest::BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world() || !baked.have_assets()) GTEST_SKIP() << "no baked world data";
        InputMap::install(tree.input());
        world = tree.root()->add<Node>("Scene")->add<World>();
        ASSERT_TRUE(world->is_booted());
        ASSERT_TRUE(world->birds && world->active_vehicle);
        b = world->birds;
        b->frozen = true;
        ASSERT_TRUE(b->loaded());
    }
    void park(const glm::vec3& p) { world->active_vehicle->place_at(p, 0.0f); }
    World* world = nullptr;
    Birds* b = nullptr;
};

} // namespace

TEST_F(BirdsTest, FlocksLoneBirdsPerchedAndParties) {
    ASSERT_EQ(b->flocks.size(), 3u);
    ASSERT_EQ(b->singles.size(), 2u);
    EXPECT_EQ(b->flocks[0].birds.size(), 7u);
    EXPECT_EQ(b->flocks[1].birds.size(), 9u);
    EXPECT_EQ(b->flocks[2].birds.size(), 5u);
    EXPECT_EQ(b->near_parties.size(), size_t(Birds::NEAR_PARTIES));
    EXPECT_GE(b->perched.size(), 4u) << "the forest has trees near the lake and the road";
    EXPECT_LE(b->perched.size(), 12u);
    EXPECT_EQ(b->perch_spots.size(), b->perched.size());
    EXPECT_TRUE(log.contains("birds: 23 flying, " + std::to_string(b->perched.size()) + " perched"));
    // The V: the leader ahead, each rank wider, lower and farther back.
    const glm::vec3 lead = b->flock_bird_pos(0, 0);
    for (int i = 1; i < 7; ++i) {
        const glm::vec3 p = b->flock_bird_pos(0, i);
        EXPECT_GT(glm::distance(p, lead), 6.0f);
        EXPECT_LT(glm::distance(p, lead), 40.0f);
    }
    // Birds past the perched list answer "none".
    EXPECT_EQ(b->perch_state(-1), "none");
    EXPECT_EQ(b->perch_state(int(b->perched.size())), "none");
    // Each perched bird sits in the crown of its tree, never two trees within 22 m.
    for (size_t i = 0; i < b->perch_spots.size(); ++i) {
        EXPECT_GT(b->perch_spots[i].pos.y, b->perch_spots[i].tree.y + 1.5f);
        for (size_t j = i + 1; j < b->perch_spots.size(); ++j)
            EXPECT_GE(std::hypot(b->perch_spots[i].tree.x - b->perch_spots[j].tree.x,
                                 b->perch_spots[i].tree.z - b->perch_spots[j].tree.z),
                      22.0f);
    }
}

TEST_F(BirdsTest, PerchedBirdTakesOffAndSettlesAgain) {
    ASSERT_FALSE(b->perched.empty());
    const Birds::PerchSpot& s = b->perch_spots[0];
    EXPECT_EQ(b->perch_state(0), "perched");
    park(glm::vec3(s.pos.x, s.pos.y - 1.0f, s.pos.z));
    b->advance(1.0f);
    EXPECT_EQ(b->perch_state(0), "flying");
    EXPECT_GT(glm::distance(b->perched[0].pos, s.pos), 1.0f);
    park(s.tree + glm::vec3(700.0f, 0.0f, 0.0f));
    b->advance(9.0f);
    EXPECT_EQ(b->perch_state(0), "perched");
    EXPECT_LT(glm::distance(b->perched[0].pos, s.pos), 0.1f);
}

TEST_F(BirdsTest, PartiesCrossTheRoadAhead) {
    const glm::vec3 at = world->road_points[std::min<size_t>(200, world->road_points.size() - 1)];
    park(at);
    world->active_vehicle->speed = 0.0f;
    int in_flight = 0;
    for (int f = 0; f < 22 * 60; ++f) {
        b->step(1.0f / 60.0f);
        for (const auto& p : b->near_parties)
            in_flight += p.state == 1;
    }
    EXPECT_GE(b->near_crossings, 2);
    EXPECT_GT(in_flight, 300);
}

TEST_F(BirdsTest, WeatherHidesTheHighBirdsAtOnce) {
    ASSERT_TRUE(world->weather);
    EXPECT_TRUE(b->flocks[0].birds[0].visible);
    world->weather->set_state(Weather::RAIN);
    EXPECT_FALSE(b->flocks[0].birds[0].visible);
    EXPECT_FALSE(b->singles[1].birds[0].visible);
    world->weather->set_state(Weather::FOG);
    EXPECT_FALSE(b->flocks[0].birds[0].visible);
    world->weather->set_state(Weather::CLEAR);
    EXPECT_TRUE(b->flocks[0].birds[0].visible);
    // Hidden birds fly on: the draw leaves them out.
    const size_t shown = b->draw();
    world->weather->set_state(Weather::STORM);
    EXPECT_EQ(b->draw(), shown - 23);
}

TEST_F(BirdsTest, AdvanceRunsWholeSteps) {
    const float a0 = b->flocks[0].a;
    b->advance(0.3);
    EXPECT_NEAR(b->flocks[0].a - a0, 5 * 0.05f * b->flocks[0].w, 1e-4f);
    const float a1 = b->flocks[0].a;
    b->advance(26.0f);
    EXPECT_NEAR(b->flocks[0].a - a1, 520 * 0.05f * b->flocks[0].w, 1e-3f);
}
