// The game's own model loader reads every baked model and finds what the
// vehicles, the character rig and the outfits look up in them.
#include <functional>

#include <gtest/gtest.h>

#include "BakeFixture.h"
#include "engine/core/Files.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Model.h"
#include "engine/render/Skeleton.h"

using namespace hvtest;

namespace {

// One baked model and what must be found in it. A negative front_wheels selects the skeleton and
// mesh checks instead of the wheel count.
struct LoaderCase {
    const char* path;
    std::vector<const char*> names;
    std::vector<const char*> materials;
    int front_wheels, rear_wheels; // as the vehicle counts them; -1 for a character
};

// gtest finds this through the argument's namespace and shows the path when a case fails, instead
// of the struct's raw bytes.
void PrintTo(const LoaderCase& c, std::ostream* os) { *os << c.path; }

const std::vector<const char*> CAR = {"Wheel_FL",   "Wheel_FR",   "Wheel_RL",   "Wheel_RR",   "SteeringWheel",
                                      "Door_L",     "Door_R",     "HeadlightL", "HeadlightR", "SeatDriver",
                                      "GripL",      "GripR",      "PedalGas",   "FootRest",   "DoorHandleR",
                                      "DoorInnerR", "CamCockpit", "CamHood"};
const std::vector<const char*> BIKE = {"Fork",  "Wheel_F", "Wheel_R", "SideStand", "Headlight", "TailLight", "Seat",
                                       "GripL", "GripR",   "PegL",    "PegR",      "SteerAxis", "CamCockpit"};
const std::vector<const char*> LAMPS = {"Paint", "HeadLamp", "TailLamp"};

const LoaderCase CASES[] = {
    {"models/suv.glb", CAR, LAMPS, 2, 2},
    {"models/jeep.glb", CAR, LAMPS, 2, 2},
    {"models/roadster.glb", BIKE, LAMPS, 1, 1},
    {"models/scooty.glb", BIKE, LAMPS, 1, 1},
    {"models/cruiser.glb", BIKE, LAMPS, 1, 1},
    {"characters/arjun.glb", {"Body", "Clothes", "Eyes", "Brows", "Lashes", "Teeth", "Hair"}, {"Skin", "Hair"}, -1, -1},
};

// Calls f on the node itself and then on its children, depth first, so a parent is seen before
// anything below it. There is no way to stop early.
void walk(const hv::Node* n, const std::function<void(const hv::Node*)>& f) {
    f(n);
    for (const auto& c : n->children())
        walk(c.get(), f);
}

// A search from position 0 backwards can match only at the very start, so the rest of s is not
// scanned.
bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

class GameLoader : public BakedAssets, public ::testing::WithParamInterface<LoaderCase> {};

// Runs once per row of CASES. All rows share the loading and the name lookups; after that vehicles
// have their wheels counted and return, and the character goes on to its bones and meshes.
TEST_P(GameLoader, FindsEveryNameTheGameLooksUp) {
    ASSERT_TRUE(baked());
    const LoaderCase& c = GetParam();
    std::string bytes;
    ASSERT_TRUE(hv::Files::read(dir() + "/" + c.path, bytes));
    LogCapture log;
    auto model = hv::Model::from_glb(bytes, c.path);
    ASSERT_TRUE(model) << c.path;
    auto root = model->instantiate();
    ASSERT_TRUE(root);
    for (const char* name : c.names)
        EXPECT_NE(root->find_child(name), nullptr) << c.path << " " << name;
    for (const char* mat : c.materials)
        EXPECT_NE(hv::Model::find_material(root.get(), mat), nullptr) << mat;

    if (c.front_wheels >= 0) {
        // Count wheels the way the vehicle does on the instanced tree.
        const bool bike = c.front_wheels == 1;
        // On a bike any name beginning with Wheel_F is a front wheel. On a car only the two exact
        // names are, and any other Wheel_F or Wheel_R prefix counts as rear. A car part named
        // "Wheel_FL_Rim" would therefore raise rear from 2 to 3 and fail the case.
        int front = 0, rear = 0;
        walk(root.get(), [&](const hv::Node* n) {
            const std::string& s = n->name();
            if (bike ? starts_with(s, "Wheel_F") : (s == "Wheel_FL" || s == "Wheel_FR"))
                ++front;
            else if (starts_with(s, "Wheel_F") || starts_with(s, "Wheel_R"))
                ++rear;
        });
        EXPECT_EQ(front, c.front_wheels);
        EXPECT_EQ(rear, c.rear_wheels);
        return;
    }
    const hv::Skeleton* skel = nullptr;
    walk(root.get(), [&](const hv::Node* n) {
        // The walk visits the whole tree, so the null check keeps the first skeleton found.
        if (!skel) skel = dynamic_cast<const hv::Skeleton*>(n);
    });
    ASSERT_NE(skel, nullptr) << "the character has a skeleton";
    std::set<std::string> bones;
    for (int i = 0; i < skel->bone_count(); ++i)
        bones.insert(skel->bone(i).name);
    // Comparing sets ignores bone order but fails on a missing or an extra name.
    EXPECT_EQ(bones, rig_bone_names());
    // The cast gives null both for a name that is not found and for a node of another type.
    for (const char* name : c.names)
        EXPECT_NE(dynamic_cast<const hv::MeshInstance*>(root->find_child(name)), nullptr) << name << " is a mesh";
}

INSTANTIATE_TEST_SUITE_P(All, GameLoader, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<LoaderCase>& i) {
                             // gtest accepts only letters, digits and underscores in a case name,
                             // so "models/suv.glb" becomes "models_suv_glb". The paths must still
                             // differ after this, since duplicate names are refused.
                             std::string s = i.param.path;
                             for (auto& ch : s)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return s;
                         });

} // namespace
