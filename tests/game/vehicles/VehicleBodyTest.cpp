// The vehicle body on the baked models: lamps, steering parts, doors, stand and garage swaps.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "DrivingFixture.h"
#include "game/world/HudFixture.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Model.h"
#include "game/vehicles/VehicleCatalog.h"

using namespace hv;
using namespace hvtest;

namespace {

// Each test gets a fresh vehicle from make, sets state on it such as door_open, stand_down or
// shake, and calls update_body or steps it with script and run. It then reads node transforms,
// beam energy or material emission back. All vehicles are set up over one static ground whose
// height function returns 100 everywhere; it is built before the first test and deleted after the
// last, so no vehicle may outlive the suite.
class VehicleBodyTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        _g = new Ground([](float, float) { return 100.0f; }, {straight(0, 1000, 400, 100)});
    }
    static void TearDownTestSuite() { delete _g; }
    void SetUp() override {
        ASSERT_TRUE(_g->ok);
        // The suv stands for the whole set of models. A skip here keeps the test body from
        // running, so model never dereferences a scene that is not there.
        if (!VehicleCatalog::scene("suv")) GTEST_SKIP() << "models not baked";
    }
    static std::unique_ptr<Node3D> model(const std::string& id) { return VehicleCatalog::scene(id)->instantiate(); }
    // The catalog slot alone decides the bike flag, the node name and the wheelbase. Both
    // kin_wheelbase and model_id are filled in before setup, and the vehicle is placed only once
    // its model is in.
    static std::unique_ptr<Vehicle> make(const std::string& id) {
        const bool bike = VehicleCatalog::spec(id).slot == "bike";
        auto v = std::make_unique<Vehicle>(bike ? "Bike" : "Car");
        v->kin_wheelbase = VehicleCatalog::kin_wheelbase(bike ? "bike" : "car");
        v->model_id = id;
        v->setup(model(id), &_g->t, bike);
        v->active = true;
        v->place_at({200, 0, 1000}, EAST);
        return v;
    }
    // For two pure rotations, transpose(a) * b is the turn from one to the other, and its trace is
    // 1 + 2 cos(angle). A quarter turn has trace 1, so acos(0) gives 1.5708. The clamp keeps
    // rounding from pushing acos outside its domain into NaN. The result has no sign and cannot
    // exceed pi.
    static float angle_between(const glm::mat4& a, const glm::mat4& b) {
        const glm::mat3 r = glm::transpose(glm::mat3(a)) * glm::mat3(b);
        return std::acos(std::clamp((r[0][0] + r[1][1] + r[2][2] - 1.0f) / 2.0f, -1.0f, 1.0f));
    }
    // As a member it is constructed before SetUp asks for a scene, and it outlives the vehicles a
    // test body holds.
    HudFolders baked;
    static inline Ground* _g = nullptr;
};

} // namespace

TEST_F(VehicleBodyTest, HeadlightsAndLampsGlowAsTheyShould) {
    for (const char* id : {"suv", "roadster"}) {
        auto v = make(id);
        ASSERT_EQ(v->headlights.size(), std::string(id) == "suv" ? 2u : 1u) << id;
        ASSERT_FALSE(v->lens_materials().empty()) << id;
        ASSERT_FALSE(v->tail_materials().empty()) << id;
        // With the switch off the beams give nothing, yet the lens and tail materials keep a faint
        // glow of 0.25 and 0.2.
        EXPECT_EQ(v->headlights[0]->energy, 0.0f);
        EXPECT_FLOAT_EQ(v->lens_materials()[0]->emission_strength, 0.25f);
        EXPECT_FLOAT_EQ(v->tail_materials()[0]->emission_strength, 0.2f);
        EXPECT_TRUE(v->toggle_headlights());
        for (Light* beam : v->headlights)
            EXPECT_FLOAT_EQ(beam->energy, Vehicle::HEADLIGHT_ENERGY);
        EXPECT_FLOAT_EQ(v->lens_materials()[0]->emission_strength, 3.2f);
        EXPECT_FLOAT_EQ(v->tail_materials()[0]->emission_strength, 1.3f);

        // Braking from speed lights the tail lamps fully after the step.
        v->speed = 15.0f;
        script(*v, -1.0f);
        run(*v, 3);
        ASSERT_TRUE(v->braking) << id;
        // The headlights are still on here, so braking has to win over the 1.3 they gave the tail
        // lamps.
        EXPECT_FLOAT_EQ(v->tail_materials()[0]->emission_strength, 4.5f);
        // The copies are the vehicle's own: the shared model file's materials stay dark.
        EXPECT_NE(v->tail_materials()[0].get(), nullptr);
        // This one is made while v is alive and its tail lamps are at 4.5, so a material shared
        // between the two would show up as more than 0.2.
        auto fresh = make(id);
        EXPECT_FLOAT_EQ(fresh->tail_materials()[0]->emission_strength, 0.2f);
    }
}

TEST_F(VehicleBodyTest, SteeringWheelTurnsFourPointEightTimesTheRoadWheels) {
    auto v = make("suv");
    ASSERT_NE(v->steering_wheel, nullptr);
    // The rest pose has to be copied before the first step, since the wheel's turn is measured
    // from it.
    const glm::mat4 rest = v->steering_wheel->transform();
    v->speed = 8.0f;
    script(*v, 0.3f, 1.0f);
    run(*v, 30);
    v->update_body(1.0f / 60.0f);
    // Without a real steering angle the ratio below would hold trivially at zero; 0.2 rad already
    // asks for 0.96 rad at the wheel.
    EXPECT_GT(v->steer_angle, 0.2f);
    // angle_between folds at pi, so this comparison works only while steer_angle stays under about
    // 0.65 rad (pi / 4.8).
    EXPECT_NEAR(angle_between(rest, v->steering_wheel->transform()), v->steer_angle * 4.8f, 0.01f);
    EXPECT_EQ(glm::vec3(v->steering_wheel->transform()[3]), glm::vec3(rest[3])) << "turns in place";
}

