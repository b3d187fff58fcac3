// A walker on the built places of the booted world: down the lakefront
// terrace's steps and back up to the road, round a bench's post and a railing's
// end met square on, and along a view deck's railing into its corner, moved by
// the walker's own step at fixed frames. The walker is the test's own, so the
// shared world is only read.
#include <cmath>

#include <gtest/gtest.h>

#include "SharedWorldFixture.h"
#include "game/people/OnFoot.h"
#include "game/places/LakeFront.h"
#include "game/places/ViewDeck.h"
#include "game/terrain/WalkSpace.h"
#include "game/world/World.h"

using namespace hv;

namespace {

class WalkPlaces : public hvtest::SharedWorldTest {
protected:
    void SetUp() override {
        SharedWorldTest::SetUp();
        if (IsSkipped()) return;
        foot.terrain = &world->terrain;
        foot.walk = &world->walk;
        foot.solids = [this](const glm::vec3& a, const glm::vec3& b) { return world->walker_keep_out(a, b); };
    }
    // Starts the walker at the local point (x, z) of a place's frame.
    void start(const glm::mat4& xf, float x, float z) {
        foot.end();
        const glm::vec3 p = glm::vec3(xf * glm::vec4(x, 0.0f, z, 1.0f));
        foot.begin({p.x, 0.0f, p.z}, 0.0f);
    }
    // Walks toward the local direction (x, z) of that frame for `secs` at 60 frames a second.
    void walk(const glm::mat4& xf, glm::vec2 dir, float secs) {
        const glm::vec3 w = glm::vec3(xf[0]) * dir.x + glm::vec3(xf[2]) * dir.y;
        foot.cam_yaw = std::atan2(-w.x, -w.z);
        OnFoot::Controls c;
        c.y = -1.0f;
        for (int i = 0; i < int(secs * 60.0f); ++i)
            foot.update(1.0f / 60.0f, c);
    }
    glm::vec2 local(const glm::mat4& xf) const {
        const glm::vec3 l = glm::vec3(glm::inverse(xf) * glm::vec4(foot.pos, 1.0f));
        return {l.x, l.z};
    }
    OnFoot foot;
};

} // namespace

