// The day cycle and the lake in the running world, built from the baked data:
// the clock and what follows it, the time keys, the title hour, the lamps, the
// water depth at and around the shore, and the ripples the world keeps.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "BootFixture.h"
#include "engine/core/InputEvent.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshInstance.h"
#include "engine/ui/Label.h"
#include "engine/ui/RichTextLine.h"
#include "game/nature/DayCycle.h"
#include "game/core/InputMap.h"
#include "game/world/World.h"

using namespace hv;

namespace {

// Boots a World from the baked data and checks how the clock drives the light, lamps and
// headlights, and how the lake answers depth and ripple questions. Each fixture test calls build()
// first, since world is null until then; afterwards it steers the world through its public fields,
// key events and whole frames at 60 a second. Setting the hour applies the look at once, while the
// running clock needs frames. The last test uses a World of its own with no baked data.
class SkyLakeTest : public hvtest::BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        InputMap::install(tree.input());
    }
    void build() {
        world = tree.root()->add<Node>("Scene")->add<World>();
        ASSERT_TRUE(world->is_booted());
        ASSERT_TRUE(world->sun && world->env && world->sky_mat && world->car && world->bike);
    }
    // Press and release go in back to back with no frame between, so the world must act on the
    // event itself and not on a key state polled once a frame.
    void key(int32_t code) {
        tree.route_input(InputEvent::key(code, true, false));
        tree.route_input(InputEvent::key(code, false));
    }
    // A missing or hidden label gives an empty string, so text left over from an earlier toast is
    // not taken for one on screen.
    std::string toast_text() const {
        return world->toast_label && world->toast_label->visible() ? world->toast_label->text : "";
    }
    World* world = nullptr;
};

} // namespace

TEST_F(SkyLakeTest, BootLightsTheTitleHour) {
    build();
    EXPECT_NEAR(world->time_of_day, World::TITLE_HOUR, 1e-5f);
    EXPECT_EQ(world->clock_label->text, "15:36");
    // The expected values come from the same day curve the world uses, so these checks prove that
    // the world applies the curve's values, not that the curve itself is right.
    const DayCycle::Look look = DayCycle::look(world->time_of_day);
    EXPECT_NEAR(world->sun->energy, look.sun_energy, 1e-5f);
    EXPECT_LT(glm::length(world->sun->direction() - look.shine), 1e-4f) << "the sun shines along the hour's direction";
    EXPECT_TRUE(world->env->fog_enabled);
    EXPECT_TRUE(world->env->tonemap_aces);
    EXPECT_FLOAT_EQ(world->day_bright, look.sky_energy);
    EXPECT_EQ(world->sky_mat->get_vec("sky_top"), look.top);
    ASSERT_TRUE(world->water_mat);
    EXPECT_FLOAT_EQ(world->water_mat->get_float("daylight"), look.sky_energy);
    EXPECT_EQ(world->env->background, Environment::Background::COLOR) << "the sky dome draws the sky";
}

TEST_F(SkyLakeTest, TimeJumpMovesTheClockAndTheLightFollows) {
    build();
    world->begin_drive();
    world->set_time_of_day(10.5f);
    EXPECT_EQ(world->clock_label->text, "10:30");
    const glm::vec3 morning = world->sun->direction();
    key(Key::T);
    EXPECT_FLOAT_EQ(world->time_of_day, 13.5f);
    EXPECT_EQ(toast_text(), "Time — 13:30");
    EXPECT_EQ(world->clock_label->text, "13:30");
    const DayCycle::Look look = DayCycle::look(13.5f);
    EXPECT_LT(glm::length(world->sun->direction() - look.shine), 1e-4f);
    // Both directions are unit length, so a gap of 0.3 means that the sun turned by at least about
    // 17 degrees over the three hours.
    EXPECT_GT(glm::length(world->sun->direction() - morning), 0.3f);
    // Three more jumps into the night: the sky darkens and the stars come out.
    key(Key::T);
    key(Key::T);
    key(Key::T);
    // Each press adds three hours: 13.5 + 3 * 3 = 22.5, still short of midnight, so no wrap is
    // involved here.
    EXPECT_FLOAT_EQ(world->time_of_day, 22.5f);
    EXPECT_FLOAT_EQ(world->sky_mat->get_float("star_amount"), 1.0f);
    EXPECT_FLOAT_EQ(world->day_bright, 0.25f);
    EXPECT_FLOAT_EQ(world->sky_mat->get_float("energy"), 0.25f);
    EXPECT_NEAR(world->sun->energy, 0.95f, 1e-5f);
}

