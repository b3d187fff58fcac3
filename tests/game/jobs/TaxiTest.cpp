// The taxi job: its fare rules on their own, and whole rides in the booted world
// from the passenger shed to a stop.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "../people/PeopleFixture.h"
#include "TestUtil.h"
#include "../world/BootFixture.h"
#include "../vehicles/DrivingFixture.h"
#include "engine/core/InputEvent.h"
#include "engine/render/Aabb.h"
#include "engine/render/MeshInstance.h"
#include "game/people/DriverRig.h"
#include "game/economy/Economy.h"
#include "game/economy/Wallet.h"
#include "game/places/PassengerShed.h"
#include "game/terrain/MinimapView.h"
#include "game/jobs/Taxi.h"
#include "game/vehicles/Vehicle.h"
#include "game/vehicles/VehicleCatalog.h"
#include "game/core/Lang.h"
#include "game/core/InputMap.h"
#include "game/world/World.h"

using namespace hv;

// --- the fare rules -------------------------------------------------------------

TEST(TaxiFares, FareByDistanceAndClimbInWholeFives) {
    EXPECT_EQ(Taxi::fare_of(3.0f, 100.0f), 75); // 77 / 5 = 15.4 -> 15
    EXPECT_EQ(Taxi::fare_of(0.0f, 0.0f), 25);
    EXPECT_EQ(Taxi::fare_of(1.25f, 0.0f), 45);   // 45.0 exactly
    EXPECT_EQ(Taxi::fare_of(2.0f, -300.0f), 55); // a descent costs nothing: 57 -> 55
    EXPECT_EQ(Taxi::fare_of(12.6f, 600.0f) % 5, 0);
}

TEST(TaxiFares, PayAndStarsByRideTime) {
    // A 75-coin fare; the hurried passenger allows 120 s.
    struct Row {
        float comfort;
        bool hurry;
        float ride_s;
        int pay, stars;
    };
    const Row rows[] = {
        {1.0f, false, 300.0f, 94, 5},  // full comfort: half plus half, and the smooth-ride tip
        {0.73f, false, 300.0f, 65, 4}, // after a 9 m/s crash
        {0.86f, false, 60.0f, 89, 4},  // just over the tip's line
        {0.85f, false, 60.0f, 69, 4},  // on the line: no tip
        {1.0f, true, 100.0f, 101, 5},  // in a hurry, on time
        {1.0f, true, 120.0f, 101, 5},  // exactly on time still counts
        {1.0f, true, 121.0f, 75, 4},   // late: no hurry bonus, a star less, no comfort tip
        {0.0f, true, 500.0f, 38, 1},   // late and shaken
        {0.0f, false, 10.0f, 38, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "comfort " << r.comfort << " hurry " << r.hurry << " t " << r.ride_s);
        EXPECT_EQ(Taxi::pay_of(75, r.comfort, r.hurry, r.ride_s, 120.0f), r.pay);
        EXPECT_EQ(Taxi::stars_of(r.comfort, r.hurry, r.ride_s, 120.0f), r.stars);
    }
    // Never below five coins.
    EXPECT_EQ(Taxi::pay_of(5, 0.0f, false, 0.0f, 10.0f), 5);
    EXPECT_EQ(Taxi::distance_text(1234.0f), "1.2 km");
    EXPECT_EQ(Taxi::distance_text(346.0f), "350 m");
    // Hindi writes the units in its own script; Hinglish keeps km and m.
    Lang::set_language(Lang::HINDI);
    EXPECT_EQ(Taxi::distance_text(1234.0f), "1.2 किमी");
    EXPECT_EQ(Taxi::distance_text(346.0f), "350 मी");
    Lang::set_language(Lang::HINGLISH);
    EXPECT_EQ(Taxi::distance_text(346.0f), "350 m");
    Lang::reset_for_tests();
}

