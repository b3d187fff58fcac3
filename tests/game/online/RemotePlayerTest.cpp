// Another room member's puppet, on the baked 4x4 and roadster models, with a
// clock of the test's own: placing, blending, carrying on, steering, walking
// and falling.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestUtil.h"
#include "engine/render/Model.h"
#include "game/online/NameTag.h"
#include "game/online/RemotePlayer.h"
#include "game/people/Clips.h"
#include "game/people/DriverRig.h"
#include "game/people/DriverRig.h"
#include "game/vehicles/NamePlate.h"
#include "support/BakedFolders.h"

using namespace hv;

namespace {

class RemotePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        suv = Model::load("assets/models/suv.glb");
        roadster = Model::load("assets/models/roadster.glb");
        if (!suv || !roadster) GTEST_SKIP() << "no baked vehicle models";
        character = Model::load("assets/characters/" + std::string("arjun") + ".glb");
    }
    RemotePlayer* make(const json& info, bool with_person = false) {
        auto r = std::make_unique<RemotePlayer>();
        const bool bike = Json::str(info, "vehicle") == "bike";
        if (!r->setup(info, bike ? roadster.get() : suv.get(), with_person ? character.get() : nullptr, nullptr))
            return nullptr;
        r->clock_msec = [this]() { return now; };
        return static_cast<RemotePlayer*>(root.add_child(std::move(r)));
    }
    static RemotePlayer::Sample at(int64_t ms, glm::vec3 p, float yaw = 0.0f, float speed = 0.0f) {
        RemotePlayer::Sample s;
        s.rx_msec = ms;
        s.pos = p;
        s.yaw = yaw;
        s.speed = speed;
        return s;
    }
    // The rider sits in the vehicle at the origin a moment, then the next sample
    // has them on foot four metres off.
    RemotePlayer::Sample got_off(RemotePlayer* r) {
        r->push_state(at(now, {0, 0, 0}));
        run(r, now + 100);
        auto foot = at(now, {0, 0, 0});
        foot.mode = "foot";
        foot.has_at = true;
        foot.at = {4, 0, 1};
        return foot;
    }
    void run(RemotePlayer* r, int64_t until, int64_t step = 16) {
        while (now < until) {
            now += step;
            r->step(static_cast<float>(step) / 1000.0f);
        }
    }

    hvtest::LogCapture quiet;
    hvtest::BakedFolders baked;
    std::shared_ptr<Model> suv, roadster, character;
    Node3D root;
    int64_t now = 10000;
};

