// The ride from the title into the drive and back, the vehicle swap, the travel
// log fed by driving frames, and the saved ride with where it resumes, on the
// baked hill road.
#include <cmath>

#include <gtest/gtest.h>

#include "BootFixture.h"
#include "engine/core/ConfigFile.h"
#include "engine/core/SceneTree.h"
#include "engine/core/UserDir.h"
#include "game/economy/Journey.h"
#include "game/world/World.h"

using namespace hv;

namespace {

// Checks rides by calling the World's own steps directly, with no scene tree running in the
// fixture's cases. The fixture loads the baked road, hooks up a car and a bike that it owns
// itself, and sets the spawn the boot would set. Saved rides travel through the file at
// PROGRESS_PATH: one World writes it, or a case writes it by hand, and a second World reads it
// back, so what passes between them is what reached the disk. The last cases cover a World inside
// a real tree and bad numbers in the file or the vehicle.
class RideTest : public ::testing::Test {
protected:
    // Stops before building a World when the baked data is absent, so those cases skip instead of
    // failing. The size check comes before road points 3 and 9 are read.
    void SetUp() override {
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        world = std::make_unique<World>();
        world->_load_data();
        ASSERT_GT(world->road_points.size(), 10u);
        car.setup(nullptr, &world->terrain, false);
        bike.setup(nullptr, &world->terrain, true);
        // A fresh ride's start, as the vehicles stage sets it.
        const glm::vec3 p3 = world->road_points[3], p9 = world->road_points[9];
        world->spawn_point = p3;
        // Yaw 0 faces -z, hence both minus signs: a road running toward +x, d = (1, 0, 0), gives
        // atan2(-1, 0), which is -pi/2.
        world->spawn_yaw = std::atan2(-(p9.x - p3.x), -(p9.z - p3.z));
        world->car = &car;
        world->bike = &bike;
        world->active_vehicle = &car;
    }
    // A point on the main road `dist` metres up, with the heading up the road.
    World::RoadPoint up_the_road(float dist) const {
        // ASSERT_ macros return void and can't be used in a function with a result, so a missing
        // point is recorded as a failure and a default one handed back.
        auto rp = world->road_point_at(dist);
        EXPECT_TRUE(rp.has_value());
        return rp.value_or(World::RoadPoint{});
    }
    static float yaw_of(const glm::vec3& d) { return std::atan2(-d.x, -d.z); }
    static glm::vec2 flat(const glm::vec3& p) { return {p.x, p.z}; }
    // Stands in for a restart: a second World that shares nothing with the first but the user
    // folder. The road is loaded before the ride here; the case for huge numbers needs the
    // opposite order and builds its World by hand.
    std::unique_ptr<World> fresh_world() {
        auto w = std::make_unique<World>();
        w->_load_data();
        w->_load_progress();
        return w;
    }

    // Members are destroyed in reverse order, so the user folder override is in place before the
    // World exists and outlasts it.
    hvtest::UserDirOverride user;
    hvtest::LogCapture log;
    hvtest::BakedFolders baked;
    std::unique_ptr<World> world;
    Vehicle car{"Car"};
    Vehicle bike{"Bike"};
};

} // namespace

TEST_F(RideTest, SavedRideResumesWhereItWasLeft) {
    const auto rp = up_the_road(2400.0f);
    car.place_at(rp.pos, yaw_of(rp.dir));
    // In a boat or on foot the saved place is still the vehicle's.
    world->state = World::State::BOAT;
    world->save_progress();
    EXPECT_TRUE(world->has_progress);

    std::string text;
    ASSERT_TRUE(UserDir::read(World::PROGRESS_PATH, text));
    ConfigFile f;
    ASSERT_TRUE(f.parse(text));
    // Compared as an ordered list, so adding, renaming or reordering a key fails here.
    EXPECT_EQ(f.section_keys("progress"), (std::vector<std::string>{"x", "z", "yaw", "vehicle", "road_dist"}));
    EXPECT_EQ(f.get_value("progress", "vehicle").as_string(), "car");

    auto next = fresh_world();
    EXPECT_TRUE(next->has_progress);
    EXPECT_NEAR(next->progress_road_dist, world->progress_road_dist, 0.01f);
    // The reloaded distance must match the saved one to a centimetre, but the distance first asked
    // for just to 30 m.
    EXPECT_NEAR(next->progress_road_dist, 2400.0f, 30.0f);
    // The file holds no height, so a loaded place has y = 0 and places are compared in x and z.
    EXPECT_EQ(next->progress_pos.y, 0.0f);
    const auto at = next->_resume_placement();
    ASSERT_TRUE(at.has_value());
    EXPECT_LT(glm::distance(flat(at->pos), flat(rp.pos)), 0.05f);
    EXPECT_NEAR(at->yaw, car.yaw, 1e-4f);

    // "Restart from Kathgodam": the saved ride is gone, and a fresh ride starts at the bottom.
    next->clear_progress();
    EXPECT_FALSE(next->has_progress);
    EXPECT_FALSE(UserDir::exists(World::PROGRESS_PATH));
    // Loading once more shows that the ride is gone from the disk as well as from the memory of
    // `next`.
    EXPECT_FALSE(fresh_world()->has_progress);
    world->_place_at_spawn(&car);
    world->_place_at_spawn(&bike);
    EXPECT_LT(glm::distance(flat(car.position()), flat(world->road_points[3])), 0.05f);
    // Both vehicles are placed from the same spawn point: the car stands on it and the bike 5 m
    // away, on a side this check leaves open.
    EXPECT_NEAR(glm::distance(flat(bike.position()), flat(world->road_points[3])), 5.0f, 0.05f);
    EXPECT_NEAR(car.yaw, world->spawn_yaw, 1e-5f);
}

