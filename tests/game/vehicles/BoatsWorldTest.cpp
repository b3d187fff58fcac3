// The lake's boats in the booted world on the baked lake: the stations, the
// empty hire boats and the AI boats with their people; hiring with enough and
// with too few coins; boarding, rowing with the keys held and stepping ashore at
// a station and out on the lake; ten minutes of AI boats that never leave the
// water; and foam and rings that stay within their bounds.
#include <cmath>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Json.h"

#include "engine/core/Input.h"
#include "engine/core/InputEvent.h"
#include "engine/core/Vfs.h"
#include "engine/ui/Label.h"
#include "engine/ui/RichTextLine.h"
#include "engine/ui/UiLayer.h"
#include "game/economy/Economy.h"
#include "game/economy/Wallet.h"
#include "game/nature/RipplePool.h"
#include "game/nature/Wake.h"
#include "game/people/Driver.h"
#include "game/people/OnFoot.h"
#include "game/terrain/TerrainData.h"
#include "game/jobs/BoatCrew.h"
#include "game/vehicles/Boats.h"
#include "game/vehicles/ChaseCam.h"
#include "game/vehicles/PedalBoat.h"
#include "game/world/BootFixture.h"
#include "game/core/InputMap.h"
#include "game/world/World.h"

using namespace hv;
using hvtest::BootTest;

namespace {

float flat(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

class BoatsWorld : public BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world() || !Vfs::main().exists(Boats::BOAT_SCENE)) GTEST_SKIP() << "nothing baked";
        InputMap::install(tree.input());
        world = tree.root()->add<Node>("Host")->add<World>();
        ASSERT_TRUE(world->is_booted());
        boats = world->boats_sys;
        ASSERT_NE(boats, nullptr);
        ASSERT_TRUE(boats->is_built());
        ASSERT_FALSE(boats->hire.empty());
    }
    void key(int32_t code) {
        tree.route_input(InputEvent::key(code, true, false));
        tree.route_input(InputEvent::key(code, false));
    }
    std::string toast_text() const {
        return world->toast_label && world->toast_label->visible() ? world->toast_label->text : "";
    }
    // Out of the car and standing at a point on the shore.
    void on_foot_at(const glm::vec3& spot) {
        world->begin_drive();
        world->hud->set_visible(true);
        frames(2);
        world->exit_vehicle();
        ASSERT_EQ(world->state, World::State::ONFOOT);
        world->onfoot->begin(spot, 0.0f);
        frames(2);
    }
    void set_balance(int64_t n) {
        ASSERT_TRUE(world->economy && world->economy->wallet);
        Wallet* w = world->economy->wallet;
        const int64_t b = w->balance();
        if (b > n) ASSERT_TRUE(w->spend(b - n, "test"));
        if (b < n) w->earn(n - b, "test");
        ASSERT_EQ(w->balance(), n);
    }
    int64_t balance() const { return world->economy->wallet->balance(); }
    // Holds the actions for a number of seconds of frames.
    void hold(std::initializer_list<const char*> actions, float seconds) {
        for (const char* a : actions)
            tree.input().action_press(a);
        frames(int(std::lround(seconds * 60.0f)));
        for (const char* a : actions)
            tree.input().action_release(a);
    }
    glm::vec3 boat_at() const { return boats->player_boat->position(); }

    World* world = nullptr;
    Boats* boats = nullptr;
};

} // namespace

