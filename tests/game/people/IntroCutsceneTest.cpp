// The boarding scene at the car and the bikes: its four shots in order, the
// door, the stand and the cue sounds, and a skip at any moment that lands in
// the same end state as a scene played out.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PeopleFixture.h"
#include "TestUtil.h"
#include "game/people/Driver.h"
#include "game/people/DriverRig.h"
#include "game/people/IntroCutscene.h"
#include "game/vehicles/ChaseCam.h"
#include "game/vehicles/Vehicle.h"
#include "game/vehicles/VehicleCatalog.h"

using namespace hv;
using namespace hvtest;

namespace {

class IntroTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!_assets.ok() || !Files::exists(Files::join(people_assets_dir(), "models/suv.glb")))
            GTEST_SKIP() << "no baked assets";
        _arjun = character_model("arjun");
        ASSERT_TRUE(_arjun);
        cam = _root.add<ChaseCam>("ChaseCam");
        cam->mode = ChaseCam::Mode::MANUAL;
        intro = _root.add<IntroCutscene>();
        intro->finished.connect([this]() { ++finished; });
    }
    void board(const std::string& id, bool lights = false) {
        const auto& row = VehicleCatalog::spec(id);
        auto tmpl = VehicleCatalog::scene(id);
        ASSERT_TRUE(tmpl) << id;
        vehicle = _root.add<Vehicle>("Vehicle_" + id);
        vehicle->kin_wheelbase = VehicleCatalog::kin_wheelbase(row.slot);
        vehicle->model_id = id;
        vehicle->ride = row.ride;
        vehicle->setup(tmpl->instantiate(), nullptr, row.slot == "bike");
        vehicle->place_at({10.0f, 0.0f, -20.0f}, 0.6f);
        vehicle->set_headlights(lights);
        driver = _root.add<Driver>("Driver");
        ASSERT_TRUE(driver->setup(*_arjun, "arjun"));
        driver->attach(vehicle);
        IntroCutscene::Stage stage;
        stage.cam = cam;
        stage.play_sfx = [this](const std::string& n) { sounds.push_back(n); };
        stage.engine_audio_on = [this]() { ++engine_on; };
        stage.set_engine_rev = [this](float v) { rev = v; };
        stage.height_at = [](float, float) { return 0.0f; };
        intro->start(stage, vehicle, driver);
    }
    // Wrist distances from the grip markers once the seated pose is applied.
    float worst_grip() {
        // 0.4 s of seated frames after the end.
        for (int i = 0; i < 24; ++i)
            driver->update(1.0f / 60.0f, 1000.0 * i / 60.0);
        float worst = 0.0f;
        for (const char* side : {"L", "R"})
            worst = std::max(worst, glm::length(driver->rig->bone_pos(std::string("Hand.") + side) -
                                                vehicle->marker(std::string("Grip") + side)));
        return worst;
    }
    void expect_end_state() {
        EXPECT_FALSE(intro->running);
        EXPECT_EQ(finished, 1);
        EXPECT_GE(engine_on, 1) << "the engine sounds";
        EXPECT_FALSE(driver->override_pose.has_value());
        EXPECT_FLOAT_EQ(cam->fov, IntroCutscene::END_FOV);
        EXPECT_FLOAT_EQ(rev, 0.0f);
        EXPECT_FLOAT_EQ(vehicle->shake, 0.0f);
        EXPECT_LT(vehicle->door_open["R"], 0.01f);
        if (vehicle->is_bike) {
            EXPECT_LT(vehicle->stand_down, 0.01f);
            EXPECT_LT(std::fabs(vehicle->park_lean), 0.001f);
        }
        EXPECT_TRUE(driver->visible());
        EXPECT_EQ(driver->parent(), vehicle);
    }

    MountedAssets _assets;
    std::shared_ptr<Model> _arjun;
    Node3D _root{"Root"};
    ChaseCam* cam = nullptr;
    IntroCutscene* intro = nullptr;
    Vehicle* vehicle = nullptr;
    Driver* driver = nullptr;
    std::vector<std::string> sounds;
    int engine_on = 0;
    int finished = 0;
    float rev = -1.0f;
};

} // namespace