TEST_F(SkyLakeTest, ClockRunsWhileRidingAndStandsWhenPausedOrOnTheTitle) {
    build();
    // On the title the hour stands.
    const float title = world->time_of_day;
    frames(60);
    EXPECT_FLOAT_EQ(world->time_of_day, title);
    world->begin_drive();
    world->set_time_of_day(12.0f);
    world->day_length_sec = 300.0f;
    frames(60); // one second
    // 24 h spread over 300 s is 0.08 h a second, so one second takes 12.00 to 12.08.
    EXPECT_NEAR(world->time_of_day, 12.08f, 1e-3f);
    world->day_length_sec = 2400.0f;
    frames(60);
    // At 2400 s a day the rate is 24 / 2400 = 0.01 h a second. The new length changes only the
    // pace from here on; the hour already reached stays.
    EXPECT_NEAR(world->time_of_day, 12.09f, 1e-3f);

    // The action is given this key here so that the press below reaches it.
    tree.input().action_add_key("time_pause", Key::PAUSE);
    key(Key::PAUSE);
    EXPECT_TRUE(world->time_paused);
    EXPECT_EQ(toast_text(), "Time paused");
    const float held = world->time_of_day;
    frames(120);
    EXPECT_FLOAT_EQ(world->time_of_day, held);
    key(Key::PAUSE);
    EXPECT_EQ(toast_text(), "Time flowing");
    frames(60);
    EXPECT_GT(world->time_of_day, held);

    // This flag stops the clock by itself, with time_paused already cleared by the second press.
    world->time_stands_still = true;
    const float still = world->time_of_day;
    frames(60);
    EXPECT_FLOAT_EQ(world->time_of_day, still);
}

TEST_F(SkyLakeTest, DayLengthSettingSetsTheClockRate) {
    build();
    EXPECT_FLOAT_EQ(world->day_length_sec, 600.0f);
    const float seconds[] = {300, 600, 1200, 2400};
    // Choices 0 to 3 each pick a day length and must leave the clock running; choice 4 picks no
    // length but stops the clock.
    for (int d = 0; d < 4; ++d) {
        world->set_setting("world/day_length", d, false);
        EXPECT_FLOAT_EQ(world->day_length_sec, seconds[d]);
        EXPECT_FALSE(world->time_stands_still);
    }
    world->set_setting("world/day_length", 4, false);
    EXPECT_TRUE(world->time_stands_still);
}

TEST_F(SkyLakeTest, SetTimeWrapsIntoTheDay) {
    build();
    // The hour is kept in the half-open range 0 to 24: 25 becomes 1, -1 becomes 23, and 24 itself
    // becomes 0. NaN must not get into the clock, as every value derived from the hour would turn
    // into NaN with it.
    world->set_time_of_day(25.0f);
    EXPECT_FLOAT_EQ(world->time_of_day, 1.0f);
    world->set_time_of_day(-1.0f);
    EXPECT_FLOAT_EQ(world->time_of_day, 23.0f);
    world->set_time_of_day(24.0f);
    EXPECT_FLOAT_EQ(world->time_of_day, 0.0f);
    world->set_time_of_day(NAN);
    EXPECT_FLOAT_EQ(world->time_of_day, 0.0f);
}