// A ride saved on the bike (swapped to with V after the setup screen chose the
// car) goes on on the bike; a file naming no vehicle we know changes nothing.
TEST_F(RideTest, SavedRideResumesInTheVehicleItWasSavedIn) {
    const auto rp = up_the_road(2400.0f);
    bike.place_at(rp.pos, yaw_of(rp.dir));
    world->active_vehicle = &bike;
    // Set to disagree with the active vehicle on purpose: the file must name the vehicle being
    // ridden, not the one chosen at setup.
    world->vehicle_choice = "car";
    world->save_progress();
    auto next = fresh_world();
    EXPECT_TRUE(next->has_progress);
    EXPECT_EQ(next->vehicle_choice, "bike");

    ConfigFile f;
    std::string text;
    ASSERT_TRUE(UserDir::read(World::PROGRESS_PATH, text));
    ASSERT_TRUE(f.parse(text));
    // "BIKE" is among the unknown names because the match is case-sensitive. Just the vehicle key
    // changes between rounds; the rest stays a valid ride.
    for (const char* odd : {"boat", "", "BIKE"}) {
        f.set_value("progress", "vehicle", odd);
        ASSERT_TRUE(UserDir::write(World::PROGRESS_PATH, f.to_text()));
        EXPECT_EQ(fresh_world()->vehicle_choice, "car") << odd;
    }
}

TEST_F(RideTest, OnlyARideBeyondFiveHundredMetresCounts) {
    struct Case {
        const char* text;
        bool counts;
        float dist;
    };
    // The limit is exclusive: 500.0 doesn't count and 501.0 does, yet the distance is loaded
    // either way. A ride without x and z still counts by its distance, while text in place of a
    // number, or a broken section header, leaves the distance at 0.
    const std::vector<Case> cases = {
        {"[progress]\nx=1.0\nz=2.0\nyaw=0.5\nvehicle=\"car\"\nroad_dist=500.0\n", false, 500.0f},
        {"[progress]\nx=1.0\nz=2.0\nyaw=0.5\nvehicle=\"car\"\nroad_dist=501.0\n", true, 501.0f},
        {"[progress]\nroad_dist=900\n", true, 900.0f},
        {"[progress]\nx=\"far\"\nroad_dist=\"lots\"\n", false, 0.0f},
        {"[progress\nroad_dist=900\n", false, 0.0f},
        {"", false, 0.0f},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(UserDir::write(World::PROGRESS_PATH, c.text));
        auto w = fresh_world();
        EXPECT_EQ(w->has_progress, c.counts) << c.text;
        EXPECT_FLOAT_EQ(w->progress_road_dist, c.dist) << c.text;
    }
    ASSERT_TRUE(UserDir::remove(World::PROGRESS_PATH));
    EXPECT_FALSE(fresh_world()->has_progress);
}

