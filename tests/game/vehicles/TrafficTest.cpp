// The traffic on a small pair of roads: the road frame, following and giving way
// on a straight and round a hairpin, road blocks, the player holding traffic up
// and the horn, lamps, density and turning about at a road's end.
#include <cmath>

#include "TrafficFixture.h"
#include "engine/render/Light.h"

using namespace hv;
using hvtest::TrafficTest;

namespace {

// Vehicle indices by spawn row (every row's model is baked, so rows and indices agree).
constexpr int JEEP = 0, TRUCK = 1, HATCH = 2, BIKE = 3, SEDAN = 5, SCOOTER = 11;

} // namespace

TEST_F(TrafficTest, BuildSpawnsEveryRowShownAndLogs) {
    EXPECT_EQ(traffic->active_count(), 18);
    EXPECT_EQ(obstacles.size(), 18u);
    EXPECT_TRUE(log.contains("traffic: 18 vehicles on 2 roads"));
    EXPECT_EQ(traffic->_roads[0].name, "main");
    EXPECT_EQ(traffic->_roads[1].name, "mall");
    // Rows beyond the road's last section start from the last section, each clear
    // of those already standing there.
    EXPECT_FLOAT_EQ(traffic->vehicles[0].fi, float(roads.main_count - 1));
    for (size_t i = 0; i < traffic->vehicles.size(); ++i)
        for (size_t j = i + 1; j < traffic->vehicles.size(); ++j) {
            const auto &a = traffic->vehicles[i], &b = traffic->vehicles[j];
            if (a.road != b.road) continue;
            EXPECT_GE(std::fabs(a.fi - b.fi) * Traffic::STEP, (a.len + b.len) * 0.5f) << i << " " << j;
        }
    EXPECT_EQ(traffic->vehicles[12].road, 1);
    // Fourteen drawn batches for eighteen vehicles: a body and a wheel batch per kind.
    ASSERT_NE(traffic->look(), nullptr);
    EXPECT_EQ(traffic->look()->batch_count(), 14);
}

TEST_F(TrafficTest, RoadFrameLanesPosesAndThePlayerSearch) {
    struct Lane {
        float width, lane;
    };
    for (const Lane& c : {Lane{6.0f, 1.44f}, Lane{7.5f, 1.8f}, Lane{9.0f, 1.8f}, Lane{4.58f, 1.1f}, Lane{3.0f, 1.1f}}) {
        hvtest::DataFolder d;
        TerrainData t;
        json meta = hvtest::surface_meta({{0, 50}});
        meta["roads"][0]["width"] = c.width;
        ASSERT_TRUE(hvtest::load_world(t, d, 0.0f, hvtest::straight(1000, 1000, 50, 0), meta));
        Traffic tr;
        tr.build(nullptr, &t);
        ASSERT_EQ(tr._roads.size(), 1u);
        EXPECT_NEAR(tr._roads[0].lat_off, c.lane, 1e-4f) << c.width;
    }
    const Traffic::Road& main = traffic->_roads[0];
    const Traffic::Pose before = traffic->_pose_at(main, -5.0f), first = traffic->_pose_at(main, 0.0f);
    const Traffic::Pose after = traffic->_pose_at(main, 1e6f), last = traffic->_pose_at(main, float(main.count - 1));
    EXPECT_EQ(before.c, first.c);
    EXPECT_EQ(after.c, last.c);
    const Traffic::Pose mid = traffic->_pose_at(main, 10.5f);
    EXPECT_NEAR(mid.c.x, hvtest::TrafficRoads::X0 + 42.0f, 1e-3f);
    EXPECT_NEAR(traffic->_pose_at(main, float(roads.hairpin_first + 3)).radius, 14.0f, 1e-3f);

    // Beside the road: found, but not on it.
    put_player(50.0f, 1.0f, 9.0f);
    traffic->_update_player_road(false);
    EXPECT_EQ(traffic->_player.road, 0);
    EXPECT_NEAR(traffic->_player.fi, 50.0f, 0.01f);
    EXPECT_NEAR(traffic->_player.lat, 9.0f, 0.01f);
    EXPECT_FALSE(traffic->_player.on_road);
    // 130 m from everything: the last find stays.
    player->place_at({hvtest::TrafficRoads::X0 + 200.0f, 100.0f, hvtest::TrafficRoads::Z0 - 130.0f}, 0.0f);
    traffic->_update_player_road(false);
    EXPECT_FALSE(traffic->_player.on_road);
    EXPECT_NEAR(traffic->_player.fi, 50.0f, 0.01f);
    // A jump far along the road is found on the same step, through the full search.
    put_player(380.0f, -1.0f, -1.0f);
    traffic->_update_player_road(false);
    EXPECT_TRUE(traffic->_player.on_road);
    EXPECT_NEAR(traffic->_player.fi, 380.0f, 0.01f);
    EXPECT_EQ(traffic->_player.dir_sign, -1.0f);
    // On Mall Road, which the search reaches after the main road: the nearest over both wins.
    player->place_at({hvtest::TrafficRoads::X0 + 40.0f, 100.0f, hvtest::TrafficRoads::Z0 + 3001.0f}, 0.0f);
    traffic->_update_player_road(true);
    EXPECT_EQ(traffic->_player.road, 1);
    EXPECT_NEAR(traffic->_player.fi, 10.0f, 0.01f);
}