TEST_F(BoatsWorld, StationsHireBoatsAndAiBoatsWithTheirPeople) {
    // The lake's facts come from the world, not from the boats' own numbers.
    EXPECT_EQ(boats->water_y, world->lake_water_y);
    EXPECT_EQ(boats->lake_center, world->lake_center);
    EXPECT_GT(world->lake_radius, 100.0f);
    EXPECT_EQ(boats->lake_radius, world->lake_radius);

    ASSERT_GE(boats->stations.size(), 3u);
    ASSERT_LE(boats->stations.size(), 4u);
    EXPECT_EQ(boats->stations[0].name, "Tallital");
    const std::set<std::string> names = {"Tallital", "Chai Point", "North shore", "Mallital", "South shore"};
    std::set<std::string> kinds;
    for (const Boats::Station& s : boats->stations) {
        EXPECT_TRUE(names.count(s.name)) << s.name;
        EXPECT_GT(s.shore.y, world->lake_water_y - 0.6f) << s.name << " stands on the shore";
    }
    const size_t empty = boats->hire.size() - 1;
    EXPECT_GE(empty, 4u);
    EXPECT_LE(empty, 6u);
    for (size_t i = 0; i < boats->hire.size(); ++i) {
        const Boats::Hire& h = boats->hire[i];
        kinds.insert(h.kind);
        const float depth = world->lake_water_y - world->terrain.ground_at(h.home.x, h.home.z);
        EXPECT_GE(depth, 0.6f) << "hire boat " << i << " floats";
        for (const Boats::Seat& s : boats->seats)
            EXPECT_NE(s.node, h.node) << "nobody sits in hire boat " << i;
    }
    EXPECT_GE(kinds.size(), 3u);
    // Standing at a station's sign offers one of its boats.
    for (const Boats::Station& s : boats->stations)
        EXPECT_GE(boats->hire_near(s.shore), 0) << s.name;

    ASSERT_EQ(boats->ai_boats.size(), 11u);
    ASSERT_EQ(boats->pedal_boats.size(), 6u);
    std::set<std::string> pedal_kinds;
    for (Node3D* b : boats->pedal_boats)
        pedal_kinds.insert(static_cast<PedalBoat*>(b)->kind);
    EXPECT_EQ(pedal_kinds.size(), 3u);
    int rowers = 0, sitters = 0, pedallers = 0;
    for (const Boats::Seat& s : boats->seats) {
        rowers += s.kind == "row";
        sitters += s.kind == "boat_sit";
        pedallers += s.kind == "pedal";
    }
    EXPECT_EQ(rowers, 5);
    EXPECT_EQ(sitters, 5);
    EXPECT_EQ(pedallers, 12);
    ASSERT_NE(world->boat_crew, nullptr);
    EXPECT_GT(world->boat_crew->members().size(), 0u) << "people aboard";
    // Each figure hangs under its own boat.
    for (const BoatCrew::Member& m : world->boat_crew->members())
        EXPECT_EQ(m.figure->parent(), m.boat);
}

TEST_F(BoatsWorld, HireTakesTheFeeOnceOrRefusesWithTooFewCoins) {
    const int i = boats->hire_near(boats->stations[1].shore);
    ASSERT_GT(i, 0);
    on_foot_at(boats->stations[1].shore);
    ASSERT_NE(world->economy, nullptr);

    // Too few coins: nothing changes but the message.
    set_balance(10);
    key(Key::F);
    EXPECT_EQ(world->state, World::State::ONFOOT);
    EXPECT_FALSE(boats->is_paid(i));
    EXPECT_EQ(balance(), 10);
    const std::string refused = toast_text();
    EXPECT_NE(refused.find("50"), std::string::npos) << refused;
    EXPECT_NE(refused.find("10"), std::string::npos) << refused;

    // Enough coins: exactly the fee, aboard, and the boat is the player's for the visit.
    set_balance(120);
    key(Key::F);
    EXPECT_EQ(world->state, World::State::BOAT);
    EXPECT_TRUE(boats->is_paid(i));
    EXPECT_EQ(balance(), 70);
    EXPECT_EQ(boats->active_hire, i);
    EXPECT_EQ(boats->is_pedal(), boats->hire[size_t(i)].kind != "row");
    EXPECT_EQ(world->driver->parent(), boats->hire[size_t(i)].node);
    EXPECT_EQ(world->cam->node_target, boats->hire[size_t(i)].node);
    // The hire toast stays its full time; the instructions follow it.
    EXPECT_NE(toast_text().find("Boat hired"), std::string::npos) << toast_text();
    frames(int(World::TOAST_SECONDS * 60.0f) + 3);
    EXPECT_NE(toast_text().find(boats->is_pedal() ? "Pedalling" : "Rowing"), std::string::npos) << toast_text();

    // Ashore and back within reach: aboard again without paying twice.
    key(Key::F);
    ASSERT_EQ(world->state, World::State::ONFOOT);
    world->onfoot->begin(boats->hire[size_t(i)].shore, 0.0f);
    frames(1);
    ASSERT_EQ(world->_hire_in_reach(), i);
    key(Key::F);
    EXPECT_EQ(world->state, World::State::BOAT);
    EXPECT_EQ(balance(), 70);
}