TEST_F(RideTest, RideSavedOffTheRoadResumesBesideIt) {
    const auto rp = up_the_road(3000.0f);
    // The offsets below start from the terrain's nearest road point, so that 5.9 m and 6.2 m are
    // measured from the road's centre.
    const auto near = world->terrain.nearest_road(rp.pos.x, rp.pos.z);
    ASSERT_TRUE(near.has_value());
    const glm::vec2 d = glm::normalize(glm::vec2(near->dir.x, near->dir.z));
    // The vec2's y holds world z. Heading -z is d = (0, -1), which gives right = (1, 0), the +x
    // side.
    const glm::vec2 right(-d.y, d.x);
    struct Case {
        float off;
        bool moved;
    };
    // Up to somewhere between 5.9 m and 6.2 m from the centre the saved place and yaw are kept;
    // beyond that the ride moves onto the road.
    for (const Case c : std::vector<Case>{{5.9f, false}, {6.2f, true}, {40.0f, true}}) {
        world->progress_pos = glm::vec3(near->pos.x + right.x * c.off, 0.0f, near->pos.z + right.y * c.off);
        world->progress_yaw = 1.234f;
        const auto at = world->_resume_placement();
        ASSERT_TRUE(at.has_value());
        if (!c.moved) {
            EXPECT_EQ(flat(at->pos), flat(world->progress_pos)) << c.off;
            EXPECT_FLOAT_EQ(at->yaw, 1.234f);
            continue;
        }
        // Looked up again from the shifted place: on a bend, the road nearest to a point 40 m out
        // need not be where the offset began.
        const auto centre = world->terrain.nearest_road(world->progress_pos.x, world->progress_pos.z);
        ASSERT_TRUE(centre.has_value());
        const glm::vec2 cd = glm::normalize(glm::vec2(centre->dir.x, centre->dir.z));
        const glm::vec2 left(cd.y, -cd.x);
        // A moved ride stands 1.9 m left of the centre and faces along the road, so the saved yaw
        // of 1.234 is dropped.
        EXPECT_LT(glm::distance(flat(at->pos), flat(centre->pos) + left * 1.9f), 0.01f) << c.off;
        EXPECT_NEAR(at->yaw, std::atan2(-cd.x, -cd.y), 1e-4f) << c.off;
    }
}

TEST_F(RideTest, RideStartsAndEndsWithTheStatesAndHours) {
    EXPECT_EQ(world->state, World::State::TITLE);
    world->start_intro();
    EXPECT_EQ(world->state, World::State::DRIVING);
    EXPECT_FLOAT_EQ(world->time_of_day, 10.0f);
    EXPECT_TRUE(car.active);
    world->begin_drive(); // already driving: nothing changes
    EXPECT_EQ(world->state, World::State::DRIVING);

    // 17:40, an hour unlike both the intro's 10:00 and the title's own, so that finding it again
    // after begin_drive shows the ride's hour was kept across the title.
    world->set_time_of_day(17.0f + 40.0f / 60.0f);
    world->_to_title();
    EXPECT_EQ(world->state, World::State::TITLE);
    EXPECT_FLOAT_EQ(world->time_of_day, World::TITLE_HOUR);
    EXPECT_FALSE(car.active);
    // Outside the running game no ride is written.
    EXPECT_FALSE(UserDir::exists(World::PROGRESS_PATH));

    world->begin_drive();
    EXPECT_NEAR(world->time_of_day, 17.0f + 40.0f / 60.0f, 1e-4f);

    // The intro's end only counts while the intro runs.
    world->_on_intro_finished();
    EXPECT_EQ(world->state, World::State::DRIVING);
}

TEST_F(RideTest, SwapPutsTheOtherVehicleBehindAndToTheRight) {
    const auto rp = up_the_road(1500.0f);
    car.place_at(rp.pos, yaw_of(rp.dir));
    world->switch_vehicle(); // on the title: nothing
    EXPECT_EQ(world->active_vehicle, &car);

    world->begin_drive();
    world->switch_vehicle();
    ASSERT_EQ(world->active_vehicle, &bike);
    EXPECT_TRUE(bike.active);
    EXPECT_FALSE(car.active);
    const float yaw = car.yaw;
    const glm::vec2 fwd(-std::sin(yaw), -std::cos(yaw));
    const glm::vec2 right(std::cos(yaw), -std::sin(yaw));
    // With yaw 0, fwd is (0, -1) and right is (1, 0), so the bike belongs at the car's place plus
    // (2.5, 7) in x and z.
    const glm::vec2 want = flat(car.position()) - fwd * 7.0f + right * 2.5f;
    EXPECT_LT(glm::distance(flat(bike.position()), want), 0.05f);
    EXPECT_FLOAT_EQ(bike.yaw, yaw);

    world->bike = nullptr; // only one vehicle: nothing
    world->switch_vehicle();
    EXPECT_EQ(world->active_vehicle, &bike);
}

TEST_F(RideTest, TravelLogCountsDrivingFramesOnlyAndOneTripPerRide) {
    world->_build_account();
    ASSERT_NE(world->journey, nullptr);
    Journey& j = *world->journey;
    const auto rp = up_the_road(200.0f);
    car.place_at(rp.pos, yaw_of(rp.dir));
    // The car isn't moved in this case; the log works from speed and time, so each driving step of
    // 0.5 s adds 5 m.
    car.speed = 10.0f;

    world->_update_journey(0.5); // on the title: nothing
    EXPECT_EQ(j.data.trips, 0);
    world->begin_drive();
    for (int i = 0; i < 4; ++i)
        world->_update_journey(0.5);
    EXPECT_EQ(j.data.trips, 1);
    EXPECT_TRUE(j.trip_full);
    world->state = World::State::ONFOOT; // time on foot is not driving time
    world->_update_journey(3.0);
    world->state = World::State::DRIVING; // back in: the same trip goes on
    world->_update_journey(0.5);
    EXPECT_EQ(j.data.trips, 1);
    // Five driving steps of 0.5 s make 2.5 s, and at 10 m/s 25 m. Had the 3 s on foot counted,
    // this would read 5.5 s.
    EXPECT_DOUBLE_EQ(j.trip_seconds, 2.5);
    EXPECT_DOUBLE_EQ(j.data.total_m, 25.0);

    world->_to_title();
    world->begin_drive();
    world->_update_journey(0.5);
    // Going through the title ends the trip: the next driving step opens a second one, whose
    // seconds start from zero.
    EXPECT_EQ(j.data.trips, 2);
    EXPECT_DOUBLE_EQ(j.trip_seconds, 0.5);
}