// Two vehicles in one lane: the follower closes up but never runs into the
// leader, on the straight and round the hairpin, whether the leader stands
// (held by a road block) or drives on at its own slower pace.
TEST_F(TrafficTest, FollowingKeepsItsDistanceOnAStraightAndAHairpin) {
    struct Case {
        const char* what;
        float leader_fi;
        bool standing;
        float min_gap, max_gap;
    };
    const float hp = float(roads.hairpin_first);
    const Case cases[] = {
        {"straight, leader standing", 120.0f, true, 0.0f, 12.0f},
        {"straight, leader slower", 60.0f, false, 2.8f, 30.0f},
        {"hairpin, leader standing", hp + 4.0f, true, 0.0f, 12.0f},
        {"hairpin, leader slower", hp - 30.0f, false, 2.8f, 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        only({TRUCK, HATCH});
        traffic->blocks.clear();
        traffic->place_vehicle(TRUCK, "main", c.leader_fi, 1);
        traffic->place_vehicle(HATCH, "main", c.leader_fi - 12.0f, 1);
        if (c.standing) traffic->blocks.push_back({0, c.leader_fi + 6.0f, 0.0f, 0.0f});
        float worst = 1e9f;
        for (int s = 0; s < 400; ++s) {
            traffic->advance(Traffic::TICK);
            worst = std::min(worst, gap(HATCH, TRUCK));
        }
        EXPECT_GT(worst, 0.5f) << "the follower never touches the leader";
        EXPECT_GE(gap(HATCH, TRUCK), c.min_gap);
        EXPECT_LE(gap(HATCH, TRUCK), c.max_gap);
        if (c.standing) {
            EXPECT_LT(traffic->vehicles[HATCH].speed, 0.3f);
            EXPECT_LT(traffic->vehicles[TRUCK].speed, 0.3f);
        } else {
            EXPECT_LT(traffic->vehicles[HATCH].speed, traffic->vehicles[TRUCK].speed + 0.6f);
        }
    }
}

// A vehicle moves to the kerb only for a player in its lane, 4 to 32 m behind,
// going its way and holding the horn; round the hairpin as on the straight.
TEST_F(TrafficTest, GivingWayToAPlayerHonkingFromBehind) {
    struct Case {
        const char* what;
        float fi;
        float behind; // metres the player is behind (negative: ahead)
        bool horn;
        bool gives_way;
    };
    const float hp = float(roads.hairpin_first);
    const Case cases[] = {
        {"straight, 12 m behind, honking", 100.0f, 12.0f, true, true},
        {"straight, 12 m behind, quiet", 100.0f, 12.0f, false, false},
        {"straight, 40 m behind, honking", 100.0f, 40.0f, true, false},
        {"straight, 2 m behind, honking", 100.0f, 2.0f, true, false},
        {"hairpin, 12 m behind, honking", hp + 2.0f, 12.0f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        only({SEDAN});
        traffic->place_vehicle(SEDAN, "main", c.fi, 1);
        // A block right ahead holds the sedan where the case puts it.
        traffic->blocks = {{0, c.fi, 0.0f, 0.0f}};
        traffic->horn_held = c.horn;
        put_player(c.fi - c.behind / Traffic::STEP, 1.0f, -traffic->_roads[0].lat_off);
        traffic->advance(3.0f);
        if (c.gives_way) {
            EXPECT_GT(traffic->vehicles[SEDAN].extra, 0.3f);
            // It moves over bodily: its lane sits further out than the plain lane.
            EXPECT_LT(traffic->vehicles[SEDAN].lat, -traffic->_roads[0].lat_off - 0.2f);
        } else {
            EXPECT_FLOAT_EQ(traffic->vehicles[SEDAN].extra, 0.0f);
        }
    }
    traffic->horn_held = false;
    traffic->blocks.clear();
    traffic->advance(4.0f);
    EXPECT_FLOAT_EQ(traffic->vehicles[SEDAN].extra, 0.0f) << "back into its lane once the horn stops";
}

TEST_F(TrafficTest, StopsAtARoadBlockAndGoesOnWhenItClears) {
    only({JEEP});
    traffic->place_vehicle(JEEP, "main", 20.0f, 1);
    traffic->blocks.push_back({0, 60.0f, 5.0f, 5.0f});
    traffic->advance(20.0f);
    const auto& v = traffic->vehicles[JEEP];
    EXPECT_LT(v.speed, 0.3f);
    const float front = v.fi * Traffic::STEP + v.len * 0.5f;
    EXPECT_LT(front, 60.0f * Traffic::STEP - 5.0f + 3.5f + 0.5f) << "it holds before the block";
    EXPECT_GT(front, 60.0f * Traffic::STEP - 20.0f);
    traffic->blocks.clear();
    traffic->advance(4.0f);
    EXPECT_GT(v.speed, 2.0f);
    // The other way the block's own hold distance counts.
    traffic->place_vehicle(JEEP, "main", 100.0f, -1);
    traffic->blocks.push_back({0, 60.0f, 5.0f, 12.0f});
    traffic->advance(20.0f);
    EXPECT_LT(v.speed, 0.3f);
    EXPECT_GT(v.fi * Traffic::STEP - v.len * 0.5f, 60.0f * Traffic::STEP + 12.0f - 3.5f - 0.5f);
}

TEST_F(TrafficTest, PlayerStoppedAheadHoldsItUpAndItHonksOnce) {
    only({JEEP});
    traffic->place_vehicle(JEEP, "main", 40.0f, 1);
    put_player(40.0f + 15.0f / Traffic::STEP, 1.0f, -traffic->_roads[0].lat_off);
    traffic->advance(9.0f);
    const auto& jeep = traffic->vehicles[JEEP];
    EXPECT_LT(jeep.speed, 0.3f);
    const float to_player = (traffic->_player.fi - jeep.fi) * Traffic::STEP - jeep.len * 0.5f;
    EXPECT_GE(to_player, 2.5f);
    EXPECT_LE(to_player, 10.0f);
    // The player drives off: the jeep rolls again.
    player->place_at({12000.0f, 0.0f, 12000.0f}, 0.0f);
    traffic->advance(4.0f);
    EXPECT_GT(jeep.speed, 2.0f);
}

// The player stands on the centre line, holding up a jeep behind and a sedan
// coming the other way: never two horns within 9 s, never one vehicle twice
// within 45 s.
TEST_F(TrafficTest, HornsWaitTheirTurnAndDoNotRepeat) {
    only({JEEP, SEDAN});
    traffic->place_vehicle(JEEP, "main", 40.0f, 1);
    traffic->place_vehicle(SEDAN, "main", 62.0f, -1);
    put_player(48.0f, 1.0f, 0.0f);
    std::vector<float> at;
    for (int s = 0; s < 1300; ++s) {
        const int before = traffic->horns_sounded;
        traffic->advance(Traffic::TICK);
        if (traffic->horns_sounded > before) at.push_back(float(s + 1) * Traffic::TICK);
    }
    // The first after 7 s held up, the other 9 s later at the soonest, the first
    // again only once its 45 s are up.
    ASSERT_EQ(at.size(), 3u);
    EXPECT_GT(at[0], Traffic::HORN_WAIT_S);
    EXPECT_GE(at[1] - at[0], Traffic::HORN_GAP_S - 0.01f);
    EXPECT_GE(at[2] - at[0], Traffic::HORN_AGAIN_S - 0.01f);
    EXPECT_LT(traffic->vehicles[JEEP].speed, 0.3f);
    EXPECT_LT(traffic->vehicles[SEDAN].speed, 0.3f);
}

TEST_F(TrafficTest, TurnsAboutAtTheRoadsEndIntoTheOtherLane) {
    only({SCOOTER});
    const float last = float(roads.main_count - 1);
    traffic->place_vehicle(SCOOTER, "main", last - 3.0f, 1);
    traffic->advance(15.0f);
    const auto& v = traffic->vehicles[SCOOTER];
    EXPECT_EQ(v.dir_sign, -1.0f);
    EXPECT_LT(v.fi, last - 1.3f);
    EXPECT_NEAR(v.lat, traffic->_roads[0].lat_off, 0.05f) << "keeping left the other way";
}

TEST_F(TrafficTest, TheMotorbikeRunsDownhillFromItsRow) {
    traffic->place_vehicle(BIKE, "main", 300.0f, -1);
    const float from = traffic->vehicles[BIKE].fi;
    traffic->advance(6.0f);
    EXPECT_LE(traffic->vehicles[BIKE].fi, from - 8.0f);
    EXPECT_GT(traffic->vehicles[BIKE].speed, 3.0f);
}

TEST_F(TrafficTest, LampsFollowTheDarkness) {
    traffic->lights_wanted = true;
    traffic->advance(0.3f);
    for (const auto& v : traffic->vehicles) {
        EXPECT_TRUE(v.lights);
        EXPECT_GT(v.head_glow, 3.0f);
        EXPECT_GE(v.tail_glow, 1.3f);
    }
    EXPECT_GT(traffic->look()->head_glow(), 3.0f);
    int spots = 0;
    for (const auto& v : traffic->vehicles)
        spots += v.spot && v.spot->visible() && v.spot->energy > 0.0f;
    EXPECT_EQ(spots, 0) << "the player is far from every vehicle";
    put_player(100.0f, 1.0f, -1.6f);
    traffic->place_vehicle(JEEP, "main", 110.0f, -1);
    traffic->advance(0.3f);
    spots = 0;
    for (const auto& v : traffic->vehicles)
        spots += v.spot && v.spot->visible() && v.spot->energy > 0.0f;
    EXPECT_GE(spots, 1);
    EXPECT_LE(spots, 4);
    traffic->lights_wanted = false;
    traffic->advance(0.3f);
    for (const auto& v : traffic->vehicles)
        EXPECT_FLOAT_EQ(v.head_glow, 0.25f);
}

TEST_F(TrafficTest, DensityHidesAndShowsAndParksTheCircles) {
    traffic->set_density(0.5f);
    EXPECT_EQ(traffic->active_count(), 9);
    for (size_t i = 0; i < traffic->vehicles.size(); ++i)
        EXPECT_EQ(traffic->vehicles[i].off, i % 2 == 1) << i;
    traffic->set_density(0.0f);
    EXPECT_EQ(traffic->active_count(), 0);
    for (const glm::vec3& c : obstacles)
        EXPECT_GT(c.x, 1000000.0f);
    // Hidden vehicles stand still and draw nothing.
    const float fi = traffic->vehicles[0].fi;
    traffic->advance(2.0f);
    EXPECT_EQ(traffic->vehicles[0].fi, fi);
    traffic->set_density(1.0f);
    EXPECT_EQ(traffic->active_count(), 18);
    for (const glm::vec3& c : obstacles)
        EXPECT_LT(c.x, 100000.0f);
    traffic->set_density(7.0f);
    EXPECT_EQ(traffic->density, 1.0f);
    EXPECT_EQ(traffic->active_count(), 18);
}

// On the straight a hatchback runs at its cruise speed; round the 14 m hairpin
// it is down to the bend's pace, √(2 × 14) m/s, and picks up again after it.
TEST_F(TrafficTest, SlowsForTheHairpin) {
    only({HATCH});
    traffic->place_vehicle(HATCH, "main", float(roads.hairpin_first - 120), 1);
    const auto& v = traffic->vehicles[HATCH];
    float top_straight = 0.0f, top_bend = 0.0f, after = 0.0f;
    for (int s = 0; s < 2400; ++s) {
        traffic->advance(Traffic::TICK);
        if (v.fi < float(roads.hairpin_first - 40)) top_straight = std::max(top_straight, v.speed);
        if (v.fi >= float(roads.hairpin_first) && v.fi <= float(roads.hairpin_last))
            top_bend = std::max(top_bend, v.speed);
        if (v.fi > float(roads.hairpin_last + 30)) after = std::max(after, v.speed);
    }
    EXPECT_NEAR(top_straight, Traffic::KINDS[3].cruise, 0.05f);
    EXPECT_GT(top_bend, 3.2f);
    EXPECT_LE(top_bend, std::sqrt(2.0f * 14.0f) + 0.05f);
    EXPECT_GT(after, 10.0f);
}

// Round the hairpin a two-wheeler leans into the bend, its top towards the bend's
// centre, whichever way it rides round; a car stays upright.
TEST_F(TrafficTest, TwoWheelersLeanIntoTheBend) {
    const glm::vec2 centre(hvtest::TrafficRoads::X0 + 4.0f * hvtest::TrafficRoads::LEG,
                           hvtest::TrafficRoads::Z0 + hvtest::TrafficRoads::R);
    struct Ride {
        int who;
        float from;
        int dir;
        bool leans;
    };
    const Ride rides[] = {{BIKE, float(roads.hairpin_first - 60), 1, true},
                          {BIKE, float(roads.hairpin_last + 60), -1, true},
                          {SCOOTER, float(roads.hairpin_first - 60), 1, true},
                          {HATCH, float(roads.hairpin_first - 60), 1, false}};
    for (const Ride& r : rides) {
        SCOPED_TRACE(testing::Message() << "vehicle " << r.who << ", direction " << r.dir);
        only({r.who});
        traffic->place_vehicle(r.who, "main", r.from, r.dir);
        const auto& v = traffic->vehicles[size_t(r.who)];
        int seen = 0;
        float least = 1.0f, most = -1.0f;
        for (int s = 0; s < 2400 && seen < 40; ++s) {
            traffic->advance(Traffic::TICK);
            if (v.fi < float(roads.hairpin_first + 3) || v.fi > float(roads.hairpin_last - 3) || v.speed < 3.0f)
                continue;
            const glm::vec3 up = glm::vec3(v.node->transform()[1]);
            const glm::vec2 in = glm::normalize(centre - glm::vec2(v.pos.x, v.pos.z));
            const float tilt = glm::dot(glm::vec2(up.x, up.z), in);
            least = std::min(least, tilt);
            most = std::max(most, tilt);
            ++seen;
        }
        ASSERT_GT(seen, 0) << "never rode round the hairpin";
        if (r.leans) {
            EXPECT_GT(least, 0.05f) << "leans towards the inside all round";
        } else {
            EXPECT_NEAR(least, 0.0f, 0.02f);
            EXPECT_NEAR(most, 0.0f, 0.02f);
        }
    }
}

TEST(TrafficWithoutRoads, SaysSoAndDoesNothing) {
    hvtest::LogCapture log;
    TerrainData flat;
    Traffic t;
    t.build(nullptr, &flat);
    EXPECT_TRUE(log.contains("traffic: no road bake — no traffic"));
    EXPECT_EQ(t.vehicle_count(), 0);
    EXPECT_EQ(t.active_count(), 0);
    t.set_density(0.5f);
    t.advance(5.0f);
    t.place_vehicle(0, "main", 10.0f, 1);
    t.physics_process(1.0 / 60.0);
    EXPECT_EQ(t.vehicle_count(), 0);
}

TEST_F(TrafficTest, PlacingAVehicleOutOfRangeDoesNothing) {
    const float fi = traffic->vehicles[0].fi;
    traffic->place_vehicle(-1, "main", 5.0f, 1);
    traffic->place_vehicle(18, "main", 5.0f, 1);
    EXPECT_EQ(traffic->vehicles[0].fi, fi);
    // An unknown road is the first road; a section past its end is its last.
    traffic->place_vehicle(12, "nowhere", 1e6f, -1);
    EXPECT_EQ(traffic->vehicles[12].road, 0);
    EXPECT_FLOAT_EQ(traffic->vehicles[12].fi, float(roads.main_count - 1));
    EXPECT_EQ(traffic->vehicles[12].dir_sign, -1.0f);
}
