// The world's car, bike, plates, driver and camera after a headless boot, and its
// answers to the vehicle's landings and crashes.
#include <cmath>

#include "game/world/BootFixture.h"
#include "game/vehicles/ChaseCam.h"
#include "game/vehicles/NamePlate.h"
#include "game/world/World.h"
#include "game/people/Driver.h"

using namespace hv;
using hvtest::BootTest;

namespace {

// Boots a real world without a window and checks what stands in it, then drives its rules by hand.
// Each test gets its own scene tree and World from SetUp, changes the world through its methods,
// key events or the vehicles' signals, and reads the result from its public fields. Only the kick
// test steps frames itself; the others call the update method or emit the signal and look at once,
// so no physics comes between cause and check.
class WorldVehicles : public BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so no test meets the
        // null world.
        if (!baked.have_world() || !Vfs::main().exists("assets/models/suv.glb")) GTEST_SKIP() << "nothing baked";
        Node* host = tree.root()->add<Node>("Host");
        world = host->add<World>();
        ASSERT_TRUE(world->is_booted());
        // The stage "Parking the car and the bike" runs this work; a boot whose stage
        // does not run it yet gets it here, in the same order.
        if (!world->car && !world->cam) {
            world->_build_vehicles();
            world->_build_camera();
        }
    }
    World* world = nullptr;
};

// Brings an angle difference into -pi to pi, so headings a full turn apart count as equal: a
// difference of 6.28 becomes about -0.003.
float wrapped(float a) { return std::remainder(a, 6.28318530718f); }

} // namespace

TEST_F(WorldVehicles, BootParksTheBikeBesideTheCarWithPlatesAndSeatsTheDriver) {
    ASSERT_NE(world->car, nullptr);
    ASSERT_NE(world->bike, nullptr);
    EXPECT_EQ(world->car->model_id, "suv");
    EXPECT_EQ(world->bike->model_id, "roadster");
    EXPECT_TRUE(world->bike->ride.present) << "the rider's posture comes from the catalogue";
    EXPECT_EQ(world->active_vehicle, world->car);
    // Being the chosen vehicle and being active are separate: on the title the car is already
    // chosen but not active.
    EXPECT_FALSE(world->car->active);
    EXPECT_EQ(world->car->obstacles, &world->obstacles);
    EXPECT_EQ(world->car->tree_grid, &world->tree_grid);

    // Both face from road point 3 toward point 9; the bike stands 5 m to the right, on its stand.
    const glm::vec3 p3 = world->road_points[3], d = world->road_points[9] - p3;
    // Yaw 0 faces -Z: d = (0, 0, -1) gives atan2(0, 1) = 0, and d = (1, 0, 0) gives -pi/2.
    const float yaw = std::atan2(-d.x, -d.z);
    EXPECT_NEAR(wrapped(world->car->yaw - yaw), 0.0f, 1e-4f);
    EXPECT_NEAR(wrapped(world->bike->yaw - yaw), 0.0f, 1e-4f);
    // Compared without wrapping, so spawn_yaw has to lie in the same turn as the atan2 result.
    EXPECT_NEAR(world->spawn_yaw, yaw, 1e-4f);
    // The heading turned a quarter clockwise seen from above: d = (0, 0, -1) gives (1, 0, 0).
    const glm::vec3 right = glm::normalize(glm::vec3(-d.z, 0, d.x));
    const glm::vec3 gap = world->bike->position() - world->car->position();
    // Height is dropped and only the sideways share counts, so sloping ground does not alter the 5
    // m.
    EXPECT_NEAR(glm::dot(glm::vec3(gap.x, 0, gap.z), right), 5.0f, 0.05f);
    EXPECT_NEAR(glm::length(glm::vec2(world->car->position().x - p3.x, world->car->position().z - p3.z)), 0.0f, 0.01f);
    EXPECT_FLOAT_EQ(world->bike->stand_down, 1.0f);
    EXPECT_FLOAT_EQ(world->bike->park_lean, -0.17f);

    // The plates are found by index, the car's first and the bike's second; the size must hold
    // before either is read.
    ASSERT_EQ(world->name_plates.size(), 2u);
    EXPECT_EQ(world->name_plates[0]->parent(), world->car->model);
    EXPECT_EQ(world->name_plates[1]->parent(), world->bike->model);
    for (NamePlate* p : world->name_plates) {
        EXPECT_EQ(p->text(), "PLAYER");
        EXPECT_TRUE(p->visible());
    }

    ASSERT_NE(world->driver, nullptr) << "the player's figure";
    EXPECT_EQ(world->driver->vehicle, world->car);
    EXPECT_EQ(world->driver->parent(), world->car);
    EXPECT_FALSE(world->driver->visible()) << "hidden on the title";

    ASSERT_NE(world->cam, nullptr);
    EXPECT_EQ(world->cam->mode, ChaseCam::Mode::MANUAL);
    EXPECT_EQ(world->cam->target, world->car);
}

TEST_F(WorldVehicles, DrivingShowsTheDriverAndLendsTheCameraItsEyes) {
    ASSERT_NE(world->driver, nullptr);
    world->begin_drive();
    world->_update_driver();
    EXPECT_TRUE(world->driver->visible());
    EXPECT_TRUE(world->cam->has_eye_override);
    // The head sits in the cabin: above the seat, within the car's width.
    EXPECT_GT(world->cam->eye_override.y, 0.9f);
    EXPECT_LT(std::fabs(world->cam->eye_override.x), 1.0f);
    // Hiding the figure must also take back the eye override, or the camera would keep the eyes of
    // a hidden driver.
    world->set_driver_visible(false);
    world->_update_driver();
    EXPECT_FALSE(world->driver->visible());
    EXPECT_FALSE(world->cam->has_eye_override);
}

