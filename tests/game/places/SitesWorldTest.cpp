// The viewpoints, view decks, houses, shops and town people in the world booted
// from the baked data: where they stand, what the player meets there, and what
// stops a car or a walker.
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "../world/BootFixture.h"
#include "../world/SharedWorldFixture.h"
#include "engine/core/InputEvent.h"
#include "engine/render/MeshInstance.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiLayer.h"
#include "game/places/Houses.h"
#include "game/places/PropBatch.h"
#include "game/people/DriverRig.h"
#include "game/people/Townsfolk.h"
#include "game/places/ViewDeck.h"
#include "game/core/InputMap.h"
#include "game/world/World.h"

using namespace hv;

namespace {

class SitesWorld : public hvtest::BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        InputMap::install(tree.input());
        world = tree.root()->add<Node>("Scene")->add<World>();
        ASSERT_TRUE(world->is_booted());
    }
    void key(int32_t code) {
        tree.route_input(InputEvent::key(code, true));
        tree.route_input(InputEvent::key(code, false));
    }
    static float flat_dist(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

    World* world = nullptr;
};


// What the boot built at the viewpoints and in the town, looked at and left as
// it is: one world for the suite.
class SitesPlan : public hvtest::SharedWorldTest {
protected:
    static float flat_dist(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }
};

} // namespace

TEST_F(SitesPlan, FiveViewpointsInTheirOrderWithDecks) {
    ASSERT_EQ(world->viewpoints.size(), 5u);
    const char* want[] = {"High Ridge", "Lake View", "Mall Road", "Snow View", "Lake End"};
    int decks = 0;
    for (size_t i = 0; i < 5; ++i) {
        const World::Viewpoint& vp = world->viewpoints[i];
        EXPECT_EQ(vp.name, want[i]);
        // Each stands on one of the two roads, with its name sign beside it.
        const float road = world->terrain.nearest_road(vp.pos.x, vp.pos.z)->dist;
        EXPECT_LT(road, 6.0f) << vp.name;
        EXPECT_GT(vp.anchor.y, world->terrain.height_at(vp.anchor.x, vp.anchor.z) + 6.0f) << vp.name;
        decks += vp.deck ? 1 : 0;
        std::string sign = "Sign_" + vp.name;
        EXPECT_NE(world->find_child(sign), nullptr) << sign;
    }
    EXPECT_GE(decks, 3);
    ASSERT_EQ(world->view_decks.size(), static_cast<size_t>(decks));
    for (size_t i = 0; i < world->view_decks.size(); ++i) {
        ViewDeck* d = world->view_decks[i];
        EXPECT_EQ(d->layout_index, static_cast<int>(i % 3));
        EXPECT_EQ(d->benches.size(), 2u);
        // Stone drawn with the world-projected material, under the deck.
        auto* paving = dynamic_cast<MeshInstance*>(d->find_child("Stone_paving"));
        ASSERT_NE(paving, nullptr) << d->name();
        ASSERT_NE(paving->active_material(), nullptr);
        EXPECT_FLOAT_EQ(paving->active_material()->triplanar_scale, 2.4f);
    }
    // Benches and the telescope are instanced copies of the baked models.
    for (ViewDeck* d : world->view_decks) {
        auto* benches = d->find<PropBatch>("Benches");
        auto* scope = d->find<PropBatch>("Telescope");
        ASSERT_TRUE(benches && scope) << d->name();
        EXPECT_EQ(benches->count(), 2u);
        EXPECT_EQ(scope->count(), 1u);
        EXPECT_GT(benches->surfaces(), 0u);
    }
    // The layouts' sightseers wait for the visitors: with three decks or more at
    // least two selfie takers, a photographer, a subject, two on benches and one at the rail.
    auto count = [&](const char* kind) {
        return std::count_if(world->deck_sightseers.begin(), world->deck_sightseers.end(),
                             [&](const World::Sightseer& s) { return s.kind == kind; });
    };
    EXPECT_GE(count("selfie"), 2);
    EXPECT_GE(count("photographer"), 1);
    EXPECT_GE(count("subject"), 1);
    EXPECT_GE(count("bench"), 2);
    EXPECT_GE(count("rail"), 1);
    // Each deck is three obstacle circles for the vehicles.
    for (ViewDeck* d : world->view_decks) {
        const glm::vec3 c = d->global_position();
        EXPECT_NE(std::find(world->obstacles.begin(), world->obstacles.end(), glm::vec3(c.x, c.z, 2.7f)),
                  world->obstacles.end())
            << d->name();
    }
    // Four seats a deck in the walk space, less the one a sightseer sits on.
    EXPECT_GE(world->walk.seats.size(), 3 * world->view_decks.size());
}

