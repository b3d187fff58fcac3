// The riders' own bodies on the nearest group bikes: seated on the bike they
// belong to, dressed for the ride, and gone once their bike is not drawn close by.
#include <cmath>
#include <set>

#include "../world/BootFixture.h"
#include "engine/render/Camera.h"
#include "engine/render/NullRenderer.h"
#include "game/people/DriverRig.h"
#include "game/people/Wear.h"
#include "game/places/RiderFigures.h"
#include "game/places/RoadsideLife.h"
#include "game/world/GameSettings.h"
#include "game/world/World.h"

using namespace hv;

namespace {

// Boots the baked world with a camera of its own and compares the bodies RiderFigures shows with
// the riders in RoadsideLife's groups. Tests aim the camera with look_at_group, run a frame so the
// world moves the bikes and poses the bodies, then read each rig's visibility and transform. The
// index is the link between the two sides: figures[i] belongs to the i-th rider counted group by
// group. Without baked data SetUp skips, and the test body does not run.
class RiderFiguresWorld : public hvtest::BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        world = tree.root()->add<Node>("Scene")->add<World>();
        ASSERT_TRUE(world->is_booted());
        ASSERT_NE(world->roadside, nullptr);
        ASSERT_NE(world->rider_figures, nullptr);
        world->roadside->riders.place_all = true;
        // The figures count from the camera drawing the view.
        renderer.main_view().size = {1280, 720};
        eye = world->add<Camera>("Eye");
        renderer.main_view().camera = eye;
        // The current renderer is a global pointer to a member of this fixture, so TearDown has to
        // clear it before the fixture is destroyed.
        Renderer::set_current(&renderer);
        frames(2);
    }
    void TearDown() override {
        Renderer::set_current(nullptr);
        BootTest::TearDown();
    }
    // Puts the viewing camera beside group g's lead rider, `off` metres off.
    void look_at_group(size_t g, float off) {
        const RiderGroups::Rider& r = world->roadside->riders.groups[g].riders[0];
        // A failed ASSERT returns from this helper only; the calling test carries on with the
        // camera where it was.
        ASSERT_TRUE(r.placed);
        eye->set_position(r.pos + glm::vec3(off, 2.0f, 0.0f));
    }
    // Flattens the groups in order, which gives the same indices as RiderFigures::figures. The
    // pointers lead to the live riders, so one call serves many frames as long as the group and
    // rider vectors are not resized.
    std::vector<const RiderGroups::Rider*> riders() const {
        std::vector<const RiderGroups::Rider*> out;
        for (const auto& g : world->roadside->riders.groups)
            for (const auto& r : g.riders)
                out.push_back(&r);
        return out;
    }
    NullRenderer renderer;
    Camera* eye = nullptr;
    World* world = nullptr;
};

// The bike transform the world draws a rider's bike with.
glm::mat4 bike_xf(const RiderGroups::Rider& r) {
    // Read right to left: the bike leans about its own nose-to-tail z axis, then turns to its
    // heading, then moves to its place. Rolling after the yaw would tip it about the world's z
    // axis instead.
    return glm::translate(glm::mat4(1.0f), r.pos) * glm::rotate(glm::mat4(1.0f), r.yaw, {0.0f, 1.0f, 0.0f}) *
           glm::rotate(glm::mat4(1.0f), r.roll, {0.0f, 0.0f, 1.0f});
}

// Where the world seats a rider's body: on that bike model's own seat.
glm::mat4 seat_xf(const World& w, const RiderGroups::Rider& r) {
    // The seat offset is applied in the bike's own space, so the seat swings over with the bike
    // when it rolls.
    return bike_xf(r) * glm::translate(glm::mat4(1.0f), w.roadside_seat[size_t(r.model)]);
}

// Largest difference between any two matching entries, so a single small limit covers both the
// rotation and the position in metres.
float xf_gap(const glm::mat4& a, const glm::mat4& b) {
    float m = 0.0f;
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k)
            m = std::max(m, std::fabs(a[c][k] - b[c][k]));
    return m;
}

} // namespace

TEST_F(RiderFiguresWorld, EveryRiderHasABodyInHelmetAndJacket) {
    const RiderFigures& f = *world->rider_figures;
    ASSERT_EQ(static_cast<int>(f.figures.size()), world->roadside->riders.rider_count());
    std::set<std::string> characters;
    for (const RiderFigures::Figure& fig : f.figures) {
        ASSERT_NE(fig.rig, nullptr) << fig.character;
        characters.insert(fig.character);
        const Wear* w = nullptr;
        for (const auto& c : fig.rig->children())
            if (auto* x = dynamic_cast<const Wear*>(c.get())) w = x;
        ASSERT_NE(w, nullptr);
        // rfind with start 0 can match only at the very beginning, so 0 means the name starts with
        // hat_helmet; any other name gives npos.
        EXPECT_EQ(w->wearing("head").rfind("hat_helmet", 0), 0u) << fig.character;
        EXPECT_FALSE(w->wearing("jacket").empty());
    }
    EXPECT_GE(characters.size(), 3u);
}

