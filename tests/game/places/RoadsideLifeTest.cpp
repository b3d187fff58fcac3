// The roadside life in the world booted from the baked data: stalls and scenes
// on the verges, their signs in every language, and the groups of riders.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "../world/BootFixture.h"
#include "engine/core/Rng.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/Model.h"
#include "game/people/DriverRig.h"
#include "game/people/Tourists.h"
#include "game/places/Hamlets.h"
#include "game/people/RiderFigures.h"
#include "game/places/RiderGroups.h"
#include "game/places/RoadsideLife.h"
#include "game/places/SignText.h"
#include "game/vehicles/Traffic.h"
#include "game/vehicles/TrafficLook.h"
#include "game/vehicles/VehicleCatalog.h"
#include "game/core/Lang.h"
#include "game/world/World.h"

using namespace hv;

namespace {

class RoadsideLifeWorld : public hvtest::BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        world = tree.root()->add<Node>("Scene")->add<World>();
        ASSERT_TRUE(world->is_booted());
        ASSERT_NE(world->roadside, nullptr);
    }
    void TearDown() override {
        Lang::set_language(Lang::ENGLISH);
        BootTest::TearDown();
    }
    // The riders' road as the running world gives it.
    RiderGroups::RoadAt road_at() const {
        World* w = world;
        return [w](float d, RoadTracker* track) -> std::optional<RiderGroups::RoadPoint> {
            const auto p = w->centre_point_at(d, track);
            if (!p) return std::nullopt;
            return RiderGroups::RoadPoint{p->pos, p->dir};
        };
    }
    World* world = nullptr;
};

} // namespace

TEST_F(RoadsideLifeWorld, StallsStandOnTheVergeNeverOnTheRoad) {
    const RoadsideLife& r = *world->roadside;
    ASSERT_GE(r.stalls.size(), 8u);
    std::set<std::string> kinds;
    const float cut = world->terrain.road_cut;
    for (size_t i = 0; i < r.stalls.size(); ++i) {
        const RoadsideLife::Stall& s = r.stalls[i];
        kinds.insert(s.kind);
        const auto near = world->terrain.nearest_road(s.pos.x, s.pos.z);
        ASSERT_TRUE(near);
        EXPECT_GE(near->dist, cut + 1.5f) << s.kind << " " << i;
        EXPECT_FALSE(world->terrain.on_road(s.pos.x, s.pos.z)) << s.kind << " " << i;
        EXPECT_NEAR(s.pos.y, world->terrain.ground_at(s.pos.x, s.pos.z), 0.05f);
        for (size_t j = i + 1; j < r.stalls.size(); ++j)
            EXPECT_GT(glm::length(glm::vec2(s.pos.x - r.stalls[j].pos.x, s.pos.z - r.stalls[j].pos.z)), 100.0f);
    }
    EXPECT_GE(kinds.size(), 4u);
    int repairs = 0, dances = 0;
    for (const auto& s : r.scenes)
        (s.kind == "repair" ? repairs : dances) += 1;
    EXPECT_GE(repairs, 1);
    EXPECT_GE(dances, 1);
    // Each scene's bike, every camp's row, and a keeper for every stall.
    EXPECT_GE(r.parked.size(), r.scenes.size() + 3 * r.camps.size());
    EXPECT_GE(r.people, static_cast<int>(2 * r.stalls.size()));
    // A stall is a solid circle for the vehicles.
    for (const auto& s : r.stalls)
        EXPECT_NE(std::find_if(world->obstacles.begin(), world->obstacles.end(),
                               [&](const glm::vec3& o) { return o.x == s.pos.x && o.y == s.pos.z; }),
                  world->obstacles.end());
}