TEST_F(VehicleBodyTest, DoorsOpenOutwardAndTheStandFolds) {
    auto car = make("suv");
    ASSERT_EQ(car->doors.size(), 2u);
    // Taken while both doors are shut; every later angle is relative to these two poses.
    const glm::mat4 rest_r = car->doors["R"]->transform(), rest_l = car->doors["L"]->transform();
    car->door_open["R"] = 1.0f;
    car->door_open["L"] = 0.5f;
    car->update_body(0.016f);
    EXPECT_NEAR(angle_between(rest_r, car->doors["R"]->transform()), 1.15f, 1e-3f);
    // Opening is linear: 1.0 gives 1.15 rad, so 0.5 gives half of that, 0.575.
    EXPECT_NEAR(angle_between(rest_l, car->doors["L"]->transform()), 0.575f, 1e-3f);
    // Both swing outward: the right door's back edge (+z) moves right, the left one's left.
    const glm::vec3 back_r = glm::mat3(car->doors["R"]->transform()) * glm::vec3(0, 0, 1);
    const glm::vec3 back_l = glm::mat3(car->doors["L"]->transform()) * glm::vec3(0, 0, 1);
    // angle_between cannot tell inward from outward, so the direction needs its own check. From an
    // unturned rest pose, 1.15 rad about the vertical moves the edge sin(1.15) = 0.91 sideways,
    // and the half-open left door about 0.54 the other way.
    EXPECT_GT(back_r.x, 0.5f);
    EXPECT_LT(back_l.x, -0.3f);
    car->door_open["R"] = 0.0f;
    car->update_body(0.016f);
    // Coming back to rest shows that the swing is applied to the rest pose and does not pile up
    // from one update to the next.
    EXPECT_LT(angle_between(rest_r, car->doors["R"]->transform()), 1e-4f);

    auto bike = make("roadster");
    ASSERT_NE(bike->side_stand, nullptr);
    const glm::mat4 rest = bike->side_stand->transform();
    bike->stand_down = 1.0f;
    bike->update_body(0.016f);
    // The stand works the other way round from the doors: 1 leaves the modelled pose alone and 0
    // turns it.
    EXPECT_LT(angle_between(rest, bike->side_stand->transform()), 1e-4f) << "down is the stand's own pose";
    bike->stand_down = 0.0f;
    bike->update_body(0.016f);
    EXPECT_GT(angle_between(rest, bike->side_stand->transform()), 1.2f) << "folded up";
}

TEST_F(VehicleBodyTest, GarageSwapKeepsLampsAndPlaceAndReadsTheNewModel) {
    struct Case {
        const char* from;
        const char* to;
        size_t front, rear;
        std::vector<const char*> markers;
    };
    const Case cases[] = {
        {"suv", "jeep", 2, 2, {"SeatDriver", "GripL", "PedalGas", "DoorHandleR"}},
        {"roadster", "cruiser", 1, 1, {"Seat", "GripL", "PegL", "SteerAxis"}},
    };
    for (const Case& c : cases) {
        auto v = make(c.from);
        // Switched on before the swap, so the state has to be carried over to lamps that belong to
        // the new model.
        v->set_headlights(true);
        const glm::vec3 at = v->position();
        // The id changes first, then the new model is handed over, so the two agree when
        // swap_model runs.
        v->model_id = c.to;
        v->swap_model(model(c.to));
        EXPECT_EQ(v->wheels_front.size(), c.front) << c.to;
        EXPECT_EQ(v->wheels_rear.size(), c.rear) << c.to;
        for (const char* m : c.markers)
            EXPECT_TRUE(v->has_marker(m)) << c.to << " lacks " << m;
        EXPECT_TRUE(v->headlights_on);
        ASSERT_FALSE(v->headlights.empty());
        for (Light* beam : v->headlights)
            EXPECT_FLOAT_EQ(beam->energy, Vehicle::HEADLIGHT_ENERGY) << c.to;
        EXPECT_FLOAT_EQ(v->lens_materials().at(0)->emission_strength, 3.2f);
        // Only x and z are held to the old place; the height may differ with the new model.
        EXPECT_LT(glm::length(glm::vec2(v->position().x - at.x, v->position().z - at.z)), 1e-3f);
        EXPECT_EQ(v->speed, 0.0f);
        if (v->is_bike) {
            EXPECT_NE(v->fork, nullptr);
            EXPECT_NE(v->side_stand, nullptr);
            EXPECT_FALSE(v->has_marker("CamHood")) << "bikes have no bonnet view";
        } else {
            EXPECT_EQ(v->doors.size(), 2u);
            EXPECT_NE(v->steering_wheel, nullptr);
            EXPECT_EQ(v->headlights.size(), 2u);
        }
    }
}

TEST_F(VehicleBodyTest, EngineShakeMovesTheModelOnlyWhileOn) {
    auto v = make("suv");
    v->shake = 1.0f;
    float most = 0.0f;
    for (int i = 0; i < 30; ++i) {
        v->update_body(1.0f / 60.0f);
        // The offset varies from frame to frame and may pass near zero, so the largest of 30
        // frames is judged.
        most = std::max(most, glm::length(v->model->position()));
    }
    EXPECT_GT(most, 0.002f);
    EXPECT_LT(most, 0.0075f);
    v->shake = 0.0f;
    v->update_body(1.0f / 60.0f);
    // Exactly zero, not merely small: the update after the shake ends must put the model back and
    // leave no remainder of the last offset.
    EXPECT_EQ(v->model->position(), glm::vec3(0.0f));
}
