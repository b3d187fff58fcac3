// The riders' own bodies on the nearest group bikes: seated on the bike they
// belong to, dressed for the ride, and gone once their bike is not drawn close by.
#include <cmath>
#include <map>
#include <set>

#include "../world/BootFixture.h"
#include "engine/render/Camera.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Mesh.h"
#include "engine/render/Model.h"
#include "engine/render/NullRenderer.h"
#include "game/economy/ShopCatalog.h"
#include "game/people/DriverRig.h"
#include "game/people/Wear.h"
#include "game/people/RiderFigures.h"
#include "game/places/RoadsideLife.h"
#include "game/vehicles/TrafficLook.h"
#include "game/vehicles/VehicleCatalog.h"
#include "game/core/GameSettings.h"
#include "game/world/World.h"

using namespace hv;

namespace {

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
        ASSERT_TRUE(r.placed);
        eye->set_position(r.pos + glm::vec3(off, 2.0f, 0.0f));
    }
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
    return glm::translate(glm::mat4(1.0f), r.pos) * glm::rotate(glm::mat4(1.0f), r.yaw, {0.0f, 1.0f, 0.0f}) *
           glm::rotate(glm::mat4(1.0f), r.roll, {0.0f, 0.0f, 1.0f});
}

// Where the world seats a rider's body: on that bike model's own seat.
glm::mat4 seat_xf(const World& w, const RiderGroups::Rider& r) {
    return bike_xf(r) * glm::translate(glm::mat4(1.0f), w.roadside_seat[size_t(r.model)]);
}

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
        look_at_group(0, 8.0f);
        frames(1);
        int shown = 0;
        for (size_t i = 0; i < f.figures.size(); ++i) {
            const DriverRig* rig = f.figures[i].rig;
            if (!rig->visible()) continue;
            ++shown;
            EXPECT_LT(i, n0) << "only the group beside the camera";
            EXPECT_LT(xf_gap(rig->transform(), seat_xf(*world, *all[i])), 1e-4f) << "rider " << i << " frame " << frame;
            EXPECT_LT(glm::length(all[i]->pos - eye->global_position()), RiderFigures::NEAR_M);
        }
        EXPECT_EQ(shown, f.shown());
    }
    // Far off, the bikes' own figures stand in and no body is left behind.
    eye->set_position(world->roadside->riders.groups[0].riders[0].pos + glm::vec3(0.0f, 300.0f, 0.0f));
    frames(1);
    EXPECT_EQ(f.shown(), 0);
    for (const RiderFigures::Figure& fig : f.figures)
        EXPECT_FALSE(fig.rig->visible());
}