TEST_F(RiderFiguresWorld, BodiesRideOnTheirOwnBikesCloseToAndNoneFarOff) {
    RiderFigures& f = *world->rider_figures;
    look_at_group(0, 8.0f);
    frames(1);
    const auto all = riders();
    const size_t n0 = world->roadside->riders.groups[0].riders.size();
    EXPECT_GT(f.shown(), 0);
    EXPECT_LE(f.shown(), RiderFigures::MOST);
    // Ride on a while: each body shown keeps to its own bike, frame after frame.
    for (int frame = 0; frame < 90; ++frame) {
        // The group rides on every frame, so the camera is set beside its lead again each time;
        // left standing, it would fall behind.
        look_at_group(0, 8.0f);
        frames(1);
        int shown = 0;
        for (size_t i = 0; i < f.figures.size(); ++i) {
            const DriverRig* rig = f.figures[i].rig;
            if (!rig->visible()) continue;
            ++shown;
            // Group 0's riders fill the first n0 places, so a visible body at n0 or above would
            // belong to another group.
            EXPECT_LT(i, n0) << "only the group beside the camera";
            EXPECT_LT(xf_gap(rig->transform(), seat_xf(*world, *all[i])), 1e-4f) << "rider " << i << " frame " << frame;
            EXPECT_LT(glm::length(all[i]->pos - eye->global_position()), RiderFigures::NEAR_M);
        }
        // The count the class reports must agree with the rigs that are really visible.
        EXPECT_EQ(shown, f.shown());
    }
    // Far off, the bikes' own figures stand in and no body is left behind.
    eye->set_position(world->roadside->riders.groups[0].riders[0].pos + glm::vec3(0.0f, 300.0f, 0.0f));
    frames(1);
    EXPECT_EQ(f.shown(), 0);
    for (const RiderFigures::Figure& fig : f.figures)
        EXPECT_FALSE(fig.rig->visible());
}

TEST_F(RiderFiguresWorld, AKnockedOverRiderGoesOverWithHisBikeAndAHiddenGroupTakesItsBodies) {
    RiderFigures& f = *world->rider_figures;
    RiderGroups& g = world->roadside->riders;
    look_at_group(0, 6.0f);
    frames(1);
    ASSERT_TRUE(f.figures[0].rig->visible());
    RiderGroups::Group& grp = g.groups[0];
    const RiderGroups::Rider& r0 = grp.riders[0];
    // At yaw 0 a bike faces -z, so this is the lead rider's heading on the ground.
    const glm::vec3 fwd(-std::sin(r0.yaw), 0.0f, -std::cos(r0.yaw));
    // The blow starts 1.5 m behind the lead rider and moves the way he rides, at 9 m/s.
    ASSERT_TRUE(g.knock(r0.pos - fwd * 1.5f, fwd, 9.0f, 2.1f));
    for (int i = 0; i < 60; ++i) {
        look_at_group(0, 6.0f);
        frames(1);
    }
    // Roll is in radians: 0.6 is about 34 degrees, well past a riding lean. r0 refers to the live
    // rider, so it shows the fall after the 60 frames.
    ASSERT_GT(r0.roll, 0.6f);
    ASSERT_TRUE(f.figures[0].rig->visible());
    EXPECT_LT(xf_gap(f.figures[0].rig->transform(), seat_xf(*world, r0)), 1e-4f);
    // The group out of sight: its riders are not drawn, so neither are their bodies.
    grp.shown = false;
    // Called directly, with no world frame in between, so the cleared flag is the only thing that
    // changed.
    f.show(g, eye->global_position(), bike_xf);
    for (size_t k = 0; k < grp.riders.size(); ++k)
        EXPECT_FALSE(f.figures[k].rig->visible());
    // Groups gone altogether leave no body standing.
    RiderGroups none;
    // The result holds one entry per rider passed in, so no groups give an empty list, while the
    // bodies built earlier still exist and must all be hidden.
    const std::vector<char> on = f.show(none, eye->global_position(), bike_xf);
    EXPECT_TRUE(on.empty());
    EXPECT_EQ(f.shown(), 0);
    for (const RiderFigures::Figure& fig : f.figures)
        EXPECT_FALSE(fig.rig->visible());
}

TEST_F(RiderFiguresWorld, AShorterDetailDistanceShowsTheBodiesOnlyCloser) {
    RiderFigures& f = *world->rider_figures;
    ASSERT_NE(world->settings, nullptr);
    look_at_group(0, 30.0f);
    frames(1);
    EXPECT_GT(f.shown(), 0) << "30 m off at the full detail distance";
    for (const char* key : {"graphics/preset", "graphics/view_distance"}) {
        // The first pass sets the preset to CUSTOM, the second the view distance to 50, which
        // comes out below as half of NEAR_M.
        world->settings->set_value(key, std::string(key) == "graphics/preset" ? int(GameSettings::CUSTOM) : 50);
        world->on_setting_changed(key);
    }
    EXPECT_FLOAT_EQ(f.near_m, 0.5f * RiderFigures::NEAR_M);
    // Same offset as before: 30 m sideways and 2 m up is about 30.07 m from the lead rider, within
    // the full distance but beyond the halved one.
    look_at_group(0, 30.0f);
    frames(1);
    EXPECT_EQ(f.shown(), 0);
}

// Needs no world: the group is made by hand, shown and with both riders placed, so neither flag is
// what keeps the bodies away.
TEST(RiderFigures, WithoutACharacterModelTheBikesKeepTheirOwnFigures) {
    RiderGroups g;
    g.groups.resize(1);
    g.groups[0].shown = true;
    g.groups[0].riders.resize(2);
    for (auto& r : g.groups[0].riders)
        r.placed = true;
    RiderFigures f;
    RiderFigures::Source src;
    src.characters = {"nobody"};
    src.model_of = [](const std::string&) { return std::shared_ptr<Model>(); };
    f.build(g, src);
    // A rider whose model is null still gets a figure, with a null rig, which keeps the indices in
    // step with the riders.
    ASSERT_EQ(f.figures.size(), 2u);
    EXPECT_EQ(f.figures[0].rig, nullptr);
    const std::vector<char> on = f.show(g, glm::vec3(0.0f), bike_xf);
    ASSERT_EQ(on.size(), 2u);
    // False for a rider means no body stands in for him, so his bike goes on drawing its own
    // figure.
    EXPECT_FALSE(on[0] || on[1]);
    EXPECT_EQ(f.shown(), 0);
}