TEST_F(SitesWorld, DeckFloorsMeetTheRoadAndWalkersStepOnThem) {
    for (const World::Viewpoint& vp : world->viewpoints) {
        if (!vp.deck) continue;
        const float yaw = vp.deck->yaw;
        const glm::vec3 out(std::sin(yaw), 0.0f, std::cos(yaw));
        // 0.8 m beyond the road-side edge, toward the road.
        const glm::vec3 road_side = vp.deck->pos - out * (ViewDeck::D * 0.5f + 0.8f);
        EXPECT_LT(std::fabs(world->terrain.height_at(road_side.x, road_side.z) - vp.deck->pos.y), 0.35f) << vp.name;
        // A walker stepping from the road onto the deck ends on its floor.
        const glm::vec3 from = vp.deck->pos - out * (ViewDeck::D * 0.5f + 1.0f);
        const glm::vec3 to = vp.deck->pos - out * (ViewDeck::D * 0.5f - 0.4f);
        const glm::vec3 from3(from.x, world->walk.height(from.x, from.z, vp.deck->pos.y), from.z);
        const glm::vec3 end = world->walk.resolve(from3, {to.x, vp.deck->pos.y, to.z});
        EXPECT_TRUE(world->walk.on_built(end.x, end.z)) << vp.name;
        // The railing stops a walker at the far edge.
        const glm::vec3 inner = vp.deck->pos + out * (ViewDeck::D * 0.5f - 0.5f);
        const glm::vec3 past = vp.deck->pos + out * (ViewDeck::D * 0.5f + 0.6f);
        const glm::vec3 stop = world->walk.resolve({inner.x, vp.deck->pos.y, inner.z}, {past.x, vp.deck->pos.y, past.z});
        EXPECT_TRUE(world->walk.on_built(stop.x, stop.z)) << vp.name;
    }
}

TEST_F(SitesWorld, ViewpointInReachOffersEAndPhotoModeUsesItsSpot) {
    world->begin_drive();
    world->hud->set_visible(true);
    const World::Viewpoint vp = world->viewpoints[0];
    const auto near = world->terrain.nearest_road(vp.pos.x, vp.pos.z);
    world->teleport_active(vp.pos.x, vp.pos.z, std::atan2(-near->dir.x, -near->dir.z));
    frames(2);
    ASSERT_TRUE(world->current_vp);
    EXPECT_EQ(world->current_vp->name, "High Ridge");
    EXPECT_TRUE(world->prompt_label->visible());
    EXPECT_EQ(world->prompt_label->text, "Press E — High Ridge viewpoint");
    key(Key::E);
    frames(1);
    EXPECT_EQ(world->state, World::State::PHOTO);
    // Away from every viewpoint the prompt goes.
    key(Key::ESCAPE);
    frames(1);
    const auto rp = world->road_point_at(200.0f);
    world->teleport_active(rp->pos.x, rp->pos.z, 0.0f);
    frames(2);
    EXPECT_FALSE(world->current_vp);
    EXPECT_FALSE(world->prompt_label->visible());
}

TEST_F(SitesPlan, HousesKeepOffTheRoadsAndOutOfTheLake) {
    ASSERT_TRUE(world->houses);
    const Houses& h = *world->houses;
    EXPECT_EQ(h.shops.size(), 3u);
    EXPECT_GT(h.houses.size(), 10u);
    EXPECT_LE(h.houses.size(), 48u);
    for (const Houses::Placed& p : h.houses) {
        EXPECT_GE(h.dist_to_road(p.pos.x, p.pos.z), 17.0f);
        EXPECT_FALSE(world->terrain.on_road(p.pos.x, p.pos.z));
        EXPECT_LE(world->water_depth_at(p.pos.x, p.pos.z), 0.0f);
        for (const Houses::Placed& q : h.houses)
            if (&p != &q) EXPECT_GE(flat_dist(p.pos, q.pos), 30.0f);
    }
    // Every house and shop is an obstacle of the vehicles and a keep-out of the forest.
    for (const glm::vec3& c : h.circles) {
        EXPECT_NE(std::find(world->obstacles.begin(), world->obstacles.end(), c), world->obstacles.end());
        EXPECT_NE(std::find(world->house_positions.begin(), world->house_positions.end(), glm::vec2(c.x, c.y)),
                  world->house_positions.end());
    }
    // The same data give the same houses.
    Houses again;
    again.build_road_grid(world->road_points, world->mall_points);
    EXPECT_NEAR(again.dist_to_road(h.houses[0].pos.x, h.houses[0].pos.z),
                h.dist_to_road(h.houses[0].pos.x, h.houses[0].pos.z), 1e-3f);
    EXPECT_FLOAT_EQ(again.dist_to_road(-5000.0f, -5000.0f), Houses::FAR_FROM_ROAD);
}