// Played out at 30 frames a second: the shots come 1, 2, 3, 4 with the camera
// cutting between them, the door or the stand does its work, the sounds come
// once each in order, and the hands end on the grips.
TEST_F(IntroTest, PlaysItsFourShotsInOrderAndEndsSeated) {
    struct Case {
        const char* model;
        std::vector<std::string> cues;
        float length;
    };
    const Case cases[] = {{"jeep", {"door_open", "door_close", "start_car"}, IntroCutscene::CAR_LENGTH},
                          {"suv", {"door_open", "door_close", "start_car"}, IntroCutscene::CAR_LENGTH},
                          {"scooty", {"stand", "start_bike"}, IntroCutscene::BIKE_LENGTH},
                          {"cruiser", {"stand", "start_bike"}, IntroCutscene::BIKE_LENGTH}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        sounds.clear();
        engine_on = finished = 0;
        board(c.model);
        ASSERT_TRUE(intro->running);
        EXPECT_FLOAT_EQ(intro->length, c.length);
        std::vector<int> shots{intro->shot()};
        float widest_door = 0.0f, max_rev = 0.0f;
        glm::vec3 last_cam = cam->position();
        int frames = 0;
        while (intro->running && frames < 16 * 30) {
            intro->step(1.0f / 30.0f);
            ++frames;
            widest_door = std::max(widest_door, vehicle->door_open["R"]);
            max_rev = std::max(max_rev, rev);
            if (intro->running && intro->shot() != shots.back()) {
                shots.push_back(intro->shot());
                EXPECT_GT(glm::distance(cam->position(), last_cam), 0.5f) << "a cut to shot " << shots.back();
            }
            last_cam = cam->position();
        }
        EXPECT_EQ(shots, (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(sounds, c.cues);
        EXPECT_EQ(engine_on, 1);
        EXPECT_GT(max_rev, 0.3f) << "the engine revs as it catches";
        if (!vehicle->is_bike) EXPECT_GT(widest_door, 0.9f);
        expect_end_state();
        EXPECT_LT(worst_grip(), 0.17f);
        _root.remove_child(driver);
        _root.remove_child(vehicle);
    }
}

// A key at any moment: every cue not yet played sounds in that same step, and
// the end state is the played-out one, headlights back as they were.
TEST_F(IntroTest, SkipAtAnyMomentLandsInTheEndState) {
    for (const char* model : {"suv", "roadster"})
        for (float at : {0.0f, 1.0f, 2.6f, 4.0f, 5.6f, 6.3f})
            for (bool lights : {false, true}) {
                SCOPED_TRACE(std::string(model) + " at " + std::to_string(at) + (lights ? " lights on" : ""));
                sounds.clear();
                engine_on = finished = 0;
                board(model, lights);
                while (intro->t < at)
                    intro->step(0.05f);
                const size_t before = sounds.size();
                intro->skip();
                const size_t all = vehicle->is_bike ? 2 : 3;
                EXPECT_EQ(sounds.size(), all);
                EXPECT_GE(before, 0u);
                expect_end_state();
                EXPECT_EQ(vehicle->headlights_on, lights);
                intro->skip(); // not running: nothing more
                EXPECT_EQ(finished, 1);
                _root.remove_child(driver);
                _root.remove_child(vehicle);
            }
}

// Stopped from outside (the drive begun another way) it runs no end actions.
TEST_F(IntroTest, StoppedFromOutsideNotifiesNothing) {
    board("suv");
    intro->step(3.0f);
    intro->running = false;
    intro->step(10.0f);
    intro->skip();
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(sounds.size() == 1u && sounds[0] == "door_open");
}