TEST_F(SkyLakeTest, HeadlightsSwitchOnceAtDuskAndThePlayersChoiceStands) {
    build();
    world->begin_drive();
    world->set_time_of_day(17.85f);
    EXPECT_FALSE(world->car->headlights_on);
    // One second at 0.08 h a second goes from 17.85 to 17.93, just across the switching hour. The
    // next second reaches about 18.01 with no further crossing, so the car's lamps must stay as
    // the player left them.
    world->day_length_sec = 300.0f;
    frames(60); // past 17.9 h
    EXPECT_TRUE(world->headlights_on);
    EXPECT_TRUE(world->car->headlights_on);
    EXPECT_TRUE(world->bike->headlights_on);
    world->car->set_headlights(false);
    frames(60);
    EXPECT_FALSE(world->car->headlights_on) << "switched off by the player, it stays off";
    world->set_time_of_day(8.0f);
    EXPECT_FALSE(world->headlights_on);
    EXPECT_FALSE(world->bike->headlights_on);
}

TEST_F(SkyLakeTest, StreetLampsAndWeatherHearEveryHour) {
    build();
    // Both start at -1, outside the range 0 to 1 checked below, so a callback that is not called
    // fails the test. The lambdas write to these locals, so the hour may change only while they
    // are in scope.
    float night = -1.0f, stars = -1.0f;
    world->lamps_set_night = [&](float n) { night = n; };
    world->weather_on_time_applied = [&](float, float, const glm::vec4&, const glm::vec4&, float s) { stars = s; };
    world->set_time_of_day(18.0f);
    EXPECT_NEAR(night, 0.5f, 1e-5f);
    world->set_time_of_day(0.0f);
    EXPECT_NEAR(night, 1.0f, 1e-5f);
    EXPECT_NEAR(stars, 1.0f, 1e-5f);
    world->set_time_of_day(12.0f);
    EXPECT_NEAR(night, 0.0f, 1e-5f);
}

TEST_F(SkyLakeTest, WaterDepthInsideOutsideAndAtTheShore) {
    build();
    ASSERT_GT(world->water_rect.z, 0.0f);
    ASSERT_TRUE(world->water_surface);
    const glm::vec2 c = world->lake_center;
    const float deep = world->water_depth_at(c.x, c.y);
    EXPECT_GT(deep, 1.0f) << "the middle of the lake";
    // Depth is the water level less the ground height, plus a swell; the tolerance allows the
    // swell about 9 cm either way.
    EXPECT_NEAR(deep, world->lake_water_y - world->terrain.ground_at(c.x, c.y), 0.091f) << "with the swell";
    // Along a ray out of the middle: deep, then the shore, then dry land.
    const glm::vec2 d(1.0f, 0.0f);
    float shore = -1.0f;
    // Steps of 0.25 m place the shore to within a quarter metre, well inside the 6 m and 3 m
    // margins used below. If no dry ground turns up, shore stays -1 and the assertion stops the
    // test.
    for (float s = 0.0f; s < 900.0f; s += 0.25f) {
        const glm::vec2 p = c + d * s;
        if (world->terrain.ground_at(p.x, p.y) > world->lake_water_y) {
            shore = s;
            break;
        }
    }
    ASSERT_GT(shore, 0.0f);
    const glm::vec2 wet = c + d * (shore - 6.0f), dry = c + d * (shore + 3.0f);
    EXPECT_GT(world->water_depth_at(wet.x, wet.y), 0.0f);
    EXPECT_LT(world->water_depth_at(wet.x, wet.y), deep);
    EXPECT_EQ(world->water_depth_at(dry.x, dry.y), 0.0f);
    // Never negative anywhere near the edge, whatever the swell does.
    for (float s = shore - 3.0f; s < shore + 3.0f; s += 0.1f)
        for (double t : {0.0, 1.3, 2.9}) {
            // Writing the world's time directly moves the swell to another phase without running
            // frames.
            world->_time = t;
            EXPECT_GE(world->water_depth_at(c.x + s, c.y), 0.0f);
        }
    // Outside the lake zone, and beyond 900 m.
    const glm::vec4 zone = world->lake_zone();
    EXPECT_EQ(world->water_depth_at(zone.x - 1.0f, c.y), 0.0f);
    EXPECT_EQ(world->water_depth_at(c.x + 901.0f, c.y), 0.0f);
}

