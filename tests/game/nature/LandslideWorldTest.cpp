// Landslides on the baked hill road, in a world built inside another scene: the
// sites it finds, a slide forced at a site closing both lanes, the traffic
// waiting at it, the crew clearing the pile and the road opening again, and a
// prop whose model is missing left out without stopping the rest.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "../world/BootFixture.h"
#include "game/nature/Landslide.h"
#include "game/nature/RoadCrew.h"
#include "game/vehicles/Traffic.h"
#include "game/vehicles/Vehicle.h"
#include "game/world/World.h"

using namespace hv;

namespace {

class LandslideWorldTest : public hvtest::BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        world = tree.root()->add<Node>("Scene")->add<World>();
        ASSERT_TRUE(world->is_booted());
        ASSERT_TRUE(world->landslide && world->traffic && world->active_vehicle);
        ls = world->landslide;
        ls->frozen = true;
        world->traffic->frozen = true;
    }
    Traffic& traffic() { return *world->traffic; }
    const Traffic::Road& main_road() { return traffic()._roads[size_t(traffic()._road_idx("main"))]; }
    // The player's vehicle standing at section fi of the main road, facing along dir.
    void put_player(float fi, float dir) {
        const Traffic::Pose p = traffic()._pose_at(main_road(), fi);
        const glm::vec2 at = p.c - p.right * 1.2f;
        const glm::vec2 f = p.dir * dir;
        Vehicle* v = world->active_vehicle;
        v->place_at({at.x, world->terrain.height_at(at.x, at.y), at.y}, std::atan2(-f.x, -f.y));
        v->speed = 0.0f;
        traffic()._update_player_road(true);
    }
    // Leaves only traffic vehicle i on the road, at fi going dir.
    void only_vehicle(int i, float fi, int dir) {
        for (auto& v : traffic().vehicles)
            v.off = true;
        traffic().vehicles[size_t(i)].off = false;
        traffic().place_vehicle(i, "main", fi, dir);
    }
    // Steps the slide and the traffic together.
    void run(float seconds) {
        for (float t = 0.0f; t < seconds; t += Traffic::TICK) {
            ls->advance(Traffic::TICK);
            traffic().advance(Traffic::TICK);
        }
    }
    bool wall_parked() const {
        for (int idx : ls->wall_slots())
            if (world->obstacles[size_t(idx)].x < Landslide::PARKED * 0.5f) return false;
        return true;
    }

    World* world = nullptr;
    Landslide* ls = nullptr;
};

} // namespace

TEST_F(LandslideWorldTest, FindsStraightSitesAwayFromBothEnds) {
    // Our own road: at least two sites, each on a straight 390 sections or more from either end.
    ASSERT_GE(ls->sites.size(), 2u);
    ASSERT_LE(ls->sites.size(), 4u);
    const int n = main_road().count;
    for (const auto& s : ls->sites) {
        EXPECT_GE(s.fi, 390.0f);
        EXPECT_LE(s.fi, float(n - 390));
        for (int j = -7; j <= 7; ++j)
            EXPECT_GE(std::fabs(traffic()._radius_at(main_road(), s.fi + float(j))), 110.0f) << s.km;
        EXPECT_FLOAT_EQ(s.km, s.fi * 4.0f / 1000.0f);
    }
    for (size_t i = 1; i < ls->sites.size(); ++i)
        EXPECT_GT(ls->sites[i].fi, ls->sites[i - 1].fi) << "in road order";
    EXPECT_TRUE(log.contains(strf("landslide: %zu sites at km ", ls->sites.size())));
    // Inside another scene no slide arms by itself.
    EXPECT_FALSE(ls->auto_arm);
    EXPECT_EQ(ls->wall_slots().size(), size_t(Landslide::WALL_SLOTS));
    EXPECT_TRUE(wall_parked());
    for (int p = 0; p < Landslide::PROPS; ++p)
        EXPECT_TRUE(ls->has_prop(p)) << Landslide::PROP_NAMES[size_t(p)];
}

