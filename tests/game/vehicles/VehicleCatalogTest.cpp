// The vehicle table, the marker lookup and the baked model files against the model contract.
#include <cmath>
#include <cstdlib>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/core/Files.h"
#include "engine/core/GamePaths.h"
#include "engine/core/Vfs.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Model.h"
#include "game/vehicles/Vehicle.h"
#include "game/vehicles/VehicleCatalog.h"
#include "game/vehicles/VehicleExtras.h"

using namespace hv;

// Covers the vehicle table first, then the marker search and the extras on small hand-built node
// trees, and last the baked models, by setting up a Vehicle from each and inspecting what it
// found. Only that last test mounts an assets folder, and it skips when suv.glb is absent. An id
// the table lacks reads as the suv row, so a mistyped id gives the wrong vehicle and no error.
TEST(VehicleCatalog, RowsTextsAndFallbacks) {
    struct Case {
        const char* id;
        const char* slot;
        const char* file;
        const char* name;
        const char* short_name;
        float pitch;
        bool ride;
    };
    const Case cases[] = {
        {"suv", "car", "suv.glb", "4x4 SUV", "4x4", 1.0f, false},
        {"jeep", "car", "jeep.glb", "OPEN JEEP", "jeep", 0.93f, false},
        {"roadster", "bike", "roadster.glb", "ROADSTER", "bike", 1.0f, true},
        {"scooty", "bike", "scooty.glb", "SCOOTY", "scooty", 1.24f, true},
        {"cruiser", "bike", "cruiser.glb", "CRUISER", "cruiser", 0.8f, true},
        // Ids the table lacks read the SUV's row.
        {"", "car", "suv.glb", "4x4 SUV", "4x4", 1.0f, false},
        {"hatch", "car", "suv.glb", "4x4 SUV", "4x4", 1.0f, false},
    };
    for (const Case& c : cases) {
        const auto& r = VehicleCatalog::spec(c.id);
        EXPECT_EQ(r.slot, c.slot) << c.id;
        EXPECT_EQ(r.file, c.file) << c.id;
        EXPECT_EQ(r.name, c.name) << c.id;
        EXPECT_EQ(r.short_name, c.short_name) << c.id;
        EXPECT_FLOAT_EQ(r.pitch, c.pitch) << c.id;
        EXPECT_EQ(r.ride.present, c.ride) << c.id;
        // A bike plate may take a long name on two lines, a car plate never.
        EXPECT_EQ(r.plate.size.x < 2.4f * r.plate.size.y, r.slot == "bike") << c.id;
        // The largest sizes allowed fit the proportion rule above: a bike plate of 0.25 by 0.14 is
        // narrower than 2.4 * 0.14 = 0.336, while a car plate of 0.45 by 0.13 is wider than 0.312.
        const glm::vec2 cap = r.slot == "bike" ? glm::vec2(0.25f, 0.14f) : glm::vec2(0.45f, 0.13f);
        EXPECT_LE(r.plate.size.x, cap.x) << c.id;
        EXPECT_LE(r.plate.size.y, cap.y) << c.id;
    }
    EXPECT_EQ(VehicleCatalog::spec("scooty").blurb, "Step-through \u2022 feet on the floorboard");
    EXPECT_FLOAT_EQ(VehicleCatalog::spec("cruiser").ride.ground_x, -0.34f);
    EXPECT_EQ(VehicleCatalog::spec("roadster").string.host, "Fork");
    EXPECT_EQ(VehicleCatalog::spec("jeep").string.count, 9);

    EXPECT_EQ(VehicleCatalog::default_for("bike"), "roadster");
    EXPECT_EQ(VehicleCatalog::default_for("car"), "suv");
    // An empty slot falls back to the car's default, in line with the fallback row of the table.
    EXPECT_EQ(VehicleCatalog::default_for(""), "suv");
    EXPECT_FLOAT_EQ(VehicleCatalog::KIN_WHEELBASE.at("car"), 2.46f);
    EXPECT_FLOAT_EQ(VehicleCatalog::KIN_WHEELBASE.at("bike"), 1.37f);

    EXPECT_EQ(VehicleCatalog::model_of_item("veh_cruiser"), "cruiser");
    EXPECT_EQ(VehicleCatalog::model_of_item("veh_jeep"), "jeep");
    // Items that are not vehicles give an empty string. Passing that on to spec would yield the
    // SUV's row, so a caller has to test for it first.
    EXPECT_EQ(VehicleCatalog::model_of_item("paint_gold"), "");
    EXPECT_EQ(VehicleCatalog::model_of_item(""), "");
}