TEST_F(SkyLakeTest, RipplesAddedAgedAndRecycled) {
    build();
    ASSERT_TRUE(world->water_mat);
    // Thirteen rings go into twelve places, so the one at x = 0 drops out and the one at x = 1
    // becomes the oldest.
    for (int i = 0; i < 13; ++i)
        world->add_ripple({float(i), 0, 0}, 0.8f);
    EXPECT_EQ(world->_ripples.size(), 12u);
    world->begin_drive();
    frames(1);
    std::vector<float> block = world->water_mat->get_float_array("ripples");
    // The shader array holds 12 rings of 4 floats each; index 0 is the first ring's x and index 2
    // its age in seconds.
    ASSERT_EQ(block.size(), 48u);
    EXPECT_FLOAT_EQ(block[0], 1.0f) << "the oldest kept is the second added";
    EXPECT_NEAR(block[2], 1.0f / 60.0f, 1e-5f) << "aged by the frame";
    // Seven seconds outlast every ring. The array keeps its 48 floats and empty places are zeroed,
    // so the water does not go on drawing old rings.
    frames(7 * 60);
    EXPECT_TRUE(world->_ripples.empty());
    block = world->water_mat->get_float_array("ripples");
    EXPECT_EQ(block, std::vector<float>(48, 0.0f));
}

TEST_F(SkyLakeTest, AVehicleInTheWaterLeavesRingsAheadOfIt) {
    build();
    world->begin_drive();
    Vehicle* v = world->active_vehicle;
    // The loop reads the vehicle's wading and speed; no ground contact needed here.
    v->active = false;
    v->in_water = 0.4f;
    v->speed = 2.0f;
    frames(1);
    ASSERT_EQ(world->_ripples.size(), 1u) << "the first ring at once";
    const glm::vec3 at = glm::vec3(v->view_transform()[3]) + v->forward_vec() * 1.2f;
    EXPECT_NEAR(world->_ripples[0].x, at.x, 1e-3f);
    EXPECT_NEAR(world->_ripples[0].z, at.z, 1e-3f);
    frames(60);
    // The 60 frames after the first ring add those due at 0.3, 0.6 and 0.9 s, which makes four.
    EXPECT_EQ(world->_ripples.size(), 4u) << "then one every 0.3 s";
    v->speed = 0.5f;
    frames(60);
    // No ring is added at 0.5 m/s, and after about two seconds none has expired yet, so the count
    // stands.
    EXPECT_EQ(world->_ripples.size(), 4u) << "too slow to ripple";
}

TEST(SkyLakeBare, NoLakeFactsMeansNoDepthAndNoFill) {
    hvtest::LogCapture log;
    // This World is never added to a tree or booted, so the test supplies the lake facts one at a
    // time and sees which one each answer depends on.
    World w;
    // Flat ground at 0 under a lake level of 1943: everywhere would be deep.
    w.water_rect = {4800, 4800, 400, 400};
    EXPECT_EQ(w.water_depth_at(5000, 5000), 0.0f) << "no lake centre: no water";
    EXPECT_EQ(w._lake_surface(), nullptr) << "no fill from the map's corner";
    EXPECT_TRUE(log.contains("world: no lake in world_info.json"));
    w.lake_center = {5000, 5000};
    EXPECT_NEAR(w.water_depth_at(5000, 5000), 1943.0f, 0.1f);
    // The point is 400 m from the centre, but the rectangle ends at x = 5200.
    EXPECT_EQ(w.water_depth_at(5400, 5000), 0.0f) << "within 900 m but outside the zone";
    w.water_rect = {3000, 3000, 4000, 4000};
    // The zone now runs to x = 7000, so only the distance decides: 899 m is in, 901 m is out.
    EXPECT_GT(w.water_depth_at(5899, 5000), 1900.0f);
    EXPECT_EQ(w.water_depth_at(5901, 5000), 0.0f) << "beyond 900 m though the zone holds it";
    w.water_rect = glm::vec4(0.0f);
    EXPECT_EQ(w.water_depth_at(5000, 5000), 0.0f) << "no lake model: no water";
    // Without the water material the world keeps no rings and its daylight is full.
    w.add_ripple({1, 2, 3});
    EXPECT_TRUE(w._ripples.empty());
    EXPECT_FLOAT_EQ(w._daylight_guess(), 1.0f);
}