TEST(PassengerShedBoard, FareRowsSkipNearStopsAndRoundKilometres) {
    // From 100 m: a stop 0.4 km up the road gets no row, one 12.6 km up shows 13 km.
    EXPECT_TRUE(PassengerShed::fare_rows({{"Near", 500.0f}}, 100.0f).empty());
    const auto rows = PassengerShed::fare_rows({{"Far", 12700.0f}}, 100.0f);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], "Far   13 km");
    EXPECT_TRUE(PassengerShed::fare_rows({}, 0.0f).empty());
}

// --- the passenger in the seat --------------------------------------------------

namespace {

// The vehicle's drawn body as one box in its own frame (before anyone sits in it).
Aabb body_box(Vehicle& v) {
    Aabb box;
    std::function<void(Node*)> walk = [&](Node* n) {
        if (auto* mi = dynamic_cast<MeshInstance*>(n))
            if (mi->visible()) box.merge(mi->local_aabb().transformed(VehicleCatalog::node_xf(&v, mi)));
        for (const auto& c : n->children())
            walk(c.get());
    };
    walk(&v);
    return box;
}

} // namespace

// Every vehicle with every seated kind it takes: the passenger seated as a finished
// boarding leaves them has the hips inside the body, the head under the roof (a car)
// and the feet on the cabin floor (a car) or off the road (a bike), below the seat.
TEST(TaxiSeat, PassengersSitInsideEveryVehicle) {
    hvtest::MountedAssets assets;
    if (!assets.ok() || !VehicleCatalog::scene("suv")) GTEST_SKIP() << "no baked models";
    hvtest::LogCapture quiet;
    hvtest::Ground g([](float, float) { return 100.0f; }, {hvtest::straight(0, 1000, 400, 100)});
    ASSERT_TRUE(g.ok);
    Node3D root("Root");
    auto* reg = root.add<Tourists>();
    reg->setup(std::vector<std::string>(World::VISITORS.begin(), World::VISITORS.end()));
    auto* taxi = root.add<Taxi>();
    taxi->setup({}, reg, nullptr);
    int seen = 0;
    for (const auto& [id, row] : VehicleCatalog::MODELS) {
        if (!VehicleCatalog::scene(id)) continue;
        SCOPED_TRACE(id);
        const bool bike = row.slot == "bike";
        auto* v = root.add<Vehicle>(bike ? "Bike" : "Car");
        v->kin_wheelbase = VehicleCatalog::kin_wheelbase(row.slot);
        v->model_id = id;
        v->setup(VehicleCatalog::scene(id)->instantiate(), &g.t, bike);
        v->place_at({200, 0, 1000}, hvtest::EAST);
        const Aabb box = body_box(*v);
        VisitorHandle h = reg->add("hail", {200, 100, 990}, 0.0f);
        ASSERT_TRUE(reg->alive(h));
        taxi->seat_in(h, v);
        Tourists::Person& p = *reg->entry(h);
        EXPECT_EQ(p.kind, bike ? "pillion" : "ride");
        ASSERT_EQ(p.rig->parent(), v);
        // Bone points in the vehicle's frame: the figure's own points carried by its
        // place under the vehicle.
        const glm::mat4 under = p.rig->transform();
        for (float t : {0.0f, 2.5f, 7.1f}) {
            p.rig->pose(reg->pose_of(p, t));
            auto local = [&](const char* bone) { return glm::vec3(under * p.rig->bone_rig_transform(bone)[3]); };
            const glm::vec3 hips = local("Hips"), head = local("Head") + glm::vec3(0.0f, 0.09f, 0.0f);
            const glm::vec3 fl = local("Foot.L"), fr = local("Foot.R");
            for (int a = 0; a < 3; ++a) {
                EXPECT_GT(hips[a], box.min[a]) << "hips axis " << a << " at " << t;
                EXPECT_LT(hips[a], box.max[a]) << "hips axis " << a << " at " << t;
            }
            EXPECT_GT(head.y, hips.y + 0.4f) << "sitting up at " << t;
            if (!bike) EXPECT_LT(head.y, box.max.y) << "head under the roof at " << t;
            // In a car the feet rest where the driver's do, on the cabin floor.
            const float floor = bike ? 0.1f : v->marker("FootRest").y - 0.12f;
            for (const glm::vec3& f : {fl, fr}) {
                EXPECT_GT(f.y, floor) << "feet above the floor at " << t;
                EXPECT_LT(f.y, hips.y - 0.2f) << "feet below the seat at " << t;
            }
        }
        reg->remove(h);
        ++seen;
    }
    EXPECT_GE(seen, 2);
}