TEST(RideInsideAnotherScene, KeepsNoFiles) {
    hvtest::UserDirOverride user;
    hvtest::LogCapture log;
    hvtest::BakedFolders baked;
    if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
    // At 2000 m this ride is well past the 500 m limit, so has_progress staying false below means
    // that the World didn't take it up.
    ASSERT_TRUE(UserDir::write(World::PROGRESS_PATH, "[progress]\nroad_dist=2000.0\n"));
    SceneTree tree;
    World* w = tree.root()->add<Node>("Bench")->add<World>();
    EXPECT_FALSE(w->has_progress);
    if (!w->journey) w->_build_account();
    ASSERT_NE(w->journey, nullptr);
    EXPECT_FALSE(w->journey->persist);
    Vehicle car("Car");
    car.setup(nullptr, &w->terrain, false);
    w->active_vehicle = &car;
    w->begin_drive();
    w->_update_journey(0.5);
    w->_to_title();
    std::vector<std::string> files = UserDir::list("");
    // A settings file is tolerated; anything else beside the ride written above fails the
    // comparison.
    files.erase(std::remove(files.begin(), files.end(), "settings.cfg"), files.end());
    EXPECT_EQ(files, std::vector<std::string>{World::PROGRESS_PATH});
}

TEST_F(RideTest, HugeSavedNumbersAreHeldToTheWorldAndCheckedAgainstTheRoad) {
    // Finite, so nothing refused them: the hint once read 29999999246850... km.
    ASSERT_TRUE(UserDir::write(World::PROGRESS_PATH, "[progress]\nx=1e30\nz=-1e30\nyaw=0.5\nroad_dist=1e30\n"));
    auto w = std::make_unique<World>();
    // In the game's order: the saved ride at start-up, the road in the first boot stage.
    w->_load_progress();
    // Each coordinate is held to its nearer edge: 1e30 becomes WORLD_W and -1e30 becomes 0.
    EXPECT_FLOAT_EQ(w->progress_pos.x, TerrainData::WORLD_W);
    EXPECT_FLOAT_EQ(w->progress_pos.z, 0.0f);
    EXPECT_LE(w->progress_road_dist, 1.0e6f);
    w->_load_data();
    // The longest distance possible is the main road plus the whole mall road, if there is one;
    // back() on an empty list would be undefined.
    const float longest = w->road_total + (w->mall_cumdist.empty() ? 0.0f : w->mall_cumdist.back());
    EXPECT_LE(w->progress_road_dist, longest);
    // Once the road is known, an impossible distance is replaced by the one belonging to the saved
    // place.
    EXPECT_FLOAT_EQ(w->progress_road_dist, w->_road_dist_of(w->progress_pos));
    EXPECT_TRUE(log.contains("world: the saved ride is"));

    // A distance the road can have stands as written.
    ASSERT_TRUE(UserDir::write(World::PROGRESS_PATH, "[progress]\nx=1.0\nz=2.0\nroad_dist=2400.0\n"));
    auto ok = std::make_unique<World>();
    ok->_load_progress();
    ok->_load_data();
    EXPECT_FLOAT_EQ(ok->progress_road_dist, 2400.0f);
}

TEST_F(RideTest, APlaceThatIsNotANumberIsNeverSaved) {
    const auto rp = up_the_road(2400.0f);
    car.place_at(rp.pos, yaw_of(rp.dir));
    world->save_progress();
    std::string before;
    ASSERT_TRUE(UserDir::read(World::PROGRESS_PATH, before));
    // The position is still good; a single NaN is enough to refuse the whole save and leave the
    // earlier file as it was, byte for byte.
    car.yaw = std::nanf("");
    world->save_progress();
    std::string after;
    ASSERT_TRUE(UserDir::read(World::PROGRESS_PATH, after));
    EXPECT_EQ(after, before);
    EXPECT_EQ(after.find("nan"), std::string::npos);
    EXPECT_TRUE(log.contains("the ride progress is not saved"));
}