// The biker camps stand as camps of the villages: tents round a fire with
// people at it, off the road and clear of each other, the bikes parked clear of
// the tents, the ground worn bare, the forest and houses kept off, the fire lit
// after dark.
TEST_F(RoadsideLifeWorld, BikerCampsStandWithTheVillagesCamps) {
    const RoadsideLife& r = *world->roadside;
    Hamlets& ham = *world->hamlets;
    const TerrainData& t = world->terrain;
    ASSERT_GE(r.camps.size(), 1u);
    EXPECT_GE(ham.fires.size(), 9u);
    EXPECT_EQ(ham.fires.size(), ham.villages.size() + ham.camps.size());
    // The biker camps come last in the camp list, in the order found.
    const size_t first = ham.camps.size() - r.camps.size();
    for (size_t j = 0; j < ham.camps.size(); ++j)
        EXPECT_EQ(ham.camps[j].bikers, j >= first) << j;
    size_t bike = r.parked.size();
    for (size_t n = r.camps.size(); n-- > 0;)
        bike -= 3 + n % 2;
    for (size_t n = 0; n < r.camps.size(); ++n) {
        const size_t j = first + n;
        const Hamlets::Site& c = ham.camps[j];
        const glm::vec3 at = c.centre;
        EXPECT_EQ(glm::distance(at, r.camps[n].centre), 0.0f);
        EXPECT_GE(t.nearest_road(at.x, at.z)->dist, t.road_cut + 8.0f - 0.01f);
        EXPECT_GT(ham.earth_at(at.x, at.z), 0.5f) << "the camp's ground is trodden bare";
        const auto& keep = world->house_positions;
        EXPECT_NE(std::find(keep.begin(), keep.end(), glm::vec2(at.x, at.z)), keep.end()) << "the forest keeps off";
        // Two tents at an even place in the list, three at an odd one; none overlaps
        // another, none stands on the road or in the fire.
        ASSERT_EQ(c.tents.size(), 2u + j % 2);
        ASSERT_EQ(r.camps[n].tents.size(), c.tents.size());
        for (size_t k = 0; k < c.tents.size(); ++k) {
            const glm::vec3& p = c.tents[k];
            EXPECT_NEAR(glm::length(glm::vec2(p.x - at.x, p.z - at.z)), 4.6f, 0.01f);
            EXPECT_GT(t.nearest_road(p.x, p.z)->dist, t.road_cut + 2.0f) << "tent " << k;
            for (size_t q = 0; q < k; ++q)
                EXPECT_GT(glm::length(glm::vec2(p.x - c.tents[q].x, p.z - c.tents[q].z)), 2.0f * 1.78f);
        }
        // The bikes in a row, each facing away from the road, clear of every tent and off the road.
        const glm::vec3 out(std::sin(c.head), 0.0f, std::cos(c.head));
        for (size_t k = 0; k < 3 + n % 2; ++k, ++bike) {
            ASSERT_LT(bike, r.parked.size());
            const RoadsideLife::Bike& b = r.parked[bike];
            EXPECT_GT(glm::dot(glm::vec3(-std::sin(b.yaw), 0.0f, -std::cos(b.yaw)), out), 0.9f);
            EXPECT_FALSE(t.on_road(b.pos.x, b.pos.z));
            EXPECT_LT(glm::length(glm::vec2(b.pos.x - at.x, b.pos.z - at.z)), 12.0f);
            for (const glm::vec3& p : c.tents)
                EXPECT_GE(glm::length(glm::vec2(b.pos.x - p.x, b.pos.z - p.z)), RoadsideLife::CAMP_TENT_CLEAR - 0.01f);
        }
        // Four people warm themselves on logs round the fire.
        int warm = 0;
        for (const VisitorHandle& h : world->tourists->people()) {
            const Tourists::Person* p = world->tourists->entry(h);
            if (p && p->kind == "warm" && p->rig) {
                const glm::vec3 q = p->rig->global_position();
                if (std::fabs(glm::length(glm::vec2(q.x - at.x, q.z - at.z)) - 1.75f) < 0.2f) ++warm;
            }
        }
        EXPECT_EQ(warm, 4) << "camp " << n;
        // Its fire lights after dark with the camera there, and not by day.
        const Hamlets::Fire& fire = ham.fires[ham.villages.size() + j];
        EXPECT_LT(glm::distance(fire.pos, at), 0.01f);
        const glm::vec3 eye = at + glm::vec3(0.0f, 2.0f, 6.0f);
        float bright = 1.0f;
        ham.camera_pos = [eye]() { return std::optional<glm::vec3>(eye); };
        ham.daylight = [&bright]() { return bright; };
        ham.update(1.0f / 60.0f);
        EXPECT_FALSE(fire.light && fire.light->visible()) << "by day";
        bright = 0.25f;
        ham.update(1.0f / 60.0f);
        ASSERT_NE(fire.light, nullptr);
        EXPECT_TRUE(fire.light->visible()) << "at night";
        EXPECT_GT(fire.light->energy, 0.0f);
    }
    EXPECT_EQ(bike, r.parked.size());
}

