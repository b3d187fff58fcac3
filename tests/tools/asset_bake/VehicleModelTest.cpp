// The baked vehicles keep the model contract: names, frame and moving parts.
#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "BakeFixture.h"

using namespace hvtest;

namespace {

struct VehicleCase {
    const char* id;
    bool bike;
    std::vector<const char*> names; // every object the game looks up on this model
    float half_width;               // rough size: the underglow rectangle's halves
    float half_length;
    float lean; // forward tilt of the seated rider's back (lean plus half the curl)
};

void PrintTo(const VehicleCase& c, std::ostream* os) { *os << c.id; }

const std::vector<const char*> CAR_NAMES = {
    "Wheel_FL", "Wheel_FR", "SteeringWheel", "Door_L",   "Door_R",      "HeadlightL", "HeadlightR", "SeatDriver",
    "GripL",    "GripR",    "PedalGas",      "FootRest", "DoorHandleR", "DoorInnerR", "CamCockpit", "CamHood"};
const std::vector<const char*> BIKE_NAMES = {"Fork",  "SideStand", "Headlight", "TailLight", "Seat",      "GripL",
                                             "GripR", "PegL",      "PegR",      "SteerAxis", "CamCockpit"};

const VehicleCase CASES[] = {
    {"suv", false, CAR_NAMES, 1.15f, 2.45f, -0.12f},     {"jeep", false, CAR_NAMES, 1.1f, 2.4f, -0.12f},
    {"roadster", true, BIKE_NAMES, 0.65f, 1.35f, 0.53f}, {"scooty", true, BIKE_NAMES, 0.6f, 1.15f, 0.23f},
    {"cruiser", true, BIKE_NAMES, 0.7f, 1.6f, 0.02f},
};

bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

class VehicleModel : public BakedAssets, public ::testing::WithParamInterface<VehicleCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(baked());
        ASSERT_TRUE(glb.load(dir() + "/models/" + GetParam().id + ".glb")) << glb.error;
    }
    LoadedGlb glb;
};

TEST_P(VehicleModel, CarriesEveryContractNameOnce) {
    for (const char* name : GetParam().names)
        EXPECT_EQ(glb.count(name), 1) << GetParam().id << " " << name;
    int front = 0, rear = 0;
    for (const auto& n : glb.model.nodes) {
        // Names the game adds itself must never come with the file.
        EXPECT_NE(n.name, "NamePlate");
        EXPECT_NE(n.name, "Extras");
        EXPECT_FALSE(starts_with(n.name, "ExtrasOn")) << n.name;
        if (starts_with(n.name, "Wheel_F")) ++front;
        if (starts_with(n.name, "Wheel_R")) ++rear;
        if (starts_with(n.name, "Wheel_")) {
            // One surface only: a loader that turns extra surfaces into child objects
            // named after the wheel would make wheels the game counts twice.
            ASSERT_GE(n.mesh, 0) << n.name;
            EXPECT_EQ(glb.model.meshes[size_t(n.mesh)].primitives.size(), 1u) << n.name;
        }
    }
    EXPECT_EQ(front, GetParam().bike ? 1 : 2);
    EXPECT_EQ(rear, GetParam().bike ? 1 : 2);
    bool paint = false;
    for (const auto& m : glb.model.materials)
        paint |= m.name == "Paint";
    EXPECT_TRUE(paint);
}

TEST_P(VehicleModel, LampsAndPaintUseTheirMaterials) {
    bool head = false, tail = false, painted = false;
    for (size_t i = 0; i < glb.model.nodes.size(); ++i) {
        const std::string& name = glb.model.nodes[i].name;
        for (const auto& m : glb.materials_of(int(i))) {
            painted |= m == "Paint";
            // A lamp material off a lamp mesh would never glow; one on the wrong mesh glows wrongly.
            if (m == "HeadLamp") {
                EXPECT_TRUE(starts_with(name, "Headlight")) << name;
            }
            if (m == "TailLamp") {
                EXPECT_TRUE(starts_with(name, "TailLight")) << name;
            }
            head |= m == "HeadLamp";
            tail |= m == "TailLamp";
        }
    }
    EXPECT_TRUE(head && tail && painted);
}

