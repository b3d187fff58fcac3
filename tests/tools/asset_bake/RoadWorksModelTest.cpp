// The landslide crew's baked kit keeps the part names the game moves and the
// sizes it is placed by: the loader's arm, bucket, beacon and wheels at their
// radii, its bucket lip about 3.3 m ahead; the flagman's flag arm; a knee-high
// cone and a barricade that spans a lane.
#include <gtest/gtest.h>

#include "BakeFixture.h"

using namespace hvtest;

namespace {

struct Extent {
    glm::vec3 lo{1e9f}, hi{-1e9f};
};

Extent extent(const LoadedGlb& glb) {
    Extent e;
    for (size_t i = 0; i < glb.model.nodes.size(); ++i)
        for (const glm::vec3& v : glb.vertices(int(i))) {
            e.lo = glm::min(e.lo, v);
            e.hi = glm::max(e.hi, v);
        }
    return e;
}

} // namespace

TEST_F(BakedAssets, LoaderKeepsItsMovingPartsAndReach) {
    ASSERT_TRUE(baked());
    LoadedGlb glb;
    ASSERT_TRUE(glb.load(dir() + "/models/loader.glb")) << glb.error;
    for (const char* part : {"LoaderArm", "Bucket", "Beacon", "Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"})
        EXPECT_EQ(glb.count(part), 1) << part;
    EXPECT_TRUE(glb.is_below(glb.find("Bucket"), glb.find("LoaderArm"))) << "the bucket rides on the arm";
    struct Wheel {
        const char* name;
        float r;
    };
    for (const Wheel& w : {Wheel{"Wheel_FL", 0.44f}, Wheel{"Wheel_FR", 0.44f}, Wheel{"Wheel_RL", 0.7f},
                           Wheel{"Wheel_RR", 0.7f}})
        EXPECT_NEAR(glb.position(glb.find(w.name)).y, w.r, 0.01f) << w.name;
    const Extent e = extent(glb);
    EXPECT_NEAR(e.lo.y, 0.0f, 0.02f) << "on the ground";
    EXPECT_NEAR(-e.lo.z, 3.3f, 0.15f) << "the bucket's lip ahead along -z";
    EXPECT_LT(e.hi.x - e.lo.x, 3.0f) << "well inside its 2.3 m obstacle circle";
}

TEST_F(BakedAssets, CrewKitKeepsItsNamesAndSizes) {
    ASSERT_TRUE(baked());
    struct Case {
        const char* file;
        const char* part;
        float height_lo, height_hi, width_lo, width_hi;
    };
    const Case cases[] = {
        {"worker", "FlagArm", 1.7f, 2.0f, 0.4f, 1.0f},
        {"cone", "Cone", 0.65f, 0.75f, 0.3f, 0.45f},
        {"barricade", "Barricade", 1.1f, 1.4f, 2.4f, 2.8f},
    };
    for (const Case& c : cases) {
        LoadedGlb glb;
        ASSERT_TRUE(glb.load(dir() + "/models/" + c.file + ".glb")) << glb.error;
        EXPECT_EQ(glb.count(c.part), 1) << c.file << ": " << c.part;
        const Extent e = extent(glb);
        EXPECT_NEAR(e.lo.y, 0.0f, 0.02f) << c.file;
        EXPECT_GE(e.hi.y, c.height_lo) << c.file;
        EXPECT_LE(e.hi.y, c.height_hi) << c.file;
        EXPECT_GE(e.hi.x - e.lo.x, c.width_lo) << c.file;
        EXPECT_LE(e.hi.x - e.lo.x, c.width_hi) << c.file;
    }
}
