// The lake's swell as the world reads it, the foam behind a moving hull and
// the view from under the surface, in the world built from the baked data.
#include <cmath>

#include <gtest/gtest.h>

#include "BootFixture.h"
#include "engine/audio/AudioBus.h"
#include "engine/audio/AudioServer.h"
#include "game/nature/Underwater.h"
#include "game/nature/Wake.h"
#include "game/nature/Waves.h"
#include "game/nature/Weather.h"
#include "game/vehicles/ChaseCam.h"
#include "game/world/World.h"

using namespace hv;

namespace {

// Finds a deep spot in the lake once per test and checks the water there from three sides: the
// depth the world reports, the view with the camera moved under and over the surface, and the foam
// laid behind moving hulls. The underwater tests step the world's own effect by hand, while the
// foam tests build a separate Wake fed by lake(). Neither runs the scene tree after SetUp, so the
// world's clock moves only where a test sets it.
class LakeViewTest : public hvtest::BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        world = tree.root()->add<Node>("Scene")->add<World>();
        ASSERT_TRUE(world->is_booted());
        ASSERT_TRUE(world->underwater && world->weather && world->cam && world->env);
        // The diving test compares the fog before and after the dive, which weather changing in
        // between would upset.
        world->weather->frozen = true;
        // The deepest point found near the lake centre.
        const glm::vec2 c = world->lake_center;
        // Starting from zero means dry points never win, and the strict comparison keeps the first
        // of equal depths. The grid is 21 by 21 points, 20 units apart; if none holds water, deep
        // stays at the origin and the assertion below stops the test.
        float best = 0.0f;
        for (float dx = -200.0f; dx <= 200.0f; dx += 20.0f)
            for (float dz = -200.0f; dz <= 200.0f; dz += 20.0f) {
                const float d = world->water_depth_at(c.x + dx, c.y + dz);
                if (d > best) best = d, deep = {c.x + dx, c.y + dz};
            }
        ASSERT_GT(best, 3.0f) << "the lake has deep water";
    }
    // The foam's view of this world's lake; the tests set its eye themselves.
    Wake::Lake lake() const {
        // The callbacks capture a copy of the world pointer and read the clock and daylight when
        // called, not when the Lake is made. The world must therefore outlive any Wake still using
        // them.
        Wake::Lake l;
        l.water_y = world->lake_water_y;
        l.centre = world->lake_center;
        l.clock = [w = world]() { return float(w->_time); };
        l.daylight = [w = world]() { return w->daylight_now; };
        l.ripple = [w = world](const glm::vec3& at, float strength) { w->add_ripple(at, strength); };
        return l;
    }
    // The level with the swell added at the world's current time, so the result is only good until
    // _time changes.
    float surface(glm::vec2 p) const { return world->lake_water_y + Waves::height(p.x, p.y, float(world->_time)); }
    void steps(int n) {
        for (int i = 0; i < n; ++i)
            world->underwater->update(1.0f / 60.0f);
    }
    World* world = nullptr;
    glm::vec2 deep{0.0f};
};

} // namespace

TEST_F(LakeViewTest, TheWorldsDepthFollowsTheSwell) {
    // What a boat or a swimmer asks: the water over the bed moves with the swell.
    const float bed = world->terrain.ground_at(deep.x, deep.y);
    // With the bed 8 below the still level and a swell of 0.1 at that moment, the depth must read
    // 8.1; a depth taken from the still level would miss by the 0.1.
    for (double t : {0.0, 1.3, 2.9}) {
        world->_time = t;
        EXPECT_NEAR(world->water_depth_at(deep.x, deep.y), surface(deep) - bed, 1e-4f);
    }
}