TEST_F(LandslideWorldTest, ForcedSlideBlocksTrafficUntilTheCrewClearsIt) {
    ASSERT_FALSE(ls->sites.empty());
    const float site = ls->sites[0].fi;
    // The player 200 m before the site on its lower side, facing up the road;
    // an oncoming vehicle 160 m beyond it.
    put_player(site - 50.0f, 1.0f);
    only_vehicle(0, site + 40.0f, -1);
    ls->force(0);
    EXPECT_EQ(ls->state, Landslide::FALLING);
    EXPECT_EQ(ls->ps, -1.0f) << "the side comes from the player's place against the forced site";
    ASSERT_EQ(traffic().blocks.size(), 1u);
    EXPECT_FLOAT_EQ(traffic().blocks[0].fi, site);
    EXPECT_FLOAT_EQ(traffic().blocks[0].hold_pos, 21.0f);
    EXPECT_FLOAT_EQ(traffic().blocks[0].hold_neg, 40.0f);
    EXPECT_TRUE(ls->wall_up());
    EXPECT_FALSE(wall_parked());
    EXPECT_TRUE(log.contains("landslide: slide at km"));

    run(5.4f);
    EXPECT_EQ(ls->state, Landslide::WAITING);
    EXPECT_EQ(ls->resting(), Landslide::ROCKS) << "every boulder on the road";
    EXPECT_NE(ls->banner_text().find("road blocked"), std::string::npos);
    ASSERT_TRUE(ls->crew() && ls->crew()->shown());

    // The oncoming vehicle waits beyond the pile, well short of it.
    run(30.0f);
    const Traffic::Car& v = traffic().vehicles[0];
    const float beyond = (v.fi - site) * Traffic::STEP;
    EXPECT_LT(v.speed, 0.1f);
    EXPECT_GT(beyond, 34.0f);
    EXPECT_LT(beyond, 60.0f);

    // The loader drives in, pushes every boulder over the edge, and the road opens.
    ls->time_scale = 3.0f;
    bool saw_progress = false;
    for (int i = 0; i < 480 * 60 / 3 && ls->state != Landslide::CLEARED; ++i) {
        ls->advance(Landslide::TICK);
        if (ls->state == Landslide::CLEARING && ls->progress > 0.1f && ls->progress < 0.9f)
            saw_progress = saw_progress || ls->banner_text().find("%") != std::string::npos;
    }
    ASSERT_EQ(ls->state, Landslide::CLEARED);
    EXPECT_TRUE(saw_progress);
    EXPECT_GT(ls->progress, 0.99f);
    EXPECT_EQ(ls->slides_cleared, 1);
    EXPECT_TRUE(traffic().blocks.empty());
    EXPECT_TRUE(wall_parked());
    EXPECT_EQ(ls->banner_text(), "");
    EXPECT_TRUE(log.contains("landslide: cleared at km"));

    // 4 s later no boulder is left to see, and the waiting vehicle drives on past the site.
    ls->time_scale = 1.0f;
    run(4.0f);
    EXPECT_EQ(ls->boulders_shown(), 0);
    run(25.0f);
    EXPECT_LT(traffic().vehicles[0].fi, site - 5.0f) << "the queue is released";

    // A player far away lets the scene be put away.
    put_player(site - 200.0f, 1.0f);
    run(1.0f);
    EXPECT_EQ(ls->state, Landslide::IDLE);
    EXPECT_FALSE(ls->crew()->shown());
}

TEST_F(LandslideWorldTest, ResetDuringASlideClearsEverything) {
    ASSERT_FALSE(ls->sites.empty());
    put_player(ls->sites[0].fi - 50.0f, 1.0f);
    ls->force(0, 1.0f);
    EXPECT_EQ(ls->ps, 1.0f) << "a given side is taken as it is";
    run(8.0f);
    ASSERT_EQ(ls->state, Landslide::WAITING);
    ls->_reset();
    EXPECT_EQ(ls->state, Landslide::IDLE);
    EXPECT_EQ(ls->site, -1);
    EXPECT_TRUE(traffic().blocks.empty());
    EXPECT_TRUE(wall_parked());
    EXPECT_FALSE(ls->crew()->shown());
    EXPECT_EQ(ls->banner_text(), "");
    EXPECT_EQ(ls->boulders_shown(), 0);
    // An index outside the sites does nothing.
    ls->force(int(ls->sites.size()));
    EXPECT_EQ(ls->state, Landslide::IDLE);
}

TEST_F(LandslideWorldTest, MissingPropModelIsLeftOutAndTheRestWorks) {
    // A second event with the cones pointed at a file that is not there.
    auto* other = world->add<Landslide>();
    other->frozen = true;
    other->models[Landslide::CONE] = "assets/models/no_such_cone.glb";
    other->hooks = ls->hooks;
    other->build(&world->terrain);
    EXPECT_TRUE(log.contains("landslide: missing model assets/models/no_such_cone.glb - the cones are left out"));
    EXPECT_FALSE(other->has_prop(Landslide::CONE));
    EXPECT_TRUE(other->has_prop(Landslide::LOADER));
    ASSERT_FALSE(other->sites.empty());
    put_player(other->sites[0].fi - 50.0f, 1.0f);
    other->force(0);
    other->time_scale = 3.0f;
    for (int i = 0; i < 480 * 60 / 3 && other->state != Landslide::CLEARED; ++i)
        other->advance(Landslide::TICK);
    EXPECT_EQ(other->state, Landslide::CLEARED);
    EXPECT_EQ(other->slides_cleared, 1);
}

TEST_F(LandslideWorldTest, NoTrafficRoadsMeansNoEvent) {
    auto* other = world->add<Landslide>();
    other->hooks = ls->hooks;
    other->hooks.road = Landslide::Road{};
    other->build(&world->terrain);
    EXPECT_TRUE(log.contains("landslide: no traffic road data - disabled"));
    EXPECT_TRUE(other->sites.empty());
    other->force(0);
    EXPECT_EQ(other->state, Landslide::IDLE);
}