TEST_F(RoadsideLifeWorld, SignsShowTheLanguageAndFitTheirBoards) {
    const RoadsideLife& r = *world->roadside;
    ASSERT_FALSE(r.signs.empty());
    for (int lang : {Lang::HINDI, Lang::HINGLISH, Lang::ENGLISH}) {
        Lang::set_language(lang);
        world->on_language_changed();
        for (const SignText* s : r.signs) {
            EXPECT_EQ(s->shown, Lang::t(s->english));
            EXPECT_TRUE(s->is_in_group(SignText::GROUP));
            EXPECT_LE(s->shown_width(), s->width + 1e-4f) << s->shown << " in language " << lang;
            EXPECT_GT(s->shown_width(), 0.5f * s->width) << s->shown << " in language " << lang;
        }
    }
    Lang::set_language(Lang::HINDI);
    world->on_language_changed();
    EXPECT_NE(r.signs.front()->shown, r.signs.front()->english);
}

TEST(SignText, ALongerTextGetsSmallerLetters) {
    SignText a, b;
    a.setup("BHUTTA", 1.3f, glm::vec3(1.0f), glm::vec3(0.0f), 140.0f);
    b.setup("BHUTTA", 1.3f, glm::vec3(1.0f), glm::vec3(0.0f), 140.0f);
    b.show("GARMA GARAM BHUTTA");
    EXPECT_LT(b.pixel_size, a.pixel_size);
    EXPECT_LE(b.shown_width(), 1.3f);
    EXPECT_LE(a.shown_width(), 1.3f);
}

TEST_F(RoadsideLifeWorld, FourGroupsOfDistinctRiders) {
    const RiderGroups& g = world->roadside->riders;
    ASSERT_EQ(g.groups.size(), 4u);
    std::set<std::tuple<int, float, float>> seen;
    for (const auto& grp : g.groups) {
        EXPECT_GE(grp.riders.size(), 2u);
        EXPECT_LE(grp.riders.size(), 4u);
        EXPECT_GE(grp.want, 10.5f);
        EXPECT_LE(grp.want, 13.5f);
        for (const auto& r : grp.riders)
            seen.insert({r.kind, r.paint.r + 3.0f * r.paint.g, r.jacket.r + 3.0f * r.jacket.b});
    }
    EXPECT_EQ(static_cast<int>(seen.size()), g.rider_count());
}