TEST_F(BoatsWorld, AFailedBoardingCostsNothing) {
    const int i = boats->hire_near(boats->stations[1].shore);
    ASSERT_GT(i, 0);
    on_foot_at(boats->stations[1].shore);
    set_balance(200);
    // Without the player's figure nobody can board: no fee, no "Boat hired".
    Driver* figure = world->driver;
    world->driver = nullptr;
    world->hire_boat(i);
    world->driver = figure;
    EXPECT_EQ(world->state, World::State::ONFOOT);
    EXPECT_EQ(balance(), 200);
    EXPECT_FALSE(boats->is_paid(i));
    EXPECT_EQ(toast_text().find("Boat hired"), std::string::npos) << toast_text();
}

TEST_F(BoatsWorld, RowsWithTheKeysAndStepsAshoreAtTheDockAndOutOnTheLake) {
    on_foot_at(boats->dock_shore_pos);
    ASSERT_EQ(world->_hire_in_reach(), boats->hire_near(boats->dock_shore_pos));
    // The player's own boat at the dock is hire boat 0 and free to board.
    boats->mark_paid(0);
    world->hire_boat(0);
    ASSERT_EQ(world->state, World::State::BOAT);
    EXPECT_FALSE(boats->is_pedal());
    ASSERT_TRUE(world->driver->override_pose);
    // The rower's hips are taken from the figure's own origin on the thwart.
    EXPECT_NEAR(world->driver->override_pose->hips->y, 0.5f - Boats::ROW_SEAT.y, 1e-4f);
    EXPECT_EQ(world->driver->position(), Boats::ROW_SEAT);

    // Straight out from the dock for 3 s: past 2.5 m and still afloat.
    const glm::vec3 start = boat_at();
    hold({"accelerate"}, 3.0f);
    EXPECT_GT(flat(boat_at(), start), 2.5f);
    EXPECT_NEAR(boats->player_speed, Boats::PLAYER_FORWARD_SPEED, 0.05f);
    EXPECT_TRUE(boats->can_float(boat_at().x, boat_at().z));
    EXPECT_NE(world->speed_label->text, "0 km/h") << "the readout follows the boat";
    // Online the others see the boat, its heading and its speed; the parked car stays "pos".
    {
        const json s = world->_mp_state();
        EXPECT_EQ(Json::str(s, "mode"), "boat");
        const json& a = Json::array(s, "at");
        ASSERT_EQ(a.size(), 4u);
        EXPECT_LT(glm::distance(glm::vec3(a[0].get<float>(), a[1].get<float>(), a[2].get<float>()), boat_at()), 0.01f);
        EXPECT_NEAR(a[3].get<float>(), boats->player_yaw, 1e-4f);
        EXPECT_NEAR(Json::num(s, "mv"), boats->player_speed, 1e-4);
        const json& pos = Json::array(s, "pos");
        ASSERT_EQ(pos.size(), 3u);
        EXPECT_GT(glm::distance(glm::vec3(pos[0].get<float>(), pos[1].get<float>(), pos[2].get<float>()), boat_at()),
                  5.0f);
        EXPECT_LT(glm::distance(world->player_position(), boat_at()), 0.01f);
    }
    // Braking back, then turning left with the oars pulling: well away from the start.
    hold({"brake"}, 3.0f);
    hold({"steer_left", "accelerate"}, 5.0f);
    EXPECT_GT(flat(boat_at(), start), 2.0f);
    EXPECT_TRUE(boats->can_float(boat_at().x, boat_at().z));
    for (int k = 0; k < 20; ++k) {
        hold({"accelerate"}, 1.0f);
        ASSERT_TRUE(boats->can_float(boat_at().x, boat_at().z)) << "the boat stays on the water";
    }

    // Ashore from out on the lake: on dry ground above the lake, facing away from the boat.
    const glm::vec3 out = boat_at();
    key(Key::F);
    ASSERT_EQ(world->state, World::State::ONFOOT);
    EXPECT_TRUE(world->onfoot->active);
    EXPECT_GT(world->terrain.ground_at(world->onfoot->pos.x, world->onfoot->pos.z), world->lake_water_y);
    EXPECT_LT(flat(world->onfoot->pos, out), 62.0f);
    EXPECT_EQ(world->driver->parent(), world->onfoot);
    EXPECT_EQ(toast_text(), "Back on the shore");

    // Back at the dock's step-off point: the boat was left out there, the swan waits.
    world->onfoot->begin(boats->dock_shore_pos, 0.0f);
    frames(1);
    const int near = world->_hire_in_reach();
    ASSERT_GT(near, 0);
    boats->mark_paid(near);
    world->hire_boat(near);
    ASSERT_EQ(world->state, World::State::BOAT);
    EXPECT_TRUE(boats->is_pedal());
    // Ashore straight away at the station: on the ground by the dock.
    world->disembark_boat();
    EXPECT_EQ(world->state, World::State::ONFOOT);
    EXPECT_GT(world->terrain.ground_at(world->onfoot->pos.x, world->onfoot->pos.z), world->lake_water_y);
    EXPECT_LT(flat(world->onfoot->pos, boats->dock_shore_pos), 30.0f);
}