// --- rides in the world ---------------------------------------------------------

namespace {

class TaxiWorld : public hvtest::BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        InputMap::install(tree.input());
        world = tree.root()->add<Node>("Scene")->add<World>();
        ASSERT_TRUE(world->is_booted());
        ASSERT_TRUE(world->economy);
        taxi = dynamic_cast<Taxi*>(world->economy->taxi);
        ASSERT_TRUE(taxi) << "the taxi comes with the visitors";
        world->begin_drive();
        frames(2);
        ASSERT_EQ(world->state, World::State::DRIVING);
    }
    void key(int32_t code) {
        tree.route_input(InputEvent::key(code, true, false));
        tree.route_input(InputEvent::key(code, false));
    }
    // Parks the active vehicle on the road level with a stand, 1.8 m left of the centre line.
    void park_at(int stand) {
        const Taxi::Stand& s = taxi->stands[stand];
        const auto rp = world->road_point_at(s.dist);
        ASSERT_TRUE(rp);
        glm::vec3 dir(rp->dir.x, 0.0f, rp->dir.z);
        dir = glm::normalize(dir);
        const glm::vec3 left(dir.z, 0.0f, -dir.x);
        world->active_vehicle->place_at(rp->pos + left * 1.8f, std::atan2(-dir.x, -dir.z));
        frames(2);
    }
    int offer_at_shed() const {
        for (size_t i = 0; i < taxi->offers.size(); ++i)
            if (taxi->offers[i].stand == 0) return static_cast<int>(i);
        return -1;
    }
    // On duty with someone waiting at the shed.
    void wait_at_shed() {
        park_at(0);
        taxi->start();
        ASSERT_TRUE(taxi->on_duty());
        ASSERT_GE(offer_at_shed(), 0) << "the nearest stand is the shed";
    }
    bool seated() const { return taxi->phase() == VoiceTaxi::Phase::RIDE && !taxi->busy(); }

    World* world = nullptr;
    Taxi* taxi = nullptr;
};

} // namespace

TEST_F(TaxiWorld, StandsStartAtTheShedAndDutyGivesTwoTargets) {
    ASSERT_GE(taxi->stands.size(), 10u);
    EXPECT_EQ(taxi->stands[0].name, PassengerShed::NAME);
    ASSERT_TRUE(world->yatri_shed);
    EXPECT_GE(world->yatri_shed->waiting, 7);
    for (size_t i = 1; i < taxi->stands.size(); ++i)
        EXPECT_GE(std::fabs(taxi->stands[i].dist - taxi->stands[0].dist), 450.0f) << taxi->stands[i].name;
    taxi->start();
    EXPECT_EQ(taxi->offers.size(), 2u);
    EXPECT_EQ(taxi->map_targets().size(), 2u);
}

TEST_F(TaxiWorld, JTogglesTheJob) {
    key(Key::J);
    EXPECT_TRUE(taxi->on_duty());
    EXPECT_EQ(world->minimap ? world->minimap->targets.size() : 2u, 2u);
    key(Key::J);
    EXPECT_FALSE(taxi->on_duty());
    EXPECT_TRUE(taxi->offers.empty());
    EXPECT_TRUE(taxi->map_targets().empty());
    if (world->minimap) EXPECT_TRUE(world->minimap->targets.empty());
}