// Past the bodies' reach every rider still wears its own helmet in the shop's
// colour, drawn on the bike's figure where the body's head was; and the bikes
// fitted with an underglow light the ground under them, brightest at night.
TEST_F(RiderFiguresWorld, FarRidersWearTheirHelmetsOnTheirHeadsAndUnderglowsLieUnderTheBikes) {
    RiderFigures& f = *world->rider_figures;
    const auto all = riders();
    look_at_group(0, 8.0f);
    frames(1);
    // The heads of the bodies shown close to, in their bikes' frames.
    std::map<size_t, glm::vec3> heads;
    for (size_t i = 0; i < f.figures.size(); ++i)
        if (f.figures[i].rig->visible())
            heads[i] = glm::vec3(glm::inverse(bike_xf(*all[i])) * f.figures[i].rig->global_transform() *
                                 glm::vec4(f.figures[i].rig->head_pos(), 1.0f));
    ASSERT_FALSE(heads.empty());

    // 70 m off the bodies give way to the bikes' figures, each with its helmet.
    eye->set_position(all[0]->pos + glm::vec3(70.0f, 20.0f, 0.0f));
    frames(1);
    ASSERT_EQ(f.shown(), 0);
    const TrafficLook& look = *world->roadside_bikes;
    ASSERT_TRUE(look.has_kind(World::ROADSIDE_HELMET_KIND));
    const InstancedBatch* helmets = look.body_batch(World::ROADSIDE_HELMET_KIND);
    const Aabb shell = look.kind(World::ROADSIDE_HELMET_KIND).body->aabb();
    EXPECT_GT(shell.max.y - shell.min.y, 0.2f) << "a head-sized shell";
    EXPECT_LT(shell.max.y - shell.min.y, 0.45f);
    size_t j = 0, i = 0;
    std::set<std::tuple<float, float, float>> colours;
    const auto& groups = world->roadside->riders.groups;
    for (size_t gi = 0; gi < groups.size(); ++gi) {
        const auto& g = groups[gi];
        for (size_t k = 0; k < g.riders.size(); ++k, ++i) {
            // Riders are numbered four to a group.
            const int n = 4 * int(gi) + int(k);
            const RiderGroups::Rider& r = g.riders[k];
            if (!g.shown || !r.placed) continue;
            SCOPED_TRACE("rider " + std::to_string(n));
            ASSERT_LT(j, helmets->instance_count());
            const InstancedBatch::Instance& h = helmets->instance(j++);
            const glm::vec3 at = glm::vec3(glm::inverse(bike_xf(r)) * h.transform[3]);
            const int m = std::clamp(r.model, 0, 2);
            const auto shape = VehicleCatalog::scene(RiderGroups::BIKES[m])->instantiate();
            const glm::vec3 seat = VehicleCatalog::marker(shape.get(), "Seat", glm::vec3(0.0f));
            // Over the bike's middle, a seated head's height above its seat.
            EXPECT_LT(std::fabs(at.x), 0.08f);
            EXPECT_GT(at.y, seat.y + 0.5f);
            EXPECT_LT(at.y, seat.y + 1.0f);
            const auto head = heads.find(i);
            if (head != heads.end()) {
                // The body's head, seen close to, lies inside the helmet seen farther off.
                const glm::vec3 d = head->second - at;
                for (int a = 0; a < 3; ++a) {
                    EXPECT_GT(d[a], shell.min[a] - 0.05f) << "axis " << a;
                    EXPECT_LT(d[a], shell.max[a] + 0.05f) << "axis " << a;
                }
            }
            const glm::vec3 want = Wear::colour_of(ShopCatalog::find(RiderFigures::HELMETS[n % 3]));
            EXPECT_LT(glm::length(glm::vec3(h.color) - want), 1e-4f);
            colours.insert({h.color.r, h.color.g, h.color.b});
        }
    }
    EXPECT_EQ(j, helmets->instance_count());
    EXPECT_EQ(colours.size(), 3u) << "red, black and white";

    // A parked bike with an underglow, by day and by night.
    const RoadsideLife::Bike* lit = nullptr;
    const RoadsideLife::Bike* plain = nullptr;
    for (const RoadsideLife::Bike& b : world->roadside->parked)
        (*RiderGroups::GLOWS[b.glow] ? lit : plain) = &b;
    ASSERT_NE(lit, nullptr);
    ASSERT_NE(world->roadside_glows, nullptr);
    const glm::vec3 col = ShopCatalog::find(RiderGroups::GLOWS[lit->glow]).col;
    auto glow_at = [&](const glm::vec3& p) -> const InstancedBatch::Instance* {
        for (size_t i = 0; i < world->roadside_glows->instance_count(); ++i) {
            const glm::vec3 c(world->roadside_glows->instance(i).transform[3]);
            if (glm::length(glm::vec2(c.x - p.x, c.z - p.z)) < 0.05f) return &world->roadside_glows->instance(i);
        }
        return nullptr;
    };
    std::vector<float> strength;
    for (float hour : {12.0f, 22.0f}) {
        world->set_time_of_day(hour);
        eye->set_position(lit->pos + glm::vec3(6.0f, 3.0f, 0.0f));
        frames(1);
        const InstancedBatch::Instance* g = glow_at(lit->pos);
        ASSERT_NE(g, nullptr) << hour;
        // Flat on the ground under the bike, reaching past it on every side.
        const Aabb box = world->roadside_glows->mesh()->aabb().transformed(g->transform);
        const float ground = world->terrain.height_at(lit->pos.x, lit->pos.z);
        EXPECT_GT(box.min.y, ground - 0.01f);
        EXPECT_LT(box.max.y, ground + 0.1f);
        const glm::vec2 size = VehicleCatalog::spec(RiderGroups::BIKES[lit->model]).glow;
        EXPECT_NEAR(glm::length(glm::vec3(g->transform[0])), size.x, 1e-3f);
        EXPECT_NEAR(glm::length(glm::vec3(g->transform[2])), size.y, 1e-3f);
        EXPECT_GT(glm::dot(glm::normalize(glm::vec3(g->transform[2])),
                           glm::vec3(std::sin(lit->yaw), 0.0f, std::cos(lit->yaw))),
                  0.999f)
            << "lengthwise under the bike";
        // The glow's own colour.
        EXPECT_GT(glm::dot(glm::normalize(glm::vec3(g->color)), glm::normalize(col)), 0.999f);
        strength.push_back(glm::length(glm::vec3(g->color)));
        if (plain) EXPECT_EQ(glow_at(plain->pos), nullptr) << "a bike without one has none";
    }
    EXPECT_GT(strength[1], strength[0] * 2.0f) << "dim by day, full at night";
    // Out of its reach the glow is not drawn.
    eye->set_position(lit->pos + glm::vec3(0.0f, World::ROADSIDE_GLOW_M + 20.0f, 0.0f));
    frames(1);
    EXPECT_EQ(glow_at(lit->pos), nullptr);
}