TEST_F(BoatsWorld, AiBoatsStayOnTheWaterForTenMinutes) {
    const size_t n = boats->ai_boats.size();
    ASSERT_GT(n, 0u);
    std::vector<glm::vec3> last(n), first(n);
    std::vector<float> travelled(n, 0.0f);
    for (size_t i = 0; i < n; ++i)
        first[i] = last[i] = boats->ai_boats[i]->position();
    const float dt = 1.0f / 60.0f;
    double t = 0.0;
    float farthest_step = 0.0f;
    for (int f = 0; f < 600 * 60; ++f) {
        t += dt;
        boats->update(dt, t, {});
        if (f % 5) continue;
        for (size_t i = 0; i < n; ++i) {
            const glm::vec3 p = boats->ai_boats[i]->position();
            // Afloat, and the way since the last look never over dry ground.
            ASSERT_LT(world->terrain.ground_at(p.x, p.z), world->lake_water_y - Boats::AI_MIN_DEPTH)
                << "AI boat " << i << " at " << t << " s";
            for (float k = 0.25f; k < 1.0f; k += 0.25f) {
                const glm::vec3 q = glm::mix(last[i], p, k);
                ASSERT_LT(world->terrain.ground_at(q.x, q.z), world->lake_water_y) << "AI boat " << i << " crossed";
            }
            ASSERT_NEAR(p.y, world->lake_water_y, 0.35f);
            farthest_step = std::max(farthest_step, flat(p, last[i]));
            travelled[i] += flat(p, last[i]);
            last[i] = p;
        }
        if (f == 150)
            for (size_t i = 0; i < boats->pedal_boats.size(); ++i) {
                const size_t k = n - boats->pedal_boats.size() + i;
                EXPECT_GT(flat(boats->ai_boats[k]->position(), first[k]), 0.8f) << "pedal boat " << i << " moves";
            }
    }
    // Never a jump that could carry a boat over a spit of land, and every boat keeps circling.
    EXPECT_LT(farthest_step, 3.0f);
    for (size_t i = 0; i < n; ++i)
        EXPECT_GT(travelled[i], 0.4f * boats->routes[i].speed * 600.0f) << "AI boat " << i;
}

TEST_F(BoatsWorld, WakesAndRingsStayBounded) {
    ASSERT_NE(world->wake, nullptr);
    glm::vec3 eye = boats->ai_boats[0]->position();
    world->wake->eye_override = &eye;
    boats->eye = [&eye]() { return eye; };
    int rings_asked = 0;
    boats->ripple = [&](const glm::vec3& at, float s) {
        ++rings_asked;
        world->add_ripple(at, s);
    };
    const float dt = 1.0f / 60.0f;
    double t = 0.0;
    for (int f = 0; f < 180 * 60; ++f) {
        t += dt;
        boats->update(dt, t, {});
        eye = boats->ai_boats[0]->position();
        world->wake->update(dt);
        world->_update_ripples(dt);
        ASSERT_LE(world->wake->live, Wake::MAX);
        ASSERT_LE(world->_ripples.size(), RipplePool::MAX);
    }
    EXPECT_GT(world->wake->born, 0) << "the boats near the eye lay foam";
    EXPECT_GT(rings_asked, 0);
    for (const Wake::Patch& p : world->wake->patches())
        EXPECT_LT(p.age, Wake::LIFE);
    world->wake->eye_override = nullptr;
}

TEST_F(BoatsWorld, EscapeAfloatEndsTheRowingAndSeatsTheFigureAgain) {
    on_foot_at(boats->dock_shore_pos);
    boats->mark_paid(0);
    world->hire_boat(0);
    ASSERT_EQ(world->state, World::State::BOAT);
    frames(1);
    EXPECT_EQ(world->prompt_label->text, "F — step ashore");
    key(Key::ESCAPE);
    EXPECT_EQ(world->state, World::State::TITLE);
    EXPECT_FALSE(boats->player_active);
    EXPECT_EQ(world->driver->parent(), world->active_vehicle);
    EXPECT_FALSE(world->driver->override_pose.has_value());
}