TEST_F(TaxiWorld, BoardAtTheShedRideToAStopAndPay) {
    wait_at_shed();
    Vehicle* v = world->active_vehicle;
    const Node3D* person = taxi->voice_offers()[offer_at_shed()]->rig;
    ASSERT_TRUE(person);
    frames(3);
    ASSERT_TRUE(taxi->busy()) << "stopped level with the shed";
    EXPECT_EQ(taxi->scene_kind(), "board");
    EXPECT_TRUE(v->held);
    float widest = 0.0f;
    ASSERT_TRUE(frames_until(
        [&] {
            if (!v->is_bike) widest = std::max(widest, v->door_open["L"]);
            return seated();
        },
        60 * 30));
    if (!v->is_bike) {
        EXPECT_GT(widest, 0.95f);
        EXPECT_EQ(taxi->door_cycles, 1);
        EXPECT_FLOAT_EQ(v->door_open["L"], 0.0f);
    }
    EXPECT_FALSE(v->held);
    EXPECT_EQ(taxi->rider(), person) << "the same figure sits in the vehicle";
    EXPECT_EQ(taxi->rider()->parent(), v);
    ASSERT_GE(taxi->dest, 1);
    EXPECT_EQ(taxi->origin, 0);
    EXPECT_GT(taxi->fare, 0);
    EXPECT_EQ(taxi->fare, taxi->fare_for(0, taxi->dest));

    // Drive there (placed beside the stop) and stop: the pay shown is the pay paid.
    int64_t fares = 0;
    world->economy->wallet->earned.connect([&](int64_t amount, std::string why) {
        if (why == "Fare") fares += amount;
    });
    const int64_t rides = world->economy->wallet->rides();
    int paid = -1, stars = -1;
    taxi->ride_finished.connect([&](int p, int s) {
        paid = p;
        stars = s;
    });
    park_at(taxi->dest);
    const int shown = taxi->payout();
    ASSERT_TRUE(frames_until([&] { return paid >= 0; }, 60 * 10));
    EXPECT_EQ(paid, shown);
    EXPECT_EQ(paid, Taxi::pay_of(taxi->fare, 1.0f, taxi->hurry(), taxi->ride_seconds, taxi->allowed_seconds));
    EXPECT_EQ(stars, taxi->last_stars());
    EXPECT_EQ(fares, paid);
    EXPECT_EQ(world->economy->wallet->rides(), rides + 1);
    EXPECT_EQ(taxi->phase(), VoiceTaxi::Phase::SEEK);
    EXPECT_EQ(taxi->offers.size(), 2u);
    EXPECT_EQ(taxi->rider(), nullptr);
    ASSERT_FALSE(taxi->leaving().empty()) << "the passenger walks off";
    if (!v->is_bike) EXPECT_EQ(taxi->door_cycles, 2);
    EXPECT_FALSE(v->held);
}

TEST_F(TaxiWorld, PassingTheStopPaysNothingUntilStopped) {
    wait_at_shed();
    ASSERT_TRUE(frames_until([&] { return seated(); }, 60 * 30));
    int64_t fares = 0;
    world->economy->wallet->earned.connect([&](int64_t amount, std::string why) {
        if (why == "Fare") fares += amount;
    });
    // Rolling past the destination at speed does not end the ride.
    const Taxi::Stand& at = taxi->stands[taxi->dest];
    world->active_vehicle->place_at(at.road, 0.0f);
    world->active_vehicle->speed = 12.0f;
    taxi->tick(1.0f / 60.0f);
    EXPECT_EQ(taxi->phase(), VoiceTaxi::Phase::RIDE);
    EXPECT_FALSE(taxi->busy());
    // Stopped 200 m further on, out of reach: still riding, nothing paid.
    const Taxi::Stand& d = taxi->stands[taxi->dest];
    const auto beyond = world->road_point_at(d.dist + 200.0f);
    ASSERT_TRUE(beyond);
    world->active_vehicle->place_at(beyond->pos, std::atan2(-beyond->dir.x, -beyond->dir.z));
    frames(30);
    EXPECT_EQ(taxi->phase(), VoiceTaxi::Phase::RIDE);
    EXPECT_EQ(fares, 0);
    EXPECT_NE(taxi->status_line().find("coins"), std::string::npos) << taxi->status_line();
}