TEST_F(SitesWorld, AHouseStopsTheCarAndPushesAWalkerOut) {
    world->begin_drive();
    const Houses::Placed target = world->houses->houses[0];
    // 30 m off, pointing straight at it, full throttle.
    const glm::vec3 from = target.pos + glm::vec3(30.0f, 0.0f, 0.0f);
    world->teleport_active(from.x, from.z, std::atan2(1.0f, 0.0f));
    Vehicle* v = world->active_vehicle;
    v->use_debug_input = true;
    v->debug_throttle = 1.0f;
    v->debug_steer = 0.0f;
    v->debug_turbo = false;
    float closest = 1e9f;
    for (int i = 0; i < 60 * 6; ++i) {
        frames(1);
        closest = std::min(closest, flat_dist(v->global_position(), target.pos));
    }
    EXPECT_GT(closest, Houses::HOUSE_R - 0.5f);
    // A walker walking straight at it stops 0.8 x 8 + 0.32 m from its middle.
    const glm::vec3 p = world->walker_keep_out(target.pos + glm::vec3(7.0f, 0, 0), target.pos + glm::vec3(5.0f, 0, 0));
    EXPECT_NEAR(flat_dist(p, target.pos), 6.72f, 0.01f);
}

TEST_F(SitesWorld, WalkersStayOnMallRoadAndFiguresStand) {
    ASSERT_TRUE(world->townsfolk);
    Townsfolk& t = *world->townsfolk;
    EXPECT_EQ(t.standing.size(), 5u);
    ASSERT_EQ(t.walkers.size(), 3u);
    EXPECT_EQ(t.walkers[0].variant, 5);
    EXPECT_EQ(t.walkers[1].dir, -1.0f);
    // Ten minutes of walking in big and small steps alike.
    for (int i = 0; i < 60 * 600; ++i) {
        world->_update_walkers(i % 2 ? 1.0f / 15.0f : 1.0f / 120.0f);
        if (i % 97) continue;
        for (const Townsfolk::Walker& w : t.walkers) {
            ASSERT_GE(w.offset, Townsfolk::TURN_M);
            ASSERT_LE(w.offset, t.length - Townsfolk::TURN_M);
            const glm::vec3 at = w.rig->global_position();
            ASSERT_TRUE(world->terrain.on_road(at.x, at.z)) << at.x << ", " << at.z;
            // On the pavement beside the carriageway, not in the traffic's lane (the
            // ends meet the main road, where the nearest road is another one).
            if (w.offset < 40.0f || w.offset > t.length - 40.0f) continue;
            const auto near = world->terrain.nearest_road(at.x, at.z);
            ASSERT_TRUE(near);
            const float* sec = world->terrain.section(near->index);
            const float lateral = std::fabs(-(at.x - sec[TerrainData::CX]) * sec[TerrainData::TZ] +
                                            (at.z - sec[TerrainData::CZ]) * sec[TerrainData::TX]);
            const float hw = std::min(sec[TerrainData::HW_LEFT], sec[TerrainData::HW_RIGHT]);
            const float hw_max = std::max(sec[TerrainData::HW_LEFT], sec[TerrainData::HW_RIGHT]);
            ASSERT_GT(lateral, hw - 0.3f) << at.x << ", " << at.z;
            ASSERT_LT(lateral, hw_max + world->terrain.road_shoulder + 0.3f) << at.x << ", " << at.z;
        }
    }
}

TEST_F(SitesWorld, CirclesOnADeckSpareWalkersAndAMovingCircleKeepsOneCacheEntry) {
    ASSERT_FALSE(world->view_decks.empty());
    const glm::vec3 c = world->view_decks[0]->global_position();
    // A walker on the deck floor by its middle circle is not pushed off it.
    const glm::vec3 on(c.x + 0.5f, c.y, c.z);
    const glm::vec3 kept = world->walker_keep_out(on, on);
    EXPECT_NEAR(glm::length(glm::vec2(kept.x - on.x, kept.z - on.z)), 0.0f, 1e-4f);
    // A circle that moves (a car of the traffic) answers from its own slot only.
    world->obstacles.push_back({0.0f, 0.0f, 2.0f});
    const size_t slot = world->obstacles.size() - 1;
    for (int i = 0; i < 500; ++i) {
        const glm::vec3 car(5000.0f + i * 0.7f, 9000.0f, 2.0f);
        world->obstacles[slot] = car;
        const glm::vec3 p = world->walker_keep_out(glm::vec3(car.x + 1.0f, 0, car.y), glm::vec3(car.x + 1.0f, 0, car.y));
        EXPECT_NEAR(glm::length(glm::vec2(p.x - car.x, p.z - car.y)), 2.0f + World::WALKER_R, 1e-3f);
    }
    EXPECT_LE(world->_guard_cache.size(), world->obstacles.size());
}