TEST_F(RemotePlayerTest, NamesShowInCapitalsAndAnEmptyNameLeavesThePlateItsWord) {
    RemotePlayer* r = make({{"id", 4}, {"name", "Kiran Rawat"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->name_label->text(), "KIRAN RAWAT");
    EXPECT_EQ(r->plate->text(), "KIRAN RAWAT");
    RemotePlayer* e = make({{"id", 5}, {"name", ""}, {"vehicle", "bike"}});
    ASSERT_TRUE(e);
    EXPECT_EQ(e->name_label->text(), "");
    EXPECT_EQ(e->plate->text(), "PLAYER");
    RemotePlayer none;
    EXPECT_FALSE(none.setup({{"id", 1}}, nullptr, nullptr, nullptr));
}

TEST_F(RemotePlayerTest, TheFirstSamplePlacesAtOnceAndARepeatChangesNothing) {
    RemotePlayer* r = make({{"id", 2}});
    const auto s = at(now, {10, 5, -3}, 1.0f, 0.0f);
    r->push_state(s);
    EXPECT_TRUE(r->placed());
    EXPECT_EQ(r->shown_position(), glm::vec3(10, 5, -3));
    r->push_state(s);
    r->push_state(at(now - 50, {99, 0, 0}));
    EXPECT_EQ(r->sample_count(), 1u);
}

TEST_F(RemotePlayerTest, SamplesTenthOfASecondApartAreShownBlendedInThePast) {
    RemotePlayer* r = make({{"id", 2}});
    // Moving along -z at 10 m/s (yaw 0): a sample every 100 ms.
    for (int i = 0; i < 4; ++i)
        r->push_state(at(now - 300 + 100 * i, {0, 0, -1.0f * i}, 0.0f, 10.0f));
    now += 10; // the newest came 10 ms ago
    r->step(0.016f);
    // 120 ms in the past sits between the samples at -200 and -100 ms of now.
    const float z = r->shown_position().z;
    // 120 ms back is 110 ms before the newest: nine tenths from -1 m to -2 m.
    EXPECT_NEAR(z, -1.9f, 0.01f);
}

TEST_F(RemotePlayerTest, WhenSamplesStopItCarriesOnAQuarterSecondThenStands) {
    RemotePlayer* r = make({{"id", 2}});
    r->push_state(at(now, {0, 0, 0}, 0.0f, 10.0f));
    run(r, now + 1000);
    // Along -z for 0.25 s at 10 m/s, then no further.
    EXPECT_NEAR(r->shown_position().z, -2.5f, 0.01f);
    const glm::vec3 held = r->shown_position();
    run(r, now + 500);
    EXPECT_EQ(r->shown_position(), held);
}

TEST_F(RemotePlayerTest, SteeringStaysWithinItsLimitAndStraightensWhenSlow) {
    RemotePlayer* r = make({{"id", 2}, {"vehicle", "bike"}});
    // A very hard turn at speed, a state every 100 ms as they arrive.
    float yaw = 0.0f;
    for (int k = 0; k < 80; ++k) {
        if (k % 10 == 0) {
            r->push_state(at(now, {0, 0, -0.1f * k}, yaw, 10.0f));
            yaw += 0.8f;
        }
        now += 10;
        r->step(0.016f);
        EXPECT_LE(std::fabs(r->steer_angle()), 0.6f + 1e-5f);
    }
    EXPECT_GT(std::fabs(r->steer_angle()), 0.3f);
    // Slow: back to straight, though the heading still swings.
    for (int k = 0; k < 300; ++k) {
        if (k % 10 == 0) {
            r->push_state(at(now, {0, 0, -8.0f}, yaw, 0.4f));
            yaw += 0.5f;
        }
        now += 10;
        r->step(0.016f);
    }
    EXPECT_LT(std::fabs(r->steer_angle()), 0.01f);
}

TEST_F(RemotePlayerTest, NonFiniteSamplesNeverReachTheTransform) {
    RemotePlayer* r = make({{"id", 2}});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    r->push_state(at(now, {nan, 0, 0}));
    r->push_state(at(now + 1, {0, 0, 0}, std::numeric_limits<float>::infinity()));
    r->push_state(at(now + 2, {2e6f, 0, 0}));
    EXPECT_FALSE(r->placed());
    r->push_state(at(now + 3, {1, 2, 3}));
    run(r, now + 200);
    const glm::vec3 p(r->global_transform()[3]);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST_F(RemotePlayerTest, ARiderWhoGetsOffWalksAwayAndGetsBackOn) {
    if (!character) GTEST_SKIP() << "no baked character";
    RemotePlayer* r = make({{"id", 2}, {"name", "Asha"}}, true);
    ASSERT_TRUE(r->rig);
    auto foot = got_off(r);
    foot.mv = 1.2f;
    r->push_state(foot);
    run(r, now + 1000);
    ASSERT_TRUE(r->walker());
    EXPECT_TRUE(r->walker()->visible());
    EXPECT_GT(glm::length(r->shown_position() - glm::vec3(0, 0, 0)), 3.0f);
    const glm::vec3 tag(r->name_label->global_position());
    EXPECT_NEAR(tag.x, 4.0f, 0.3f);
    EXPECT_TRUE(r->rig->visible());

    // Far away: the walker jumps there.
    foot.rx_msec = now;
    foot.at = {60, 0, 1};
    r->push_state(foot);
    now += 16;
    r->step(0.016f);
    EXPECT_NEAR(r->walker_position().x, 60.0f, 0.01f);
    EXPECT_NEAR(r->walker()->global_position().x, 60.0f, 0.01f);

    r->push_state(at(now, {0, 0, 0}));
    run(r, now + 100);
    EXPECT_FALSE(r->walker()->visible());
    EXPECT_NEAR(r->name_label->position().y, 2.35f, 1e-4f);
}

TEST_F(RemotePlayerTest, AKnockedDownRiderFallsFastAndRisesSlowly) {
    RemotePlayer* r = make({{"id", -101}, {"vehicle", "bike"}});
    r->push_state(at(now, {0, 0, 0}));
    r->fall_to = 1.3f;
    run(r, now + 200);
    EXPECT_GT(r->fall_roll, 0.6f);
    run(r, now + 600);
    r->fall_to = 0.0f;
    const float top = r->fall_roll;
    run(r, now + 200);
    EXPECT_GT(r->fall_roll, top - 0.4f);
    EXPECT_LT(r->fall_roll, top);
}

} // namespace

// On foot the person steps at the speed sent (the feet swing back and forth) and
// stands still at none; in a boat only the label travels, over the boat.
TEST_F(RemotePlayerTest, AWalkerStepsAtItsSpeedAndABoatCarriesTheLabel) {
    if (!character || !Clips::has("walk")) GTEST_SKIP() << "no baked character or clips";
    RemotePlayer* r = make({{"id", 3}, {"name", "Ravi"}}, true);
    ASSERT_TRUE(r->rig);
    auto foot = got_off(r);
    // How far the left foot swings along the body over a second and a half.
    auto swing = [&](float mv) {
        foot.rx_msec = now;
        foot.mv = mv;
        r->push_state(foot);
        float lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < 90; ++i) {
            run(r, now + 16);
            const float z = r->rig->bone_rig_transform("Foot.L")[3].z;
            lo = std::min(lo, z);
            hi = std::max(hi, z);
        }
        return hi - lo;
    };
    EXPECT_GT(swing(1.4f), 0.25f) << "walking, not sliding";
    EXPECT_GT(swing(4.5f), 0.35f) << "running";
    EXPECT_LT(swing(0.0f), 0.05f) << "standing";

    auto boat = foot;
    boat.rx_msec = now;
    boat.mode = "boat";
    boat.at = {30, 1, -20};
    boat.mv = 1.6f;
    r->push_state(boat);
    run(r, now + 200);
    EXPECT_FALSE(r->rig->visible()) << "no one drawn walking on the water";
    const glm::vec3 tag(r->name_label->global_position());
    EXPECT_NEAR(tag.x, 30.0f, 0.05f);
    EXPECT_NEAR(tag.z, -20.0f, 0.05f);
    EXPECT_LT(glm::length(r->shown_position() - glm::vec3(30, 1, -20)), 0.05f);
}