TEST_P(VehicleModel, StandsOnTheGroundFacingMinusZ) {
    float lowest = 1e9f;
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (size_t i = 0; i < glb.model.nodes.size(); ++i)
        for (const auto& v : glb.vertices(int(i))) {
            lowest = std::min(lowest, v.y);
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
        }
    EXPECT_NEAR(lowest, 0.0f, 0.02f) << "the origin lies on the ground plane";
    EXPECT_LT(hi.x, GetParam().half_width);
    EXPECT_GT(lo.x, -GetParam().half_width);
    EXPECT_LT(hi.z - lo.z, GetParam().half_length * 2.0f);
    EXPECT_NEAR((hi.x + lo.x) * 0.5f, 0.0f, 0.12f) << "centred on x";

    // Each wheel's centre is its radius above the ground, and its tyre touches it.
    float front_z = 0, rear_z = 0;
    for (size_t i = 0; i < glb.model.nodes.size(); ++i) {
        const std::string& name = glb.model.nodes[i].name;
        if (!starts_with(name, "Wheel_")) continue;
        float bottom = 1e9f;
        for (const auto& v : glb.vertices(int(i)))
            bottom = std::min(bottom, v.y);
        glm::vec3 c = glb.position(int(i));
        EXPECT_NEAR(bottom, 0.0f, 0.02f) << name;
        EXPECT_GT(c.y, 0.2f) << name;
        EXPECT_LT(c.y, 0.45f) << name;
        (starts_with(name, "Wheel_F") ? front_z : rear_z) = c.z;
    }
    EXPECT_LT(front_z, rear_z) << "front wheels toward -z";
    EXPECT_GT(rear_z - front_z, 1.1f);
    const char* head = GetParam().bike ? "Headlight" : "HeadlightL";
    const char* tail = GetParam().bike ? "TailLight" : "TailLightL";
    ASSERT_GE(glb.find(tail), 0);
    float head_z = 1e9f, tail_z = -1e9f;
    for (const auto& v : glb.vertices(glb.find(head)))
        head_z = std::min(head_z, v.z);
    for (const auto& v : glb.vertices(glb.find(tail)))
        tail_z = std::max(tail_z, v.z);
    const float len = hi.z - lo.z;
    EXPECT_LT(head_z, lo.z + 0.25f * len) << "headlights at the front";
    EXPECT_GT(tail_z, hi.z - 0.25f * len) << "tail lamps at the back";
}

TEST_P(VehicleModel, MarkersCarryNoMeshAndTheRiderFits) {
    const bool bike = GetParam().bike;
    for (const char* name : {"GripL", "GripR", "CamCockpit", bike ? "Seat" : "SeatDriver", bike ? "PegL" : "PedalGas",
                             bike ? "SteerAxis" : "FootRest"}) {
        int n = glb.find(name);
        ASSERT_GE(n, 0) << name;
        EXPECT_LT(glb.model.nodes[size_t(n)].mesh, 0) << name;
    }
    glm::vec3 seat = glb.position(glb.find(bike ? "Seat" : "SeatDriver"));
    glm::vec3 gl = glb.position(glb.find("GripL")), gr = glb.position(glb.find("GripR"));
    EXPECT_LT(gl.x, gr.x) << "left grip on the left";
    if (!bike) {
        EXPECT_GT(seat.x, 0.2f) << "the driver sits on the right";
    }
    if (bike) {
        EXPECT_NEAR(seat.x, 0.0f, 0.01f);
    }
    // The seated figure (hips just above the seat, shoulders about half a metre
    // higher) must reach the grips and the pegs or pedals without overstretching.
    const float arm = 0.6f, leg = 0.8f;
    const float lean = GetParam().lean;
    for (const glm::vec3& g : {gl, gr}) {
        glm::vec3 shoulder =
            seat + glm::vec3(g.x < seat.x ? -0.18f : 0.18f, 0.55f * std::cos(lean), -0.55f * std::sin(lean));
        glm::vec3 wrist = g + (bike ? glm::vec3(0, 0, 0.055f) : glm::vec3(0, -0.015f, 0.06f));
        EXPECT_LT(glm::length(wrist - shoulder), arm) << "grip out of reach";
        EXPECT_LT(g.z, seat.z) << "grips ahead of the seat";
    }
    for (const char* foot : {bike ? "PegL" : "PedalGas", bike ? "PegR" : "FootRest"}) {
        glm::vec3 f = glb.position(glb.find(foot));
        glm::vec3 hip = seat + glm::vec3(f.x < seat.x ? -0.09f : 0.09f, 0.05f, 0.0f);
        EXPECT_LT(glm::length(f - hip), leg) << foot;
        EXPECT_LT(f.y, seat.y - 0.15f) << foot;
    }
}

