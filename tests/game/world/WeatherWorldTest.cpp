// The weather in the running world, built from the baked data: each state's
// values on the sky and fog, a blended change, the lightning and its thunder,
// the wet road drying, the rain's effect pools, the weather key and setting.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "BootFixture.h"
#include "engine/core/InputEvent.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/ui/Label.h"
#include "engine/ui/RichTextLine.h"
#include "game/nature/RainCurtain.h"
#include "game/nature/RainFx.h"
#include "game/nature/Weather.h"
#include "game/vehicles/ChaseCam.h"
#include "game/vehicles/Traffic.h"
#include "game/core/InputMap.h"
#include "game/world/SettingsApply.h"
#include "game/terrain/RoadView.h"
#include "game/world/World.h"

using namespace hv;

namespace {

// Boots a world from the baked data under a plain node, then freezes its weather so that no frame
// moves it. The tests drive it with set_state, strike, advance and update, and read the outcome
// from the sky material, the environment, the sun, the road view and the rain effects. An instant
// set_state writes its values at once, while a plain one starts a blend that moves on only through
// later steps.
class WeatherWorldTest : public hvtest::BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        // A skip here leaves world and w null, but gtest then passes over the test body, which is
        // why the bodies use both without a check.
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        InputMap::install(tree.input());
        world = tree.root()->add<Node>("Scene")->add<World>();
        ASSERT_TRUE(world->is_booted());
        ASSERT_TRUE(world->weather && world->env && world->sky_mat && world->sun && world->cam);
        w = world->weather;
        w->frozen = true; // the tests step it by hand
        w->auto_enabled = false;
    }
    World* world = nullptr;
    Weather* w = nullptr;
};

} // namespace

TEST_F(WeatherWorldTest, BuiltClearAndLogged) {
    EXPECT_EQ(w->state, Weather::CLEAR);
    EXPECT_STREQ(w->state_name(), "Clear");
    EXPECT_TRUE(log.contains("weather: ready (Clear)"));
    ASSERT_TRUE(w->rain_fx);
    EXPECT_GE(w->rain_fx->puddles.size(), 8u) << "the baked road has low flat stretches";
    EXPECT_LE(w->rain_fx->puddles.size(), size_t(RainFx::PUDDLE_MAX));
}

TEST_F(WeatherWorldTest, EachStateWritesItsRow) {
    struct Row {
        int s;
        float coverage, fog, sky_affect, rain, storm;
        bool lamps;
    } rows[] = {
        {Weather::CLEAR, 0.47f, 0.000045f, 0.2f, 0.0f, 0.0f, false},
        {Weather::CLOUDY, 0.85f, 0.00007f, 0.3f, 0.0f, 0.0f, false},
        {Weather::FOG, 0.68f, 0.0016f, 0.65f, 0.0f, 0.0f, true},
        {Weather::RAIN, 0.95f, 0.0004f, 0.45f, 1.0f, 0.0f, true},
        {Weather::STORM, 1.0f, 0.0008f, 0.85f, 1.0f, 1.0f, true},
    };
    // The rows run in one world, one after the other, so each state must also undo what the row
    // before it set, such as the lamps of fog before rain.
    for (const Row& r : rows) {
        SCOPED_TRACE(Weather::NAMES[size_t(r.s)]);
        w->set_state(r.s, true);
        EXPECT_NEAR(world->sky_mat->get_float("cloud_coverage"), r.coverage, 1e-6f);
        EXPECT_NEAR(world->env->fog_density, r.fog, 1e-7f);
        EXPECT_NEAR(world->env->fog_sky_tint, r.sky_affect, 1e-6f);
        EXPECT_FLOAT_EQ(w->rain_amount(), r.rain);
        EXPECT_FLOAT_EQ(w->storm_amount(), r.storm);
        // An instant change sets the wetness outright, to 1 or 0 along with the rain. Only a
        // blended change lets the road lag behind.
        EXPECT_FLOAT_EQ(w->wetness(), r.rain);
        EXPECT_EQ(w->lights_wanted(), r.lamps);
    }
    EXPECT_TRUE(log.contains("weather: -> Thunderstorm (instant)"));
}

TEST_F(WeatherWorldTest, StormAtHalfPastTenDimsTheSun) {
    world->time_paused = true;
    world->set_time_of_day(10.5f);
    w->set_state(Weather::STORM, true);
    // 1.05 times 0.4 is 0.42, the same figure the fog light must have. The clock is paused and set
    // first, because the sun's energy depends on the hour as well as on the weather.
    EXPECT_NEAR(world->sun->energy, 1.05f * 0.4f, 1e-3f);
    EXPECT_NEAR(w->fog_light_energy(), 0.42f, 1e-5f);
    EXPECT_FLOAT_EQ(world->sky_mat->get_float("star_amount"), 0.0f);
}