TEST_F(LakeViewTest, DivingVeilsTheViewClosesTheFogAndMuffles) {
    world->weather->set_state(Weather::CLOUDY, true);
    // Both fog values are read before the camera goes under, as the dive overwrites them in the
    // same env.
    const float air_fog = world->env->fog_density;
    const glm::vec3 before_colour = world->env->fog_color;
    // Placed against the moving surface and not the still level, so the depth expected below is 1
    // whatever the swell is. Twenty steps, a third of a second, must be enough to pass 0.95.
    world->cam->set_global_position({deep.x, surface(deep) - 1.0f, deep.y});
    steps(20);
    Underwater& u = *world->underwater;
    EXPECT_GT(u.amount, 0.95f);
    EXPECT_NEAR(u.depth, 1.0f, 0.02f);
    EXPECT_FLOAT_EQ(world->env->fog_density, 0.085f);
    EXPECT_TRUE(u.overlay_shown());
    AudioBus* master = AudioServer::main().bus(AudioServer::MASTER);
    ASSERT_TRUE(master);
    EXPECT_TRUE(master->lowpass());
    EXPECT_FLOAT_EQ(master->lowpass_cutoff(), Underwater::LOWPASS_HZ);

    world->cam->set_global_position({deep.x, surface(deep) + 1.5f, deep.y});
    steps(20);
    EXPECT_LT(u.amount, 0.05f);
    EXPECT_NEAR(world->env->fog_density, air_fog, 1e-4f);
    EXPECT_EQ(world->env->fog_color, before_colour) << "the air's fog comes back as it was";
    EXPECT_FALSE(master->lowpass());
    EXPECT_FALSE(u.overlay_shown());
}

TEST_F(LakeViewTest, BelowTheLevelOnDryGroundIsNotUnderWater) {
    // Far from the lake, below its level: no lake water there.
    const glm::vec3 p(world->lake_center.x + 5000.0f, world->lake_water_y - 5.0f, world->lake_center.y + 5000.0f);
    // Asks the water query itself first, then the effect after some steps, so a failure shows
    // which of the two took the low height for a dive.
    EXPECT_FLOAT_EQ(world->underwater->water_over(p), 0.0f);
    world->cam->set_global_position(p);
    steps(10);
    EXPECT_FLOAT_EQ(world->underwater->amount, 0.0f);
}

TEST_F(LakeViewTest, AMovingHullLaysFoamAndASlowOneNone) {
    Wake wake;
    wake.setup(lake());
    Node3D boat("Boat"), slow("Slow");
    const glm::vec3 start(deep.x, world->lake_water_y, deep.y);
    boat.set_position(start);
    slow.set_position(start + glm::vec3(0, 0, 20));
    wake.add_hull(&boat);
    wake.add_hull(&slow);
    wake.add_hull(nullptr);
    // Wake is given the address, not a copy, so start has to stay alive and in place while the
    // wake updates.
    wake.eye_override = &start;
    for (int i = 1; i <= 7 * 60; ++i) {
        // The hulls are bare nodes that are only repositioned, so their speed has to show in the
        // movement between updates. The boat makes 2 units a second, 14 in all; the slow one makes
        // 0.2, 1.4 in all.
        boat.set_position(start + glm::vec3(2.0f * i / 60.0f, 0.0f, 0.0f));
        slow.set_position(start + glm::vec3(0.2f * i / 60.0f, 0.0f, 20.0f));
        wake.update(1.0f / 60.0f);
    }
    EXPECT_GT(wake.born, 12);
    EXPECT_GT(wake.live, 8);
    EXPECT_EQ(wake.born % 3, 0) << "three patches each time";
    // The boat keeps to start.z and the slow hull to 20 beyond it, so a limit of 5 tells whose
    // patches these are.
    for (const Wake::Patch& p : wake.patches())
        EXPECT_LT(p.pos.z, start.z + 5.0f) << "the slow hull made none";
    // A teleport makes no foam.
    const int before = wake.born;
    // The boat stood at 14, so this is a jump of 886 in one step, over 53000 units a second if
    // read as speed.
    boat.set_position(start + glm::vec3(900.0f, 0.0f, 0.0f));
    wake.update(1.0f / 60.0f);
    EXPECT_EQ(wake.born, before);
}

TEST_F(LakeViewTest, FoamPoolKeepsTheNewest) {
    Wake wake;
    wake.setup(lake());
    Node3D boat("Boat");
    const glm::vec3 start(deep.x, world->lake_water_y, deep.y);
    boat.set_position(start);
    wake.add_hull(&boat);
    wake.eye_override = &start;
    // 29 m/s: a new trio of patches every frame.
    for (int i = 1; i <= 200; ++i) {
        boat.set_position(start + glm::vec3(0.0f, 0.0f, 29.0f * i / 60.0f));
        wake.update(1.0f / 60.0f);
    }
    // born counts every patch ever laid and must pass the limit, which shows the pool really
    // overflowed; live must stay within it.
    EXPECT_GT(wake.born, Wake::MAX);
    EXPECT_LE(wake.live, Wake::MAX);
    // The boat only moves towards larger z, so a larger z means a newer patch, and the list must
    // run from oldest at the front to newest at the back.
    EXPECT_GT(wake.patches().back().pos.z, wake.patches().front().pos.z) << "the oldest went first";
}