TEST_P(VehicleModel, MovingPartsTurnTheWayTheGameTurnsThem) {
    if (GetParam().bike) {
        int fork = glb.find("Fork");
        for (const char* child : {"Wheel_F", "GripL", "GripR", "Headlight"}) {
            int n = glb.find(child);
            ASSERT_GE(n, 0) << child;
            EXPECT_TRUE(glb.is_below(n, fork)) << child << " must turn with the fork";
        }
        EXPECT_FALSE(glb.is_below(glb.find("SteerAxis"), fork));
        // The steering axis runs up from the fork's origin, raked back.
        glm::vec3 axis = glm::normalize(glb.position(glb.find("SteerAxis")) - glb.position(fork));
        EXPECT_GT(axis.y, 0.8f);
        EXPECT_GT(axis.z, 0.05f);
        // The stand is modelled down: its foot reaches the ground on the left.
        float bottom = 1e9f, x_at_bottom = 0;
        for (const auto& v : glb.vertices(glb.find("SideStand")))
            if (v.y < bottom) bottom = v.y, x_at_bottom = v.x;
        EXPECT_NEAR(bottom, 0.0f, 0.02f);
        EXPECT_LT(x_at_bottom, -0.15f);
        return;
    }
    // Doors hinge at their front edge, reach back along +z and swing outward.
    for (const char* door : {"Door_L", "Door_R"}) {
        int n = glb.find(door);
        float zmin = 1e9f, zmax = -1e9f;
        for (const auto& v : glb.vertices(n, false))
            zmin = std::min(zmin, v.z), zmax = std::max(zmax, v.z);
        EXPECT_GT(zmin, -0.03f) << door;
        EXPECT_GT(zmax, 0.5f) << door;
        const bool right = std::string(door) == "Door_R";
        glm::quat open = glm::angleAxis(right ? 1.15f : -1.15f, glm::vec3(0, 1, 0));
        glm::mat3 basis(glb.world[size_t(n)]);
        glm::vec3 edge = basis * (open * glm::vec3(0, 0, 1));
        if (right)
            EXPECT_GT(edge.x, 0.5f);
        else
            EXPECT_LT(edge.x, -0.5f);
        EXPECT_EQ(glb.position(n).x > 0.0f, right) << door;
    }
    EXPECT_GT(glb.position(glb.find("DoorHandleR")).x, 0.5f);
    // The steering wheel turns about its own z axis: the column points at the driver.
    int sw = glb.find("SteeringWheel");
    glm::vec3 column = glm::mat3(glb.world[size_t(sw)]) * glm::vec3(0, 0, 1);
    glm::vec3 chest = glb.position(glb.find("SeatDriver")) + glm::vec3(0, 0.45f, 0);
    EXPECT_GT(glm::dot(column, glm::normalize(chest - glb.position(sw))), 0.6f);
    EXPECT_TRUE(glb.is_below(glb.find("GripL"), sw)) << "hands follow the wheel";
}

INSTANTIATE_TEST_SUITE_P(All, VehicleModel, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<VehicleCase>& i) { return std::string(i.param.id); });

} // namespace