TEST_F(WeatherWorldTest, BlendedChangeHalfwayAtTenSecondsAndDoneAtTwenty) {
    w->set_state(Weather::CLEAR, true);
    w->set_state(Weather::FOG);
    EXPECT_NEAR(world->env->fog_density, 0.000045f, 1e-7f) << "a blend starts where the air was";
    w->advance(10.0f);
    // Half of the 20 s blend has passed, so the density is the plain mean of both states:
    // (0.000045 + 0.0016) / 2 = 0.0008225. Cloud coverage is likewise (0.47 + 0.68) / 2 = 0.575.
    EXPECT_NEAR(world->env->fog_density, (0.000045f + 0.0016f) / 2.0f, 1e-6f);
    EXPECT_NEAR(world->sky_mat->get_float("cloud_coverage"), (0.47f + 0.68f) / 2.0f, 1e-4f);
    w->advance(10.0f);
    EXPECT_NEAR(world->env->fog_density, 0.0016f, 1e-7f);
    EXPECT_FLOAT_EQ(w->blend(), 1.0f);
}

TEST_F(WeatherWorldTest, CycleWrapsAndStatesAreClamped) {
    w->set_state(Weather::STORM, true);
    w->cycle();
    EXPECT_EQ(w->state, Weather::CLEAR);
    // cycle wraps from the last state to the first, but set_state clamps: 7 ends on the storm and
    // -1 on clear.
    w->set_state(7, true);
    EXPECT_EQ(w->state, Weather::STORM);
    w->set_state(-1, true);
    EXPECT_EQ(w->state, Weather::CLEAR);
}

TEST_F(WeatherWorldTest, WetRoadComesSlowlyAndDriesSlower) {
    w->set_state(Weather::CLEAR, true);
    w->set_state(Weather::RAIN, true);
    w->set_state(Weather::CLEAR, true);
    // Dry again at once by an instant change; now rain starts with a blend.
    w->set_state(Weather::RAIN);
    // The blend takes 20 s, so after 25 s the rain is at full strength while the road may still be
    // getting wet.
    w->advance(25.0f);
    EXPECT_NEAR(w->rain_amount(), 1.0f, 1e-5f);
    EXPECT_GT(w->wetness(), 0.5f);
    EXPECT_LE(w->wetness(), 0.1f * 25.0f);
    w->advance(10.0f);
    EXPECT_NEAR(w->wetness(), 1.0f, 1e-4f);
    EXPECT_NEAR(world->road_view->wetness(), 1.0f, 1e-4f);
    w->set_state(Weather::CLEAR);
    w->advance(20.0f);
    // The rain has gone; the road dries at 0.025 a second.
    const float mid = w->wetness();
    // Even if the road dried through all 20 s, it would lose 20 * 0.025 = 0.5 and keep about half
    // its wetness, so 0.4 leaves some room.
    EXPECT_GT(mid, 0.4f);
    w->advance(4.0f);
    EXPECT_NEAR(mid - w->wetness(), 0.1f, 0.01f);
    // 40 s at 0.025 a second takes off a whole 1.0, enough to dry the road from any wetness.
    w->advance(40.0f);
    EXPECT_FLOAT_EQ(w->wetness(), 0.0f);
}

TEST_F(WeatherWorldTest, RoadShaderTakesTheWetness) {
    w->set_state(Weather::RAIN, true);
    EXPECT_FLOAT_EQ(world->road_view->wetness(), 1.0f);
    w->set_state(Weather::CLEAR, true);
    EXPECT_FLOAT_EQ(world->road_view->wetness(), 0.0f);
}

TEST_F(WeatherWorldTest, StrikeFlashesAndQueuesThunder) {
    const float sun_before = world->sun->energy;
    const int count = w->strike_count;
    w->strike(900.0f);
    w->update(0.016f);
    // The flash decays exponentially: 0.97 * exp(-0.016 / 0.055) is about 0.73 after this one
    // step. The sun gains 1.1 times that, about 0.80, on top of its energy before the strike.
    EXPECT_NEAR(w->flash_amount(), 0.97f * std::exp(-0.016f / 0.055f), 0.02f);
    EXPECT_NEAR(world->sun->energy - sun_before, 1.1f * w->flash_amount(), 0.01f);
    EXPECT_TRUE(w->bolt_shown());
    ASSERT_EQ(w->thunder_waits().size(), 1u);
    // Sound needs 900 / 343 = 2.62 s to arrive, and the update has already taken 0.016 s off the
    // wait.
    EXPECT_NEAR(w->thunder_waits()[0], 900.0f / 343.0f - 0.016f, 1e-3f);
    EXPECT_TRUE(w->last_thunder_near());
    // The loudness falls with distance: -1 - 13 * 900 / 3200 is about -4.7 dB.
    EXPECT_NEAR(w->last_thunder_db(), -1.0f - 13.0f * 900.0f / 3200.0f, 0.01f);
    // The flash is over after these 1.2 s, but about 1.4 s of the thunder's wait remain. The next
    // 2 s run past it and empty the queue.
    w->advance(1.2f);
    EXPECT_FLOAT_EQ(w->flash_amount(), 0.0f);
    EXPECT_FALSE(w->bolt_shown());
    EXPECT_EQ(w->strike_count, count + 1);
    w->advance(2.0f);
    EXPECT_TRUE(w->thunder_waits().empty()) << "the thunder has sounded";
    w->strike(5000.0f);
    // 5000 m would give 5000 / 343 = 14.6 s, so the wait is capped at 9 s. No update runs in
    // between, so the whole 9 s are still there.
    EXPECT_NEAR(w->thunder_waits()[0], 9.0f, 1e-5f);
    EXPECT_FALSE(w->last_thunder_near());
}

