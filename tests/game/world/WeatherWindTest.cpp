// The foliage's wind follows the weather: calm in clear air, more in rain, most
// in a thunderstorm, on every foliage material the forest and the meadow made.
#include <cmath>

#include <gtest/gtest.h>

#include "BootFixture.h"
#include "engine/render/Material.h"
#include "game/nature/Weather.h"
#include "game/world/World.h"

using namespace hv;

// Checks the foliage wind in two steps: World::wind_for alone with plain numbers, then the
// strength a booted world has written into its foliage materials. The world test feeds wind_for
// with the weather's own rain and storm amounts to get its expected storm value, so it leans on
// the table test for the numbers themselves.
TEST(WeatherWind, StrengthRisesWithRainAndStorm) {
    struct Case {
        float rain, storm, want;
    } cases[] = {{0.0f, 0.0f, World::WIND_CALM},
                 {1.0f, 0.0f, World::WIND_CALM + World::WIND_RAIN},
                 {1.0f, 1.0f, World::WIND_CALM + World::WIND_RAIN + World::WIND_STORM},
                 {3.0f, -2.0f, World::WIND_CALM + World::WIND_RAIN},
                 {NAN, INFINITY, World::WIND_CALM}};
    // Amounts outside 0 to 1 are held to that range: rain 3 counts as 1 and storm -2 as 0. A NaN
    // rain with an infinite storm must come out as plain calm.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(World::wind_for(c.rain, c.storm), c.want) << c.rain << "," << c.storm;
}

class WeatherWindWorld : public hvtest::BootTest {};

TEST_F(WeatherWindWorld, AStormSwaysEveryFoliageMaterial) {
    if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
    World* world = tree.root()->add<Node>("Scene")->add<World>();
    ASSERT_TRUE(world->is_booted() && world->weather);
    ASSERT_FALSE(world->foliage_wind_mats.empty());
    world->weather->auto_enabled = false;
    // No frame runs between this call and the checks, so the instant change itself has to reach
    // the materials.
    world->weather->set_state(Weather::STORM, true);
    const float storm = World::wind_for(world->weather->rain_amount(), world->weather->storm_amount());
    EXPECT_GT(storm, 1.0f);
    for (const auto& m : world->foliage_wind_mats)
        if (m->has_param("wind_strength")) EXPECT_FLOAT_EQ(m->get_float("wind_strength"), storm) << m->name;
    world->weather->set_state(Weather::CLEAR, true);
    for (const auto& m : world->foliage_wind_mats)
        if (m->has_param("wind_strength")) EXPECT_FLOAT_EQ(m->get_float("wind_strength"), World::WIND_CALM) << m->name;
}