// Z and X kick out to the left and the right on the bike, with a whoosh; in the
// car, or while a kick still runs, they do nothing.
TEST_F(WorldVehicles, ZAndXKickOnTheBikeOnly) {
    ASSERT_NE(world->driver, nullptr);
    world->begin_drive();
    // Clears the last sound first, so an empty name afterwards means this press was silent. The
    // key is already up again when the frame runs.
    auto press = [&](int32_t key) {
        world->last_vehicle_sfx.clear();
        tree.push_input(InputEvent::key(key, true));
        tree.push_input(InputEvent::key(key, false));
        frames(1);
    };
    press(Key::Z);
    EXPECT_FALSE(world->driver->is_kicking()) << "no kick in the car";
    EXPECT_EQ(world->last_vehicle_sfx, "");

    world->switch_vehicle();
    ASSERT_EQ(world->active_vehicle, world->bike);
    ASSERT_EQ(world->driver->vehicle, world->bike);
    frames(2);
    for (auto [key, side] : {std::pair<int32_t, float>{Key::Z, -1.0f}, std::pair<int32_t, float>{Key::X, 1.0f}}) {
        press(key);
        EXPECT_TRUE(world->driver->is_kicking()) << side;
        EXPECT_EQ(world->driver->kick_side, side);
        EXPECT_EQ(world->last_vehicle_sfx, "whoosh");
        // The opposite key is used because an accepted second kick would then flip kick_side.
        press(key == Key::Z ? Key::X : Key::Z);
        EXPECT_EQ(world->driver->kick_side, side) << "a second kick waits for the first";
        EXPECT_EQ(world->last_vehicle_sfx, "");
        // With the two presses this makes 42 frames, 0.7 s at 60 a second, by which time the kick
        // must be over.
        frames(40);
        EXPECT_FALSE(world->driver->is_kicking());
    }
}

TEST_F(WorldVehicles, PlatesFollowTheNameAndTheSetting) {
    world->player_name = "  asha rawat ";
    world->_update_name_plates();
    // The name is trimmed and put in capitals; the car's plate keeps it on one line, the bike's
    // gives each word its own.
    EXPECT_EQ(world->name_plates[0]->lines(), std::vector<std::string>{"ASHA RAWAT"});
    EXPECT_EQ(world->name_plates[1]->lines(), (std::vector<std::string>{"ASHA", "RAWAT"}));
    world->player_name.clear();
    ASSERT_TRUE(world->settings->set_value("vehicle/name_plate", ConfigValue(false)));
    world->_update_name_plates();
    for (NamePlate* p : world->name_plates) {
        // An empty name falls back to this text, and the text is updated even while the plates are
        // hidden.
        EXPECT_EQ(p->text(), "PLAYER");
        EXPECT_FALSE(p->visible());
    }
}

TEST_F(WorldVehicles, LandingsAndCrashesShakeTheCameraAndSound) {
    world->begin_drive();
    Vehicle* car = world->car;
    struct Case {
        const char* what;
        bool crash;
        float impact, air, shake_before;
        const char* sfx;
        float shake;
    };
    // Landing shake is impact / 14 held to 0.6: 9 / 14 = 0.64 becomes 0.6. Crash shake is impact /
    // 18: 2.7 / 18 = 0.15. A hop of 0.1 s does nothing even at impact 9, and a landing at impact 2
    // shakes without a sound.
    const Case cases[] = {
        {"short hop", false, 9.0f, 0.1f, 0.0f, "", 0.0f},
        {"soft landing", false, 2.0f, 0.5f, 0.0f, "", 2.0f / 14.0f},
        {"thump", false, 5.0f, 0.5f, 0.0f, "door_close", 5.0f / 14.0f},
        {"hard landing", false, 9.0f, 0.5f, 0.0f, "crash", 0.6f},
        {"landing keeps a bigger shake", false, 3.0f, 0.5f, 0.7f, "door_close", 0.7f},
        {"light crash", true, 2.7f, 0.0f, 0.0f, "crash", 0.15f},
        {"hard crash", true, 14.4f, 0.0f, 0.0f, "crash", 0.8f},
        {"crash replaces a bigger shake", true, 5.4f, 0.0f, 0.7f, "crash", 0.3f},
    };
    for (const Case& c : cases) {
        world->last_vehicle_sfx.clear();
        world->cam->shake = c.shake_before;
        if (c.crash)
            car->crashed.emit(c.impact, "rock", car);
        else
            car->landed.emit(c.impact, c.air, car);
        EXPECT_EQ(world->last_vehicle_sfx, c.sfx) << c.what;
        // !c.crash is 1 or 0, so the earlier shake counts for landings only: max(0.7, 0.7) for the
        // landing at 3, max(0.3, 0) for the crash at 5.4.
        EXPECT_NEAR(world->cam->shake, std::max(c.shake, c.shake_before * !c.crash), 1e-5f) << c.what;
    }
    // Only the vehicle in use, and only while driving.
    world->cam->shake = 0.0f;
    world->bike->crashed.emit(10.0f, "rock", world->bike);
    EXPECT_EQ(world->cam->shake, 0.0f);
    // Leaves driving while the car stays the chosen vehicle; an answered crash at 10 would show as
    // a shake of about 0.56.
    world->_to_title();
    car->crashed.emit(10.0f, "rock", car);
    EXPECT_EQ(world->cam->shake, 0.0f);
}
