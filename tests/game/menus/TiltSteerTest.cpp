// Tilt steering: the neutral quarter turn, the dead zone and full lock, invert,
// sensitivity, recentring, a phone laid flat and readings that are not numbers.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "game/menus/TiltSteer.h"
#include "support/PageStandIn.h"

using namespace hv;

namespace {

// Feeds made-up gravity vectors to TiltSteer frame by frame and checks the steering that comes
// back, where negative means left. held_at builds the reading for an angle and feed_n repeats it,
// because the neutral and the steering are kept in the object from call to call. Later tests come
// in through a sensor function or the text of a page script.
constexpr float DT = 1.0f / 60.0f;

// The angle lies in the x-y plane: 90 gives about (9.81, 0, 2.94) and 0 gives (0, 9.81, 2.94). The
// z part leaves it unchanged.
glm::vec3 held_at(float deg) {
    const float t = deg / 57.29577951308232f;
    return 9.81f * glm::vec3(std::sin(t), std::cos(t), 0.3f);
}

float feed_n(TiltSteer& t, const glm::vec3& g, int n) {
    float s = 0.0f;
    for (int i = 0; i < n; ++i)
        s = t.feed(g, DT);
    return s;
}

} // namespace

TEST(TiltSteerTest, SidewaysPhoneStartsStraightThenSteersBothWaysToFullLock) {
    TiltSteer t;
    EXPECT_LT(std::fabs(feed_n(t, held_at(93.0f), 30)), 0.01f);
    // The neutral is the nearest quarter turn, not the first angle seen: 93 gives 90, and the 3
    // degrees left over steer next to nothing.
    EXPECT_FLOAT_EQ(t.neutral, 90.0f);
    const float left = feed_n(t, held_at(105.0f), 60);
    EXPECT_LT(left, -0.3f) << "a growing angle steers left";
    const float right = feed_n(t, held_at(75.0f), 60);
    EXPECT_NEAR(right, -left, 0.02f);
    EXPECT_FLOAT_EQ(feed_n(t, held_at(30.0f), 90), 1.0f);
}

TEST(TiltSteerTest, OtherWayRoundInvertSensitivityAndRecentre) {
    TiltSteer first;
    feed_n(first, held_at(93.0f), 30);
    const float ref = feed_n(first, held_at(105.0f), 60);

    TiltSteer t;
    feed_n(t, -held_at(-90.0f), 30);
    // Negating the vector adds half a turn: -held_at(-75) has the x and y of held_at(105) with z
    // flipped, so it must steer like ref.
    const float s = feed_n(t, -held_at(-75.0f), 60);
    EXPECT_NEAR(s, ref, 0.02f);
    t.invert = true;
    // One feed already has to give the mirrored value, so invert cannot be eased in over frames.
    EXPECT_NEAR(t.feed(-held_at(-75.0f), DT), -s, 0.02f);
    t.invert = false;
    t.sensitivity = 2.0f;
    EXPECT_LT(t.feed(-held_at(-75.0f), DT), s - 0.2f);
    t.recentre();
    EXPECT_LT(std::fabs(t.feed(-held_at(-75.0f), DT)), 0.01f);
}

TEST(TiltSteerTest, FlatPhoneAndBadReadingsRunBackToStraight) {
    TiltSteer t;
    EXPECT_LT(std::fabs(feed_n(t, {0.0f, 0.0f, 9.81f}, 60)), 0.01f);
    EXPECT_FALSE(t.available);

    feed_n(t, held_at(90.0f), 10);
    feed_n(t, held_at(60.0f), 60);
    ASSERT_GT(t.steer, 0.5f);
    const float neutral = t.neutral;
    const float inf = std::numeric_limits<float>::infinity();
    for (const glm::vec3& bad : {glm::vec3(std::nanf(""), 9.8f, 0.0f), glm::vec3(inf, 1.0f, 0.0f),
                                 glm::vec3(-inf, -inf, 0.0f), glm::vec3(0.0f, 0.0f, 9.81f)}) {
        EXPECT_TRUE(std::isnan(TiltSteer::angle_of(bad)));
    }
    // Flat for a third of a second takes full lock back to straight; neutral stays.
    feed_n(t, {0.0f, 0.0f, 9.81f}, 21);
    EXPECT_FLOAT_EQ(t.steer, 0.0f);
    EXPECT_FLOAT_EQ(t.neutral, neutral);
    EXPECT_TRUE(std::isfinite(t.angle));

    // A sensor handing back non-finite numbers gives no reading at all.
    TiltSteer s;
    s.source = [inf]() { return glm::vec3(inf, std::nanf(""), 0.0f); };
    EXPECT_EQ(s.read(), glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(s.update(DT), 0.0f);
    EXPECT_FALSE(s.available);
}

TEST(TiltSteerTest, QuarterTurnsAndThePageListener) {
    // Angles go to the nearest multiple of 90, with 45 itself going up to 90. Half a turn is -180
    // from both sides, so 179 and -179 agree.
    struct Case {
        float a, level;
    } cases[] = {{0, 0}, {44, 0}, {45, 90}, {93, 90}, {-46, -90}, {134, 90}, {136, -180}, {-179, -180}, {179, -180}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(TiltSteer::level_of(c.a), c.level) << c.a;
    const std::string js = TiltSteer::listen_js();
    EXPECT_NE(js.find("\"devicemotion\""), std::string::npos);
    EXPECT_NE(js.find("hvTilt"), std::string::npos);
    EXPECT_NE(js.find("requestPermission"), std::string::npos);
}

TEST(TiltSteerTest, ThePageListensOnceAndIsPolledEveryFrame) {
    hvtest::PageStandIn page;
    const std::string poll = "(function(){var t=window.hvTilt;return (t&&t.n>0)?(t.x+' '+t.y+' '+t.z):'';})()";
    TiltSteer tilt;
    // No motion event yet: no reading, no steering.
    EXPECT_EQ(tilt.read(), glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(tilt.update(0.016f), 0.0f);
    page.answers[poll] = "9.5 1.2 0.3";
    EXPECT_EQ(tilt.read(), glm::vec3(9.5f, 1.2f, 0.3f));
    EXPECT_EQ(page.count(TiltSteer::listen_js()), 1);
    // Two reads and one update make three polls, while the listener went in once.
    EXPECT_EQ(page.count(poll), 3);
}

TEST(TiltSteerTest, PageReadingsAreThreeFiniteNumbers) {
    // A reading counts whole or not at all: two or four fields, words, or a number too large for a
    // float, such as 1e40, give the zero vector.
    const struct {
        const char* text;
        glm::vec3 g;
    } cases[] = {
        {"0.5 9.81 -1", {0.5f, 9.81f, -1.0f}},
        {"-3 4 0", {-3.0f, 4.0f, 0.0f}},
        {"", glm::vec3(0.0f)},
        {"1 2", glm::vec3(0.0f)},
        {"1 2 3 4", glm::vec3(0.0f)},
        {"NaN 1 2", glm::vec3(0.0f)},
        {"Infinity 1 2", glm::vec3(0.0f)},
        {"1e40 1 2", glm::vec3(0.0f)},
        {"a b c", glm::vec3(0.0f)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TiltSteer::parse_reading(c.text), c.g) << c.text;
}