TEST(VehicleCatalog, MarkerComposesMovedAndTurnedParents) {
    Node3D root("Model");
    auto* body = root.add<Node3D>("Body");
    body->set_position({1, 0, 0});
    auto* arm = body->add<Node3D>("Arm");
    // The rotation is multiplied on the right, so it turns what hangs below the arm but not the
    // arm's own offset of (0, 2, 0).
    arm->set_transform(glm::rotate(glm::translate(glm::mat4(1), glm::vec3(0, 2, 0)), 1.5707963f, glm::vec3(0, 1, 0)));
    arm->add<Node>("Plain"); // no place in space: passed over
    // Tip hangs below the plain node, so the search must go down through a node without a
    // transform and keep the arm's matrix while doing so.
    auto* tip = static_cast<Node*>(arm->child(0))->add<Node3D>("Tip");
    tip->set_position({0, 0, -1});
    // Turned a quarter about y, (0, 0, -1) in the arm's frame is (-1, 0, 0).
    const glm::vec3 m = VehicleCatalog::marker(&root, "Tip");
    // Body adds 1 in x and the turned tip takes 1 away, which leaves (0, 2, 0). Ignoring the arm's
    // turn would give (1, 2, -1).
    EXPECT_NEAR(m.x, 0.0f, 1e-5f);
    EXPECT_NEAR(m.y, 2.0f, 1e-5f);
    EXPECT_NEAR(m.z, 0.0f, 1e-5f);
    const glm::vec3 fb(0.38f, 0.69f, 0.12f);
    // A name that is not in the tree returns the caller's fallback unchanged.
    EXPECT_EQ(VehicleCatalog::marker(&root, "SeatDriver", fb), fb);
    // The first match depth first in child order wins.
    root.add<Node3D>("Second")->add<Node3D>("Tip")->set_position({9, 9, 9});
    // The later Tip has y = 9, so a result of 2 proves that the one under Body was taken.
    EXPECT_NEAR(VehicleCatalog::marker(&root, "Tip").y, 2.0f, 1e-5f);
}

TEST(VehicleExtras, NoModelNoLookAndReapplyKeepOneHolder) {
    EXPECT_EQ(VehicleExtras::apply(nullptr, "suv", json::object()), nullptr);
    VehicleExtras::update(nullptr, 5.0f, 0.5f); // nothing to do, must not fail
    Node3D model("Model");
    auto* fork = model.add<Node3D>("Fork");
    // Plays the part of a holder left on a moving part by an earlier look; the next apply has to
    // clear it away.
    fork->add<Node3D>("ExtrasOnFork");
    const json empty = {{"carrier", json::object()}, {"flag", json::object()}, {"glow", json::object()}};
    ASSERT_NE(VehicleExtras::apply(&model, "roadster", empty), nullptr);
    // The second call on the same model must replace the first holder, not add another beside it.
    // This flag leaves the holder without children, as checked below.
    ASSERT_NE(VehicleExtras::apply(&model, "roadster", {{"flag", {{"kind", "banner"}}}}), nullptr);
    // Counts direct children whose names start with Extras; rfind with position 0 can match only
    // at the beginning.
    int holders = 0;
    for (const auto& c : model.children())
        holders += c->name().rfind("Extras", 0) == 0;
    EXPECT_EQ(holders, 1);
    // The holder on the fork is gone although neither look put anything there, so the clearing
    // reaches below the model's direct children.
    EXPECT_EQ(fork->child_count(), 0u);
    EXPECT_EQ(model.find_child("Extras", false)->child_count(), 0u);
    VehicleExtras::update(&model, 12.0f, 1.0f);

    // The factor is 0.3 + 0.7 * dark with dark held to 0..1: 0.8 gives 0.3 + 0.56 = 0.86, -2
    // counts as 0 and 3 counts as 1.
    const struct { float dark, k; } glow[] = {{0.0f, 0.3f}, {1.0f, 1.0f}, {0.8f, 0.86f}, {-2.0f, 0.3f}, {3.0f, 1.0f}};
    for (auto g : glow)
        EXPECT_NEAR(VehicleExtras::glow_colour(glm::vec3(1.0f), g.dark).x, g.k, 1e-5f) << g.dark;
}

