// The baked traffic vehicles keep the names the traffic reads (wheels, lamps,
// the paint and the rider's jacket) and the sizes of their kinds.
#include <algorithm>

#include <gtest/gtest.h>

#include "BakeFixture.h"
#include "TrafficBaker.h"

using namespace hvtest;

namespace {

struct TrafficCase {
    const char* id;
    float len, wid, wheel_r;
    bool two_wheeler;
};

void PrintTo(const TrafficCase& c, std::ostream* os) { *os << c.id; }

// The traffic's kinds: overall length and width, wheel radius.
const TrafficCase CASES[] = {
    {"taxi_jeep", 4.5f, 1.76f, 0.36f, false}, {"truck", 6.3f, 2.2f, 0.5f, false},
    {"bus", 7.7f, 2.3f, 0.46f, false},        {"hatch", 3.75f, 1.62f, 0.29f, false},
    {"sedan", 4.1f, 1.64f, 0.3f, false},      {"traffic_bike", 2.0f, 0.8f, 0.3f, true},
    {"scooter", 1.85f, 0.78f, 0.22f, true},
};

bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

class TrafficModel : public BakedAssets, public ::testing::WithParamInterface<TrafficCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(baked());
        ASSERT_TRUE(glb.load(dir() + "/models/" + GetParam().id + ".glb")) << glb.error;
    }
    LoadedGlb glb;
};

} // namespace

TEST_P(TrafficModel, NamesSizeAndMaterials) {
    const TrafficCase& c = GetParam();
    int wheels = 0;
    std::set<std::string> mats;
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (size_t i = 0; i < glb.model.nodes.size(); ++i) {
        const std::string& name = glb.model.nodes[i].name;
        if (starts_with(name, "Wheel_")) {
            ++wheels;
            // Wheels stand on the ground at their kind's radius.
            EXPECT_NEAR(glb.position(int(i)).y, c.wheel_r, 0.01f) << name;
            EXPECT_EQ(glb.materials_of(int(i)).size(), 1u) << name << ": one surface per wheel object";
        }
        for (const auto& m : glb.materials_of(int(i)))
            mats.insert(m);
        for (const glm::vec3& v : glb.vertices(int(i))) {
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
        }
    }
    EXPECT_EQ(wheels, c.two_wheeler ? 2 : 4);
    EXPECT_TRUE(mats.count("BodyPaint"));
    EXPECT_TRUE(mats.count("HeadLamp"));
    EXPECT_TRUE(mats.count("TailLamp"));
    EXPECT_EQ(mats.count("Jacket"), c.two_wheeler ? 1u : 0u);
    if (c.two_wheeler) {
        EXPECT_EQ(glb.count("Headlight"), 1);
        EXPECT_EQ(glb.count("TailLight"), 1);
        EXPECT_EQ(glb.count("Rider"), 1);
        // The rider sits on the bike as its own part, so a parked bike can be drawn without one.
        const int fig = glb.find("RiderFigure");
        ASSERT_GE(fig, 0);
        const auto fm = glb.materials_of(fig);
        EXPECT_NE(std::find(fm.begin(), fm.end(), "Jacket"), fm.end());
        EXPECT_NE(std::find(fm.begin(), fm.end(), "Helmet"), fm.end());
        const auto bm = glb.materials_of(glb.find("Body"));
        EXPECT_EQ(std::find(bm.begin(), bm.end(), "Jacket"), bm.end());
    } else {
        for (const char* n : {"HeadlightL", "HeadlightR", "TailLightL", "TailLightR"})
            EXPECT_EQ(glb.count(n), 1) << n;
    }
    // Front toward -z, on the ground, the kind's length and width.
    EXPECT_NEAR(hi.z - lo.z, c.len, c.len * 0.05f);
    EXPECT_NEAR(hi.x - lo.x, c.wid, c.wid * 0.05f);
    EXPECT_NEAR(lo.y, 0.0f, 0.02f);
    EXPECT_LT(glb.position(glb.find(c.two_wheeler ? "Headlight" : "HeadlightL")).z, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TrafficModel, ::testing::ValuesIn(CASES));

TEST(TrafficBaker, KnowsItsSevenModelsOnly) {
    EXPECT_EQ(hv::TrafficBaker::ids().size(), 7u);
    hv::GlbWriter w;
    EXPECT_FALSE(hv::TrafficBaker::build("tractor", w));
}
