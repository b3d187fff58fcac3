// What each hour asks of the sun, the sky, the lamps and the clock.
#include <cmath>

#include <gtest/gtest.h>

#include "game/nature/DayCycle.h"

using namespace hv;

namespace {

// Compares red, green and blue only, so a wrong alpha passes unnoticed; the text in what names the
// colour in a failure message.
void expect_rgb(const glm::vec4& c, float r, float g, float b, const char* what) {
    EXPECT_NEAR(c.r, r, 1e-4f) << what;
    EXPECT_NEAR(c.g, g, 1e-4f) << what;
    EXPECT_NEAR(c.b, b, 1e-4f) << what;
}

} // namespace

TEST(DayCycle, SunAndSkyAtATableOfHours) {
    struct Case {
        float hour, pitch, azimuth, sky_energy, stars, lamp_night;
        bool headlights;
    };
    // The last row works the arc out: 9:00 is a quarter of the way from 6 to 18, so the pitch is
    // -4 - 48 * sin(45°), about -37.94, and the azimuth is a quarter of the way from -95 to 95,
    // which is -47.5. The rows for 0:00 and 23.4 share one pitch while the azimuth changes sign.
    const Case cases[] = {
        {12.0f, -52.0f, 0.0f, 1.0f, 0.0f, 0.0f, false},
        {6.0f, -4.0f, -95.0f, 0.5125f, 0.0f, 0.58299f, true},
        {18.0f, -4.0f, 95.0f, 0.5125f, 0.0f, 0.5f, true},
        {0.0f, -32.0f, -123.5f, 0.25f, 1.0f, 1.0f, true},
        {23.4f, -32.0f, 123.5f, 0.25f, 1.0f, 1.0f, true},
        {9.0f, -4.0f - 48.0f * float(std::sin(M_PI / 4)), -47.5f, 1.0f, 0.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        const DayCycle::Look l = DayCycle::look(c.hour);
        EXPECT_NEAR(l.pitch_deg, c.pitch, 1e-3f);
        EXPECT_NEAR(l.azimuth_deg, c.azimuth, 1e-3f);
        EXPECT_NEAR(l.sky_energy, c.sky_energy, 1e-4f);
        EXPECT_NEAR(l.star_amount, c.stars, 1e-4f);
        EXPECT_NEAR(l.lamp_night, c.lamp_night, 1e-4f);
        EXPECT_EQ(l.headlights_wanted, c.headlights);
        // The light shines down and the vector to the sun is its opposite.
        EXPECT_LT(l.shine.y, 0.0f);
        // A sum of zero length proves the two vectors exact opposites; with the unit length
        // checked next, to_sun is a unit vector too.
        EXPECT_NEAR(glm::length(l.shine + l.to_sun), 0.0f, 1e-6f);
        EXPECT_NEAR(glm::length(l.shine), 1.0f, 1e-5f);
    }
}

TEST(DayCycle, ColoursAtTheKeysAndBetweenThem) {
    expect_rgb(DayCycle::look(12.0f).top, 0.2f, 0.4f, 0.72f, "noon zenith");
    expect_rgb(DayCycle::look(12.0f).horizon, 0.74f, 0.82f, 0.9f, "noon horizon");
    expect_rgb(DayCycle::look(7.5f).horizon, 0.92f, 0.55f, 0.3f, "dawn horizon");
    expect_rgb(DayCycle::look(18.0f).sun_colour, 1.0f, 0.6f, 0.3f, "sunset sun");
    // After dark sun_colour carries the moonlight, so its blue outweighs its red.
    expect_rgb(DayCycle::look(2.0f).sun_colour, 0.35f, 0.45f, 0.7f, "the moon");
    // The night row ends at 5.0 and the dawn row stands at 7.5, so 6.25 must give the plain mean
    // of the two.
    expect_rgb(DayCycle::look(6.25f).top, 0.1325f, 0.175f, 0.315f, "halfway from night to dawn");
    EXPECT_NEAR(DayCycle::look(19.5f).sun_energy, 0.6f, 1e-5f) << "dusk is the darkest sun";
    EXPECT_NEAR(DayCycle::look(3.0f).ambient_energy, 2.5f, 1e-5f);
    EXPECT_NEAR(DayCycle::look(8.75f).ambient_energy, 0.9f, 1e-5f);
    // Every hour of the dawn blend lies between its night and dawn rows.
    for (float h = 5.0f; h <= 7.5f; h += 0.25f) {
        // Quarter hours are exact in a float, so h lands on 5.0 and 7.5 themselves; the 1e-5
        // margin covers rounding at those ends.
        const glm::vec4 c = DayCycle::look(h).horizon;
        EXPECT_GE(c.r, 0.06f - 1e-5f);
        EXPECT_LE(c.r, 0.92f + 1e-5f);
    }
    // Ambient is the horizon blended toward a fixed grey-blue; fog takes the horizon.
    const DayCycle::Look noon = DayCycle::look(12.0f);
    // Red, for example, is 0.481 + 0.1575 = 0.6385.
    expect_rgb(noon.ambient_colour, 0.74f * 0.65f + 0.45f * 0.35f, 0.82f * 0.65f + 0.52f * 0.35f,
               0.9f * 0.65f + 0.58f * 0.35f, "ambient");
    EXPECT_EQ(noon.fog_colour, noon.horizon);
}

TEST(DayCycle, AHourOutsideTheKeysGivesTheLastRow) {
    // Hour 30 is not wrapped round to 6, and below, -1 falls to the last row as well, not the
    // first.
    EXPECT_EQ(DayCycle::lerp(DayCycle::SKY_TOP, 30.0f), DayCycle::SKY_TOP[8]);
    EXPECT_FLOAT_EQ(DayCycle::lerp_f(DayCycle::SUN_EN, -1.0f), DayCycle::SUN_EN[8]);
}

TEST(DayCycle, HeadlightsWantedOnlyOutsideTheDay) {
    EXPECT_TRUE(DayCycle::look(6.39f).headlights_wanted);
    // Both ends, 6.4 and 17.9, belong to the day.
    EXPECT_FALSE(DayCycle::look(6.4f).headlights_wanted);
    EXPECT_FALSE(DayCycle::look(17.9f).headlights_wanted);
    EXPECT_TRUE(DayCycle::look(17.91f).headlights_wanted);
}

TEST(DayCycle, LakeGlintFollowsTheSunAndTheMoon) {
    EXPECT_FLOAT_EQ(DayCycle::look(12.0f).sun_up, 1.0f);
    // Half an hour after six this is about 0.783, still under the cap of 1 that noon reaches.
    EXPECT_NEAR(DayCycle::look(6.5f).sun_up, 6.0f * std::sin(0.5f / 12.0f * float(M_PI)), 1e-4f);
    EXPECT_FLOAT_EQ(DayCycle::look(0.0f).sun_up, 0.25f) << "the moon's share once the sun is down";
}

TEST(DayCycle, ClockReadsTheHourAndMinute) {
    struct Case {
        float hour;
        const char* text;
    };
    // 23.99 is 1439.4 minutes and stays 23:59, but 23.9999 is 1439.994, which goes up to a full
    // day and must wrap to 00:00, not read 24:00.
    const Case cases[] = {{10.5f, "10:30"}, {15.6f, "15:36"}, {0.0f, "00:00"},     {23.99f, "23:59"},
                          {6.25f, "06:15"}, {1.5f, "01:30"},  {23.9999f, "00:00"}, {12.0f + 1.0f / 60.0f, "12:01"}};
    for (const Case& c : cases)
        EXPECT_EQ(DayCycle::clock_text(c.hour), c.text) << c.hour;
    // The binary form of 15.6 in double precision sits just under 15:36.
    EXPECT_EQ(DayCycle::clock_text(float(15.6)), "15:36");
    // Turning NaN into an integer is undefined in C++, so the clock needs a fixed answer for it.
    EXPECT_EQ(DayCycle::clock_text(NAN), "00:00");
}