// Parked and ridden, the roadside bikes are the garage's roadster, cruiser and
// scooty, painted per bike, every other one with its rack, most flying a pennant
// or prayer flags, and every ridden one
// with a helmeted, jacketed rider sat on that bike's own seat.
TEST_F(RoadsideLifeWorld, RoadsideBikesAreTheGaragesBikesWithRacksFlagsAndRiders) {
    const RoadsideLife& r = *world->roadside;
    std::set<int> models;
    std::set<bool> racks;
    std::set<int> flags;
    for (const RoadsideLife::Bike& b : r.parked) {
        models.insert(b.model);
        racks.insert(b.rack);
        flags.insert(b.flag);
    }
    for (const auto& grp : r.riders.groups)
        for (const auto& rd : grp.riders) {
            models.insert(rd.model);
            racks.insert(rd.rack);
            flags.insert(rd.flag);
        }
    EXPECT_EQ(models, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(racks, (std::set<bool>{false, true}));
    EXPECT_EQ(flags, (std::set<int>{0, 1, 2}));
    for (const RoadsideLife::Bike& b : r.parked)
        EXPECT_EQ(b.kind == 1, b.model == 2);

    const TrafficLook* look = world->roadside_bikes;
    ASSERT_NE(look, nullptr);
    auto classes = [](const Mesh& m) {
        std::set<int> c;
        for (const glm::vec2& uv : m.uvs)
            c.insert(static_cast<int>(std::lround(uv.x)));
        return c;
    };
    for (int m = 0; m < 3; ++m) {
        const std::string id = RiderGroups::BIKES[m];
        SCOPED_TRACE(id);
        EXPECT_EQ(VehicleCatalog::spec(id).id, id);
        EXPECT_EQ(VehicleCatalog::spec(id).slot, "bike");
        const auto model = VehicleCatalog::scene(id);
        ASSERT_NE(model, nullptr);
        const auto shape = model->instantiate();
        const glm::vec3 seat = VehicleCatalog::marker(shape.get(), "Seat", glm::vec3(-9.0f));
        // A body close to sits with its hips just over this bike's seat.
        const glm::vec3 hips =
            RiderFigures::seat_pose(m == 2 ? 1 : 0).hips.value_or(glm::vec3(0.0f)) + world->roadside_seat[size_t(m)];
        EXPECT_LT(glm::length(hips - (seat + glm::vec3(0.0f, RiderFigures::HIP_UP, 0.0f))), 1e-4f);
        // A pennant on its whip pole and a string of prayer flags over the bars both fly above the seat.
        EXPECT_EQ(World::roadside_flag_kind(m, 0), -1);
        for (int flag : {1, 2}) {
            const int k = World::roadside_flag_kind(m, flag);
            ASSERT_TRUE(look->has_kind(k)) << flag;
            EXPECT_GT(look->kind(k).body->aabb().max.y, seat.y + 0.3f) << flag;
        }
        EXPECT_NE(World::roadside_flag_kind(m, 1), World::roadside_flag_kind(m, 2));
        for (bool parked : {false, true}) {
            const int bare = World::roadside_bike_kind(m, false, parked);
            const int racked = World::roadside_bike_kind(m, true, parked);
            ASSERT_TRUE(look->has_kind(bare));
            ASSERT_TRUE(look->has_kind(racked));
            EXPECT_NE(bare, racked);
            const Mesh& a = *look->kind(bare).body;
            const Mesh& b = *look->kind(racked).body;
            // The rack sits over the tail, behind the seat.
            EXPECT_GT(b.positions.size(), a.positions.size());
            EXPECT_GT(b.aabb().max.y, seat.y);
            EXPECT_TRUE(classes(a).count(TrafficLook::PAINT)) << "the bike takes its own paint";
            EXPECT_EQ(look->kind(bare).wheels.size(), 2u);
            // A ridden bike's rider wears its helmet as a piece of its own, drawn on its head.
            ASSERT_TRUE(look->has_kind(World::ROADSIDE_HELMET_KIND));
            const float helmet_top = look->kind(World::ROADSIDE_HELMET_KIND)
                                         .body->aabb()
                                         .transformed(world->roadside_helmet_at[size_t(m)])
                                         .max.y;
            auto top = [&](const Mesh& k) { return parked ? k.aabb().max.y : std::max(k.aabb().max.y, helmet_top); };
            if (!parked) {
                const Mesh& alone = *look->kind(World::roadside_bike_kind(m, false, true)).body;
                EXPECT_GT(top(a), alone.aabb().max.y + 0.1f) << "the rider's head shows over the bike";
            }
            for (const Mesh* k : {&a, &b}) {
                const bool jacket = classes(*k).count(TrafficLook::JACKET) > 0;
                EXPECT_EQ(jacket, !parked);
                // A ridden bike's top is its rider's helmet, a seated head above its seat.
                if (!parked) {
                    EXPECT_GT(top(*k), seat.y + 0.5f);
                    EXPECT_LT(top(*k), seat.y + 1.1f);
                }
            }
        }
    }
}

TEST_F(RoadsideLifeWorld, GroupsKeepLeftAndNeverRideIntoTrafficForTenMinutes) {
    ASSERT_NE(world->traffic, nullptr);
    RiderGroups& g = world->roadside->riders;
    g.place_all = true;
    const auto at = road_at();
    const float dt = 0.05f;
    int overlaps = 0, checks = 0, turns = 0;
    (void)turns;
    std::vector<int> dirs;
    for (const auto& grp : g.groups)
        dirs.push_back(grp.dir);
    for (int frame = 0; frame < static_cast<int>(600.0f / dt); ++frame) {
        world->traffic->advance(dt);
        std::vector<RiderGroups::Mover> cars;
        for (const Traffic::Car& c : world->traffic->vehicles) {
            if (c.off || !c.node) continue;
            const glm::mat4& xf = c.node->transform();
            cars.push_back({c.pos, glm::normalize(glm::vec3(-xf[2].x, 0.0f, -xf[2].z)), c.speed, c.len});
        }
        g.update(dt, at, world->road_total, std::nullopt, cars, glm::vec3(0.0f));
        world->traffic->riders.clear();
        for (const auto& m : g.as_movers())
            world->traffic->riders.push_back({m.pos, m.fwd, m.speed});
        for (size_t i = 0; i < g.groups.size(); ++i) {
            if (g.groups[i].dir != dirs[i]) ++turns;
            dirs[i] = g.groups[i].dir;
        }
        if (frame % 10 != 0) continue;
        for (const auto& grp : g.groups) {
            for (size_t k = 0; k < grp.riders.size(); ++k) {
                const RiderGroups::Rider& r = grp.riders[k];
                if (!r.placed) continue;
                // Settled riders ride left of the centre line in their direction of travel.
                if (std::fabs(r.side) > 0.999f) {
                    const auto rp = at(r.at, nullptr);
                    ASSERT_TRUE(rp);
                    const glm::vec3 fwd(-std::sin(r.yaw), 0.0f, -std::cos(r.yaw));
                    const float left = glm::dot(r.pos - rp->pos, RiderGroups::left_of(fwd));
                    EXPECT_GT(left, 0.4f);
                }
                for (const Traffic::Car& c : world->traffic->vehicles) {
                    if (c.off || !c.node) continue;
                    const glm::mat4& xf = c.node->transform();
                    const glm::vec2 f = glm::normalize(glm::vec2(-xf[2].x, -xf[2].z));
                    const glm::vec2 rel(r.pos.x - c.pos.x, r.pos.z - c.pos.z);
                    if (std::fabs(rel.x) > 8.0f || std::fabs(rel.y) > 8.0f) continue;
                    ++checks;
                    const float along = glm::dot(rel, f), across = std::fabs(rel.x * f.y - rel.y * f.x);
                    if (std::fabs(along) < c.len * 0.5f + 0.9f && across < c.wid * 0.5f + 0.35f) {
                        ++overlaps;
                        const glm::vec3 rf(-std::sin(r.yaw), 0.0f, -std::cos(r.yaw));
                        ADD_FAILURE() << "rider " << k << " side " << r.side << " group speed " << grp.speed << " car "
                                      << c.kind << " speed " << c.speed << " along " << along << " across " << across
                                      << " same way " << glm::dot(glm::vec2(rf.x, rf.z), f) << " frame " << frame
                                      << " dist " << grp.dist << " of " << world->road_total << " car road " << c.road
                                      << " fi " << c.fi << " lat " << c.lat;
                    }
                }
            }
        }
    }
    EXPECT_EQ(overlaps, 0) << "of " << checks << " close passes";
    // Each frame's look-ups walk from the section they found the frame before:
    // ten minutes of riding need no more than a handful of whole-road searches.
    for (const auto& grp : g.groups) {
        EXPECT_LE(grp.track.full_searches(), 3);
        for (const auto& r : grp.riders)
            EXPECT_LE(r.track.full_searches(), 3);
    }
    for (const auto& grp : g.groups) {
        EXPECT_GE(grp.dist, RiderGroups::TURN_M - 20.0f);
        EXPECT_LE(grp.dist, world->road_total - RiderGroups::TURN_M + 20.0f);
    }
}

TEST_F(RoadsideLifeWorld, AGroupStopsShortOfThePlayerAndStandsStillWhenKnockedDown) {
    RiderGroups& g = world->roadside->riders;
    g.place_all = true;
    const auto at = road_at();
    RiderGroups::Group& grp = g.groups[0];
    const auto lead = at(grp.dist, nullptr);
    ASSERT_TRUE(lead);
    const glm::vec3 f = lead->dir * static_cast<float>(grp.dir);
    grp.speed = grp.want;
    // The player stopped on the road 22 m ahead, 1.8 m left of the centre line, facing the group's way.
    RiderGroups::Mover me;
    me.pos = lead->pos + f * 22.0f + RiderGroups::left_of(f) * 1.8f;
    me.fwd = f;
    me.speed = 0.0f;
    for (int i = 0; i < 70; ++i)
        g.update(0.05f, at, world->road_total, me, {}, glm::vec3(0.0f));
    EXPECT_LT(grp.speed, 1.5f);
    const auto now = at(grp.dist, nullptr);
    ASSERT_TRUE(now);
    const float behind = glm::dot(me.pos - now->pos, f);
    EXPECT_GT(behind, 4.0f);
    EXPECT_LT(behind, 16.0f);
    // Now a 4x4 at 9 m/s runs into the lead rider from behind.
    const RiderGroups::Rider& r0 = grp.riders[0];
    EXPECT_FALSE(g.knock(r0.pos - f * 1.5f, f, 4.0f, 2.1f)) << "too slow to knock anyone over";
    // The vehicle's speed is signed: what counts is the way it moves, not the way it faces.
    struct Case {
        glm::vec3 faces;
        float speed;
        bool hits;
    };
    for (const Case& c : {Case{-f, 9.0f, false}, Case{f, -9.0f, false}, Case{f, -4.0f, false}}) {
        EXPECT_EQ(g.knock(r0.pos - f * 1.5f, c.faces, c.speed, 2.1f), c.hits) << c.speed;
        EXPECT_EQ(grp.down, 0.0f) << c.speed;
    }
    // Backing into the lead rider knocks it over as surely as driving into it.
    ASSERT_TRUE(g.knock(r0.pos - f * 1.5f, -f, -9.0f, 2.1f));
    EXPECT_GT(grp.down, 0.0f);
    grp.down = 0.0f;
    for (RiderGroups::Rider& r : grp.riders)
        r.fall_to = 0.0f;
    // Driving on into two groups side by side: both go over, not only the first met.
    ASSERT_GE(g.groups.size(), 2u);
    RiderGroups::Group& other = g.groups[1];
    const bool other_shown = other.shown;
    std::vector<std::pair<glm::vec3, bool>> other_at;
    for (RiderGroups::Rider& r : other.riders) {
        other_at.push_back({r.pos, r.placed});
        r.pos = r0.pos + RiderGroups::left_of(f) * 0.6f;
        r.placed = true;
    }
    other.shown = true;
    ASSERT_TRUE(g.knock(r0.pos - f * 1.5f, f, 9.0f, 2.1f));
    EXPECT_GT(grp.down, 0.0f);
    EXPECT_GT(other.down, 0.0f) << "the second group in the way stays up";
    other.down = 0.0f;
    other.shown = other_shown;
    for (size_t i = 0; i < other.riders.size(); ++i) {
        other.riders[i].pos = other_at[i].first;
        other.riders[i].placed = other_at[i].second;
        other.riders[i].fall_to = 0.0f;
    }
    EXPECT_GT(grp.down, 0.0f);
    for (int i = 0; i < 40; ++i)
        g.update(0.05f, at, world->road_total, std::nullopt, {}, glm::vec3(0.0f));
    EXPECT_EQ(grp.speed, 0.0f);
    EXPECT_GT(grp.riders[0].roll, 0.6f);
    // Up again and on its way after the six seconds.
    for (int i = 0; i < 200; ++i)
        g.update(0.05f, at, world->road_total, std::nullopt, {}, glm::vec3(0.0f));
    EXPECT_GT(grp.speed, 5.0f);
    EXPECT_LT(grp.riders[0].roll, 0.1f);
}

TEST(RiderGroups, TurnBackBeforeTheEndAndRideTheOtherSide) {
    Rng rng(1);
    RiderGroups g;
    g.make(5000.0f, rng);
    g.place_all = true;
    auto straight = [](float d, RoadTracker*) -> std::optional<RiderGroups::RoadPoint> {
        return RiderGroups::RoadPoint{{0.0f, 0.0f, -d}, {0.0f, 0.0f, -1.0f}};
    };
    RiderGroups::Group& grp = g.groups[0];
    grp.dist = 5000.0f - 330.0f;
    grp.speed = 12.0f;
    for (int i = 0; i < 20; ++i)
        g.update(0.05f, straight, 5000.0f, std::nullopt, {}, glm::vec3(0.0f));
    EXPECT_EQ(grp.dir, -1);
    for (int i = 0; i < 200; ++i)
        g.update(0.05f, straight, 5000.0f, std::nullopt, {}, glm::vec3(0.0f));
    // Riding up (towards -z here) the left is -x; riding down it is +x.
    for (const auto& r : grp.riders)
        EXPECT_GT(r.pos.x, 1.0f);
}