TEST_F(TaxiWorld, TheTitleAbandonsTheRideUnpaid) {
    wait_at_shed();
    ASSERT_TRUE(frames_until([&] { return seated(); }, 60 * 30));
    const int64_t coins = world->economy->wallet->balance();
    const int64_t rides = world->economy->wallet->rides();
    world->_to_title();
    frames(3);
    EXPECT_FALSE(taxi->on_duty());
    EXPECT_EQ(taxi->rider(), nullptr);
    EXPECT_TRUE(taxi->offers.empty());
    EXPECT_TRUE(taxi->map_targets().empty());
    EXPECT_EQ(world->economy->wallet->balance(), coins);
    EXPECT_EQ(world->economy->wallet->rides(), rides);
    if (world->minimap) EXPECT_TRUE(world->minimap->targets.empty());
}

TEST_F(TaxiWorld, DrivingOffInTheOtherVehicleCancelsTheBoarding) {
    wait_at_shed();
    frames(3);
    ASSERT_TRUE(taxi->busy());
    Vehicle* first = world->active_vehicle;
    world->switch_vehicle();
    // ... and away up the road, out of reach of the shed.
    const auto away = world->road_point_at(taxi->stands[0].dist + 300.0f);
    ASSERT_TRUE(away);
    world->active_vehicle->place_at(away->pos, std::atan2(-away->dir.x, -away->dir.z));
    frames(3);
    ASSERT_NE(world->active_vehicle, first);
    EXPECT_FALSE(taxi->busy());
    EXPECT_FALSE(first->held) << "the parked vehicle is let go";
    EXPECT_EQ(taxi->rider(), nullptr) << "nobody rides in the vehicle left behind";
    EXPECT_EQ(taxi->phase(), VoiceTaxi::Phase::SEEK);
    EXPECT_EQ(taxi->offers.size(), 2u) << "others wait again";
}

TEST_F(TaxiWorld, OffDutyMidRideLetsThePassengerOutBesideTheVehicle) {
    wait_at_shed();
    ASSERT_TRUE(frames_until([&] { return seated(); }, 60 * 30));
    const int64_t coins = world->economy->wallet->balance();
    taxi->stop();
    EXPECT_EQ(taxi->rider(), nullptr);
    ASSERT_EQ(taxi->leaving().size(), 1u);
    EXPECT_NEAR(taxi->leaving()[0].t, 14.0f, 1e-4f);
    EXPECT_EQ(world->economy->wallet->balance(), coins);
}

TEST_F(TaxiWorld, ACrashCostsComfortOnceInACoolDown) {
    wait_at_shed();
    ASSERT_TRUE(frames_until([&] { return seated(); }, 60 * 30));
    Vehicle* v = world->active_vehicle;
    const int before = taxi->payout();
    v->crashed.emit(9.0f, "rock", v);
    EXPECT_NEAR(taxi->comfort, 0.73f, 1e-4f);
    v->crashed.emit(9.0f, "rock", v);
    EXPECT_NEAR(taxi->comfort, 0.73f, 1e-4f);
    EXPECT_LT(taxi->payout(), before);
}

TEST_F(TaxiWorld, LettingOutWithoutAVehiclePlacesNobody) {
    wait_at_shed();
    ASSERT_TRUE(frames_until([&] { return seated(); }, 60 * 30));
    Vehicle* v = world->active_vehicle;
    world->active_vehicle = nullptr;
    taxi->stop();
    world->active_vehicle = v;
    EXPECT_FALSE(taxi->on_duty());
    EXPECT_EQ(taxi->rider(), nullptr);
    EXPECT_TRUE(taxi->leaving().empty()) << "nobody stands beside a vehicle that is not there";
}