namespace {

// The environment variable wins only when it holds text; set but empty, it counts as unset and the
// build tree's folder is used.
std::string assets_dir() {
    const char* env = std::getenv("HILLVANE_ASSETS_DIR");
    if (env && *env) return env;
    return Files::join(HV_BUILD_DIR, "assets");
}

} // namespace

// The baked model files keep the contract the vehicle relies on.
TEST(VehicleCatalog, BakedModelsKeepTheContract) {
    const std::string dir = assets_dir();
    // Checked on disk before mounting, so a skipped run leaves nothing mounted.
    if (!Files::exists(Files::join(dir, "models/suv.glb"))) GTEST_SKIP() << "no baked assets";
    ASSERT_TRUE(Vfs::main().mount_dir(dir, "assets"));
    for (const char* id : {"suv", "jeep", "roadster", "scooty", "cruiser"}) {
        const auto& row = VehicleCatalog::spec(id);
        const bool bike = row.slot == "bike";
        auto tmpl = VehicleCatalog::scene(id);
        ASSERT_TRUE(tmpl) << id;
        Vehicle v;
        v.kin_wheelbase = VehicleCatalog::kin_wheelbase(row.slot);
        // The terrain is null because the vehicle is only inspected here and never driven or
        // placed.
        v.setup(tmpl->instantiate(), nullptr, bike);
        EXPECT_EQ(v.wheels_front.size(), bike ? 1u : 2u) << id;
        EXPECT_EQ(v.wheels_rear.size(), bike ? 1u : 2u) << id;
        // The same figure holds for every model in a slot, so a garage swap does not change the
        // wheelbase.
        EXPECT_FLOAT_EQ(v.wheelbase, bike ? 1.37f : 2.46f) << id;
        EXPECT_GT(v.wheel_r, 0.15f) << id;
        EXPECT_LT(v.wheel_r, 0.6f) << id;
        // One contact for each wheel, matching the wheel counts above.
        EXPECT_EQ(v.contacts().size(), bike ? 2u : 4u) << id;
        if (bike) {
            EXPECT_NE(v.fork, nullptr) << id;
            EXPECT_NE(v.side_stand, nullptr) << id;
            for (const char* m : {"Seat", "GripL", "PegL", "SteerAxis"})
                EXPECT_TRUE(v.has_marker(m)) << id << " " << m;
            // The steering axis has to point mostly upwards; for a unit vector, y above 0.5 means
            // less than 60 degrees from vertical.
            EXPECT_GT(v.fork_axis.y, 0.5f) << id;
        } else {
            EXPECT_NE(v.steering_wheel, nullptr) << id;
            EXPECT_EQ(v.doors.size(), 2u) << id;
            for (const char* m : {"SeatDriver", "GripL", "PedalGas", "DoorHandleR"})
                EXPECT_TRUE(v.has_marker(m)) << id << " " << m;
        }
        // Markers are places, never meshes or moving parts.
        EXPECT_FALSE(v.has_marker("Wheel_FL")) << id;
        EXPECT_FALSE(v.has_marker("Fork")) << id;
    }
    // Vfs::main() is shared by the whole process, so the folder is taken out again before other
    // tests run.
    Vfs::main().unmount(dir);
}