TEST_F(RiderFiguresWorld, AKnockedOverRiderGoesOverWithHisBikeAndAHiddenGroupTakesItsBodies) {
    RiderFigures& f = *world->rider_figures;
    RiderGroups& g = world->roadside->riders;
    look_at_group(0, 6.0f);
    frames(1);
    ASSERT_TRUE(f.figures[0].rig->visible());
    RiderGroups::Group& grp = g.groups[0];
    const RiderGroups::Rider& r0 = grp.riders[0];
    const glm::vec3 fwd(-std::sin(r0.yaw), 0.0f, -std::cos(r0.yaw));
    ASSERT_TRUE(g.knock(r0.pos - fwd * 1.5f, fwd, 9.0f, 2.1f));
    for (int i = 0; i < 60; ++i) {
        look_at_group(0, 6.0f);
        frames(1);
    }
    ASSERT_GT(r0.roll, 0.6f);
    ASSERT_TRUE(f.figures[0].rig->visible());
    EXPECT_LT(xf_gap(f.figures[0].rig->transform(), seat_xf(*world, r0)), 1e-4f);
    // The group out of sight: its riders are not drawn, so neither are their bodies.
    grp.shown = false;
    f.show(g, eye->global_position(), bike_xf);
    for (size_t k = 0; k < grp.riders.size(); ++k)
        EXPECT_FALSE(f.figures[k].rig->visible());
    // Groups gone altogether leave no body standing.
    RiderGroups none;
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
        world->settings->set_value(key, std::string(key) == "graphics/preset" ? int(GameSettings::CUSTOM) : 50);
        world->on_setting_changed(key);
    }
    EXPECT_FLOAT_EQ(f.near_m, 0.5f * RiderFigures::NEAR_M);
    look_at_group(0, 30.0f);
    frames(1);
    EXPECT_EQ(f.shown(), 0);
}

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
    ASSERT_EQ(f.figures.size(), 2u);
    EXPECT_EQ(f.figures[0].rig, nullptr);
    const std::vector<char> on = f.show(g, glm::vec3(0.0f), bike_xf);
    ASSERT_EQ(on.size(), 2u);
    EXPECT_FALSE(on[0] || on[1]);
    EXPECT_EQ(f.shown(), 0);
}