TEST_F(WalkPlaces, DownTheTerraceStepsAndBackUpToTheRoad) {
    if (!world->lakefront || !world->lakefront_site || world->lakefront_site->path <= 0.5f)
        GTEST_SKIP() << "no stepped terrace on this map";
    const glm::mat4 xf = world->lakefront->global_transform();
    const float hd = LakeFront::D / 2.0f, path = world->lakefront_site->path, floor_y = xf[3].y;
    struct Case {
        float dx, turn; // start beside the steps' middle, and how far the walk is turned off straight down
    } cases[] = {{0.0f, 0.0f}, {-0.6f, 0.12f}, {0.6f, -0.12f}, {0.5f, 0.0f}, {-0.5f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dx " << c.dx << " turn " << c.turn);
        start(xf, LakeFront::PATH_X + c.dx, -hd - path - 1.0f);
        walk(xf, {std::sin(c.turn), std::cos(c.turn)}, 2.5f);
        EXPECT_GT(local(xf).y, -hd + 1.0f) << "onto the terrace";
        EXPECT_NEAR(foot.pos.y, floor_y, 0.05f);
        walk(xf, {0.0f, -1.0f}, 3.0f);
        EXPECT_LT(local(xf).y, -hd - path - 0.5f) << "back up on the road";
        EXPECT_NEAR(foot.pos.y, world->terrain.height_at(foot.pos.x, foot.pos.z), 0.1f);
    }
}

TEST_F(WalkPlaces, BesideTheStepsTheTerracesLowEdgeIsSteppedUpLikeAKerb) {
    if (!world->lakefront || !world->lakefront_site) GTEST_SKIP() << "no terrace on this map";
    const glm::mat4 xf = world->lakefront->global_transform();
    const float hd = LakeFront::D / 2.0f, floor_y = xf[3].y;
    // From the road towards the lake a little way along from the steps, where a
    // player getting out of a car parked by them stands; the bank there ends
    // within a step of the terrace's floor.
    for (float x : {-4.6f, -3.2f}) {
        SCOPED_TRACE(testing::Message() << "x " << x);
        const glm::vec3 edge = glm::vec3(xf * glm::vec4(x, 0.0f, -hd - 0.3f, 1.0f));
        ASSERT_LT(std::fabs(world->terrain.height_at(edge.x, edge.z) - floor_y), WalkSpace::STEP_UP);
        start(xf, x, -8.3f);
        walk(xf, {0.0f, 1.0f}, 3.5f);
        EXPECT_GT(local(xf).y, -hd + 1.0f) << "up onto the terrace";
        EXPECT_NEAR(foot.pos.y, floor_y, 0.05f);
        walk(xf, {0.0f, -1.0f}, 3.0f);
        EXPECT_LT(local(xf).y, -hd - 1.0f) << "and down again";
    }
}

TEST_F(WalkPlaces, TheTerraceOverTheShoreIsDryUnderfoot) {
    if (!world->lakefront) GTEST_SKIP() << "no terrace on this map";
    const glm::mat4 xf = world->lakefront->global_transform();
    foot.water_depth = [this](float x, float z) { return world->water_depth_at(x, z); };
    // Across the terrace to its lake railing, over ground the lake covers.
    start(xf, -4.0f, -2.5f);
    walk(xf, {0.0f, 1.0f}, 1.6f);
    const glm::vec3 p = foot.pos;
    ASSERT_GT(world->water_depth_at(p.x, p.z), 0.12f) << "the lake reaches under the terrace here";
    EXPECT_FLOAT_EQ(foot.depth_now, 0.0f);
    EXPECT_NEAR(foot.speed_now, OnFoot::WALK_SPEED, 0.05f) << "walking, not wading";
    EXPECT_NEAR(foot.pos.y, xf[3].y, 0.05f);
}

TEST_F(WalkPlaces, APostOrARailingsEndMetSquareOnIsWalkedRound) {
    if (!world->lakefront || world->view_decks.empty()) GTEST_SKIP() << "no terrace or deck on this map";
    const glm::mat4 lake = world->lakefront->global_transform();
    const glm::mat4 deck = world->view_decks.front()->global_transform();
    // The post behind the terrace's bench by the steps, walked at from the lake
    // side; the end of a deck's left railing, walked at from the road along its line.
    struct Case {
        const char* what;
        const glm::mat4& xf;
        glm::vec2 from, dir;
        float past; // the walk gets beyond this far along its direction
    } cases[] = {
        {"bench post", lake, {1.0f, 0.5f}, {0.0f, -1.0f}, -2.5f},
        {"railing end", deck, {-6.0f, -4.5f}, {0.0f, 1.0f}, -1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.xf, c.from.x, c.from.y);
        walk(c.xf, c.dir, 2.0f);
        EXPECT_GT(glm::dot(local(c.xf), c.dir), glm::dot(glm::vec2(0.0f, c.past), c.dir));
        for (const glm::vec3& p : world->walk.posts)
            EXPECT_GE(glm::length(glm::vec2(foot.pos.x - p.x, foot.pos.z - p.y)), p.z + WalkSpace::BODY - 0.01f);
    }
}

TEST_F(WalkPlaces, SlidesAlongADecksRailingIntoItsCornerAndNoFurther) {
    if (world->view_decks.empty()) GTEST_SKIP() << "no view deck on this map";
    const glm::mat4 xf = world->view_decks.front()->global_transform();
    const float inside = 2.8f - WalkSpace::BODY;
    start(xf, -3.0f, 0.0f);
    walk(xf, {1.0f, 0.6f}, 2.5f);
    glm::vec2 at = local(xf);
    EXPECT_GT(at.x, 1.5f) << "along the far railing";
    EXPECT_NEAR(at.y, inside, 0.02f);
    // Slanted into the railing towards the far left corner: along it, into the
    // corner, and held there by both runs.
    walk(xf, {-1.0f, 1.0f}, 5.5f);
    at = local(xf);
    EXPECT_LT(at.x, -5.0f);
    EXPECT_GE(at.x, -6.0f + WalkSpace::BODY - 0.02f);
    EXPECT_LE(at.y, inside + 0.02f);
    // Then out of the corner along the left railing towards the road.
    walk(xf, {-0.3f, -1.0f}, 1.5f);
    at = local(xf);
    EXPECT_LT(at.y, 0.0f);
    EXPECT_NEAR(at.x, -6.0f + WalkSpace::BODY, 0.02f);
}

// The camera keeps out of the lakefront's tea stall: a ray toward its back wall
// from either side, or down onto its tin roof, stops at the wall's or roof's face.
TEST_F(WalkPlaces, TheCameraMeetsTheTeaStallsWallsAndRoof) {
    if (!world->lakefront) GTEST_SKIP() << "no lakefront on this map";
    const glm::mat4 xf = world->lakefront->global_transform();
    const float sx = LakeFront::STALL_X, sz = -0.3f;
    struct Case {
        const char* what;
        glm::vec3 from, dir; // local
        float face;          // local distance to the face it must meet
    } cases[] = {
        {"through the back wall from behind", {sx - 4.0f, 1.2f, sz}, {1, 0, 0}, 4.0f - 1.2f - 0.04f},
        {"through the back wall from the counter", {sx + 0.6f, 1.5f, sz}, {-1, 0, 0}, 1.8f - 0.04f},
        {"down onto the roof", {sx, 6.0f, sz}, {0, -1, 0}, 6.0f - 2.34f - 0.03f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const glm::vec3 from = glm::vec3(xf * glm::vec4(c.from, 1.0f));
        const glm::vec3 dir = glm::normalize(glm::vec3(xf * glm::vec4(c.dir, 0.0f)));
        EXPECT_NEAR(world->view_solids.first_box(from, dir, 10.0f), c.face, 0.05f);
    }
}