TEST_F(WeatherWorldTest, FullStormStrikesByItself) {
    w->set_state(Weather::STORM, true);
    const int before = w->strike_count;
    w->advance(40.0f);
    EXPECT_GE(w->strike_count - before, 2);
}

TEST_F(WeatherWorldTest, FrozenStandsStillAndShortAdvanceDoesNothing) {
    w->set_state(Weather::FOG);
    const float fog = world->env->fog_density;
    frames(30);
    EXPECT_FLOAT_EQ(world->env->fog_density, fog);
    // A step of 0.04 s is too short for advance to act on, so the blend stays at its start.
    w->advance(0.04f);
    EXPECT_FLOAT_EQ(world->env->fog_density, fog);
}

TEST_F(WeatherWorldTest, RainPoolsStayBoundedAndEmptyAfterTheRain) {
    w->set_state(Weather::STORM, true);
    w->advance(5.0f);
    RainFx& fx = *w->rain_fx;
    EXPECT_GT(fx.active_splashes, 20);
    EXPECT_LE(fx.active_splashes, RainFx::SPLASH_POOL);
    EXPECT_LE(fx.active_ripples, RainFx::RIPPLE_POOL);
    EXPECT_LE(fx.active_bubbles, RainFx::BUBBLE_POOL);
    EXPECT_NEAR(fx.puddle_alpha(), 0.82f, 1e-5f);
    EXPECT_EQ(w->light_curtain()->live(), 900);
    EXPECT_TRUE(w->downpour()->emitting());
    // A camera next to a puddle feeds its ripples and bubbles.
    ASSERT_FALSE(fx.puddles.empty());
    const glm::vec3 p = fx.puddles[0].pos;
    // Ripples and bubbles appear at puddles near the camera, so it is placed about 6 m from one
    // before the weather runs on.
    world->cam->set_global_position(p + glm::vec3(6.0f, 1.5f, 0.0f));
    w->advance(2.5f);
    EXPECT_GE(fx.active_ripples, 1);
    EXPECT_GE(fx.active_bubbles, 1);
    w->set_state(Weather::CLEAR, true);
    // The counts are read only after another 1.5 s, which gives effects already running the time
    // to end.
    w->advance(1.5f);
    EXPECT_EQ(fx.active_splashes, 0);
    EXPECT_EQ(fx.active_ripples, 0);
    EXPECT_EQ(fx.active_bubbles, 0);
    EXPECT_FLOAT_EQ(fx.puddle_alpha(), 0.0f);
}

TEST_F(WeatherWorldTest, SettingFixesTheStateOrLetsItChange) {
    // Setting 0 stands for automatic change, so the fixed states begin at 1: 1 is clear and 4 is
    // rain.
    world->set_setting("world/weather", 4);
    EXPECT_EQ(w->state, Weather::RAIN);
    EXPECT_FALSE(w->auto_enabled);
    world->set_setting("world/weather", 1);
    EXPECT_EQ(w->state, Weather::CLEAR);
    world->set_setting("world/weather", 0);
    EXPECT_TRUE(w->auto_enabled);
    // Going back to automatic leaves the present state in place until the weather itself moves on.
    EXPECT_EQ(w->state, Weather::CLEAR);
}

TEST_F(WeatherWorldTest, WeatherKeyCyclesWhileDriving) {
    w->set_state(Weather::CLEAR, true);
    world->state = World::State::DRIVING;
    tree.route_input(InputEvent::key(Key::B, true, false));
    tree.route_input(InputEvent::key(Key::B, false));
    EXPECT_EQ(w->state, Weather::CLOUDY);
    ASSERT_TRUE(world->toast_label);
    EXPECT_EQ(world->toast_label->text, "Weather — Cloudy");
    world->state = World::State::TITLE;
    tree.route_input(InputEvent::key(Key::B, true, false));
    tree.route_input(InputEvent::key(Key::B, false));
    EXPECT_EQ(w->state, Weather::CLOUDY) << "the key works only while driving";
}

TEST_F(WeatherWorldTest, TrafficLampsComeOnInFogByDay) {
    ASSERT_NE(world->traffic, nullptr);
    world->set_time_of_day(12.0f);
    world->weather->set_state(Weather::CLEAR, true);
    world->traffic->advance(0.3f);
    ASSERT_FALSE(world->traffic->vehicles.empty());
    EXPECT_FALSE(world->traffic->vehicles[0].lights);
    world->weather->set_state(Weather::FOG, true);
    // The traffic is stepped after each change of weather, before its lamps are read. The hour
    // stays at noon, so only the fog can have turned them on.
    world->traffic->advance(0.3f);
    for (const auto& v : world->traffic->vehicles)
        EXPECT_TRUE(v.lights);
}
