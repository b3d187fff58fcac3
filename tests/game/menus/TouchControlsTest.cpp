// The touch controls in the running world: fingers on the stick, pedals, tray and
// icons and what the vehicle, the camera and the walker make of them; the layout at
// phone and tablet shapes; a ride from the title driven by touches alone.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MenusFixture.h"
#include "../vehicles/RoadPilot.h"
#include "engine/core/Input.h"
#include "engine/ui/Label.h"
#include "game/menus/TitleScreen.h"
#include "game/menus/TouchControls.h"
#include "game/people/OnFoot.h"
#include "game/menus/BigMap.h"
#include "game/vehicles/ChaseCam.h"
#include "game/vehicles/Vehicle.h"
#include "game/core/InputMap.h"
#include "game/world/World.h"

using namespace hv;

namespace {

// Runs a whole world with the touch controls forced on and plays it by pushing finger events into
// the scene tree. Positions are worked out in view units, turned into window pixels on the way in,
// and followed by frames so that the controls, then the vehicle, camera or walker, can act on
// them. Tests read the result at both ends: t for what the controls made of the fingers, the
// world's objects for what came of it. A finger number stands for one finger from its press to its
// release, so fingers held together need different numbers.
class TouchTest : public hvtest::MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the code
        // below would go on to start a world in a skipped test.
        if (IsSkipped()) return;
        InputMap::install(tree.input());
        // 1 forces the controls on. The setting is written before the world starts, so they are
        // there from the first frame on a window without a touch screen.
        settings_file("[controls]\ntouch_controls = 1\n");
        start_world();
        ASSERT_TRUE(world->touch);
        t = world->touch;
    }
    glm::vec2 canvas() const { return gui->view_size(); }
    // Button spots and the view size are in view units but input events carry window pixels. An
    // event pushed without this would miss its button wherever a unit is not one pixel.
    glm::vec2 px(glm::vec2 units) const { return units * gui->unit_px(); }
    void down(int finger, glm::vec2 at) {
        tree.push_input(InputEvent::touch(finger, true, px(at)));
        frames(1);
    }
    void up(int finger, glm::vec2 at) {
        tree.push_input(InputEvent::touch(finger, false, px(at)));
        frames(1);
    }
    // A drag in a few steps, as a finger moves.
    void drag(int finger, glm::vec2 from, glm::vec2 by, int steps = 4) {
        // Each event carries the new place and the step since the last one: 200 units in 4 steps
        // gives stops at 50, 100, 150 and 200, each with a step of 50. All of them are queued
        // before the single frame below.
        for (int i = 1; i <= steps; ++i) {
            const glm::vec2 at = from + by * (float(i) / float(steps));
            tree.push_input(InputEvent::drag(finger, px(at), px(by / float(steps))));
        }
        frames(1);
    }
    // Finger 7 keeps clear of fingers 1 and 2, which tests hold down meanwhile. The spot is read
    // once, so press and release land on the same place even if the press changes the layout. An
    // unknown id gives (0, 0), so a misspelt name taps the corner instead of failing here.
    void tap(const std::string& id) {
        const glm::vec2 at = t->spot(id);
        down(7, at);
        up(7, at);
    }
    void drive() {
        world->begin_drive();
        frames(2);
    }
    TouchControls* t = nullptr;
};

} // namespace

TEST_F(TouchTest, ForcedOnItShowsAndStickWithGasDrivesWithoutTurningTheCamera) {
    drive();
    EXPECT_TRUE(t->visible());
    EXPECT_GT(t->size().x, 100.0f);
    EXPECT_FALSE(world->help_label->visible()) << "the key hints give way to the thumbs";
    Vehicle* v = world->active_vehicle;
    ASSERT_TRUE(v);
    const float yaw0 = world->cam->orbit_yaw;
    const glm::vec2 c = canvas();
    const glm::vec2 stick{0.15f * c.x, 0.75f * c.y};
    down(1, stick);
    down(2, t->spot("gas"));
    drag(1, stick, {200.0f, 0.0f});
    EXPECT_GT(t->steer, 0.9f);
    frames(60); // full lock right: the kerb comes soon after
    // The vehicle's own steer is checked apart from the stick's, and more loosely, as it is read
    // after a second stage and a run of frames.
    EXPECT_GT(v->steer, 0.5f);
    EXPECT_GT(std::fabs(v->speed), 1.0f);
    EXPECT_FLOAT_EQ(world->cam->orbit_yaw, yaw0) << "the stick finger never turns the camera";
    up(1, stick + glm::vec2(200.0f, 0.0f));
    EXPECT_FLOAT_EQ(t->steer, 0.0f);
    up(2, t->spot("gas"));
    EXPECT_FLOAT_EQ(v->touch_throttle, 0.0f);
}

TEST_F(TouchTest, OpenScreenFingerLooksRound) {
    drive();
    const float yaw0 = world->cam->orbit_yaw;
    // This point has to stay clear of the stick area and of the shown buttons, or the finger would
    // be taken by one of them and not by the camera.
    const glm::vec2 at{0.62f * canvas().x, 0.4f * canvas().y};
    down(3, at);
    drag(3, at, {90.0f, 0.0f});
    EXPECT_GT(std::fabs(world->cam->orbit_yaw - yaw0), 0.1f);
    up(3, at + glm::vec2(90.0f, 0.0f));
}

// Shown on a desktop ("Always"), the controls take the mouse as one finger: the
// pointer stays free to reach them, a press holds GAS, a click opens MORE.
TEST_F(TouchTest, TheMouseActsAsOneFinger) {
    drive();
    EXPECT_TRUE(world->pointer_free);
    auto mouse = [&](bool down, glm::vec2 at) {
        tree.push_input(InputEvent::mouse_button(MouseButton::LEFT, down, px(at)));
        frames(1);
    };
    mouse(true, t->spot("gas"));
    EXPECT_FLOAT_EQ(t->throttle, 1.0f);
    frames(10);
    EXPECT_FLOAT_EQ(t->throttle, 1.0f) << "held while the button is";
    mouse(false, t->spot("gas"));
    EXPECT_FLOAT_EQ(t->throttle, 0.0f);
    mouse(true, t->spot("more"));
    mouse(false, t->spot("more"));
    EXPECT_TRUE(t->tray_open);
}

TEST_F(TouchTest, ShownButtonsTrayTurboAndZoom) {
    drive();
    // The comparison covers the order as well as the names, so adding or moving a button in the
    // table means changing this list too. The tray's own buttons are absent while it is shut.
    const std::vector<std::string> driving = {"gas", "brake", "turbo", "horn", "f", "menu", "settings", "shop", "more"};
    EXPECT_EQ(t->shown_ids(), driving);

    // LIGHT is under the shut tray's place: nothing there. MORE opens it; LIGHT then
    // works and shuts it, even with two fingers on the stick and GAS.
    const glm::vec2 light = t->spot("toggle_lights");
    // Only a change from the starting state is tested, so it does not matter whether the ride
    // begins with its lamps lit.
    const bool lamps = world->active_vehicle->headlights_on;
    down(5, light);
    up(5, light);
    frames(2);
    EXPECT_EQ(world->active_vehicle->headlights_on, lamps);
    const glm::vec2 stick{0.15f * canvas().x, 0.75f * canvas().y};
    down(1, stick);
    down(2, t->spot("gas"));
    tap("more");
    EXPECT_TRUE(t->tray_open);
    tap("toggle_lights");
    frames(2);
    EXPECT_NE(world->active_vehicle->headlights_on, lamps);
    EXPECT_FALSE(t->tray_open);
    EXPECT_FLOAT_EQ(t->throttle, 1.0f) << "the other fingers keep their controls";
    up(1, stick);
    up(2, t->spot("gas"));

    // TURBO latches; tapped again with everything let go, nothing is left on.
    tap("turbo");
    EXPECT_TRUE(t->turbo_on);
    frames(1);
    EXPECT_TRUE(world->active_vehicle->touch_turbo);
    tap("turbo");
    frames(1);
    EXPECT_FLOAT_EQ(t->steer, 0.0f);
    EXPECT_FLOAT_EQ(t->throttle, 0.0f);
    EXPECT_FALSE(world->active_vehicle->touch_turbo);

    // ZOOM − moves the camera out, emits once and leaves the tray open.
    std::vector<std::string> emitted;
    // The listener is connected before MORE is tapped, yet the list must hold zoom_out alone:
    // opening the tray does not emit an action.
    t->action.connect([&](const std::string& id) { emitted.push_back(id); });
    tap("more");
    const float dist0 = world->cam->distance;
    tap("zoom_out");
    frames(30);
    EXPECT_EQ(emitted, std::vector<std::string>{"zoom_out"});
    EXPECT_TRUE(t->tray_open);
    EXPECT_GT(world->cam->distance - dist0, 0.2f);

    // AUTO is in the tray while driving and switches auto drive both ways.
    EXPECT_TRUE(t->is_shown("auto"));
    // ZOOM left the tray open, so this tap needs no MORE before it.
    tap("auto");
    frames(1);
    EXPECT_TRUE(world->active_vehicle->auto_drive);
    tap("more");
    tap("auto");
    frames(1);
    EXPECT_FALSE(world->active_vehicle->auto_drive);
}

TEST_F(TouchTest, BigMapHoldsTheControlsOff) {
    drive();
    world->open_big_map();
    ASSERT_TRUE(world->big_map && world->big_map->visible());
    EXPECT_TRUE(t->blocked);
    down(2, t->spot("gas"));
    frames(2);
    EXPECT_FLOAT_EQ(world->active_vehicle->touch_throttle, 0.0f);
    // The finger lifts before the map closes, so the GAS press further down is a new touch and not
    // one carried over.
    up(2, t->spot("gas"));
    world->big_map->close();
    EXPECT_FALSE(t->blocked);
    down(2, t->spot("gas"));
    frames(2);
    EXPECT_FLOAT_EQ(world->active_vehicle->touch_throttle, 1.0f);
    up(2, t->spot("gas"));
}

TEST_F(TouchTest, OnFootExitJumpWalkAndGetBackIn) {
    drive();
    tap("f");
    frames(3);
    ASSERT_EQ(world->state, World::State::ONFOOT);
    EXPECT_EQ(t->caption("f"), "GET IN");
    const std::vector<std::string> foot = {"run", "jump", "f", "menu", "settings", "shop", "more"};
    EXPECT_EQ(t->shown_ids(), foot);

    // The count is compared after 40 frames, which shows that one tap makes one jump and not one
    // for each frame that passes.
    const int jumps0 = world->onfoot->jumps;
    tap("jump");
    frames(40);
    EXPECT_EQ(world->onfoot->jumps, jumps0 + 1);

    const glm::vec3 p0 = world->onfoot->global_position();
    const glm::vec2 stick{0.2f * canvas().x, 0.75f * canvas().y};
    down(1, stick);
    drag(1, stick, {0.0f, -200.0f});
    // On foot the stick works by pressing the named actions that keys use. Letting go must
    // therefore release them as well, or the walker would keep going, which the checks after the
    // lift cover.
    EXPECT_TRUE(tree.input().is_action_pressed("accelerate"));
    frames(60);
    const glm::vec3 p1 = world->onfoot->global_position();
    // Only x and z are measured, so a change of height on sloping ground does not count as
    // walking.
    EXPECT_GT(glm::length(glm::vec2(p1.x - p0.x, p1.z - p0.z)), 0.5f);
    up(1, stick + glm::vec2(0.0f, -200.0f));
    EXPECT_FALSE(tree.input().is_action_pressed("accelerate"));
    EXPECT_FALSE(tree.input().is_action_pressed("steer_left"));

    // Back to the car and in.
    world->onfoot->set_global_position(world->active_vehicle->global_position() + glm::vec3(2.0f, 0.0f, 0.0f));
    frames(2);
    tap("f");
    frames(3);
    EXPECT_EQ(world->state, World::State::DRIVING);
}

TEST_F(TouchTest, TiltSteeringShowsTheWheelAndReadsTheSensor) {
    drive();
    float deg = 90.0f;
    // The sensor reads deg by reference, so assigning to deg later in the test turns the phone. 90
    // is the sideways hold, and 110 leans it 20 degrees towards left, which is negative steering.
    t->tilt.source = [&deg]() {
        const float r = deg / 57.29578f;
        return 9.81f * glm::vec3(std::sin(r), std::cos(r), 0.3f);
    };
    world->set_setting("controls/touch_steer", 1);
    EXPECT_TRUE(t->tilt_mode);
    EXPECT_TRUE(t->is_shown("tilt"));
    const glm::vec2 at{0.3f * canvas().x, 0.55f * canvas().y};
    down(1, at);
    drag(1, at, {150.0f, 0.0f});
    frames(20);
    EXPECT_LT(std::fabs(world->active_vehicle->touch_steer), 0.01f) << "no stick while tilting";
    up(1, at);
    deg = 110.0f;
    frames(60);
    EXPECT_LT(world->active_vehicle->touch_steer, -0.3f);
    tap("tilt");
    frames(2);
    EXPECT_LT(std::fabs(world->active_vehicle->touch_steer), 0.02f) << "the wheel makes this tilt straight ahead";
    world->set_setting("controls/touch_steer", 0);
    EXPECT_FALSE(t->is_shown("tilt"));
}

TEST_F(TouchTest, SizeOpacityAndTheSettingEitherWay) {
    drive();
    const float r100 = t->radius("gas");
    world->set_setting("controls/touch_size", 130);
    EXPECT_NEAR(t->radius("gas"), 1.3f * r100, 1e-3f);
    world->set_setting("controls/touch_opacity", 50);
    EXPECT_FLOAT_EQ(t->modulate.a, 0.5f);

    // 2 turns the controls off and brings the key hints back, while 0 leaves the choice to whether
    // the window has a touch screen.
    world->set_setting("controls/touch_controls", 2);
    EXPECT_FALSE(t->visible());
    EXPECT_TRUE(world->help_label->visible());
    world->set_setting("controls/touch_controls", 0);
    EXPECT_FALSE(t->visible()) << "this window has no touch screen";
    EXPECT_EQ(t->spot("no_such_button"), glm::vec2(0.0f));
    EXPECT_FLOAT_EQ(t->radius("no_such_button"), 0.0f);
}

TEST_F(TouchTest, EveryShapeKeepsButtonsBigAndClearOfTheHud) {
    drive();
    struct Shape {
        int w, h;
    } shapes[] = {{1280, 720}, {1024, 768}, {768, 1024}, {844, 390}, {667, 375}, {390, 844}};
    for (const Shape& s : shapes) {
        window_size(s.w, s.h);
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        const glm::vec2 c = canvas();
        // This goes through the whole table, hidden and tray buttons included. The radius is
        // doubled because the 44 units are a width across.
        for (const TouchControls::ButtonDef& b : TouchControls::buttons())
            EXPECT_GE(2.0f * t->radius(b.id), 44.0f) << b.id;
        const glm::vec2 f = t->spot("f");
        EXPECT_TRUE(f.y < 0.35f * c.y || f.x > 0.45f * c.x) << "EXIT must not sit in the stick area";
        // No HUD piece that shows lies under a shown button.
        std::vector<Control*> pieces = {world->minimap_panel, world->dest_label, world->clock_label,
                                        world->speed_label};
        for (Control* piece : pieces) {
            if (!piece || !piece->is_visible_in_tree() || piece->modulate.a <= 0.0f) continue;
            const glm::vec2 pos = piece->global_position(), sz = piece->size();
            for (const std::string& id : t->shown_ids()) {
                const glm::vec2 sp = t->spot(id);
                // Clamping the button's centre to the panel gives the panel's nearest point. For a
                // panel from (0, 0) to (100, 50) and a button at (130, 90) that is (100, 50), 50
                // units away, so a radius above 50 would overlap. A centre inside the panel gives
                // distance 0 and fails.
                const glm::vec2 near{std::clamp(sp.x, pos.x, pos.x + sz.x), std::clamp(sp.y, pos.y, pos.y + sz.y)};
                EXPECT_GE(glm::length(sp - near), t->radius(id)) << id << " over " << piece->name();
            }
        }
        // Every button stays on the screen.
        for (const std::string& id : t->shown_ids()) {
            const glm::vec2 sp = t->spot(id);
            EXPECT_TRUE(sp.x >= 0 && sp.y >= 0 && sp.x <= c.x && sp.y <= c.y) << id;
        }
    }
}

TEST_F(TouchTest, ModeChangeAndPauseLetGoOfEverything) {
    drive();
    down(2, t->spot("gas"));
    tap("turbo");
    ASSERT_FLOAT_EQ(t->throttle, 1.0f);
    // Finger 2 is still down here and does not lift, so the throttle can only fall because the
    // controls let go of it themselves.
    t->menu_pressed.emit();
    frames(1);
    EXPECT_FLOAT_EQ(t->throttle, 0.0f);
    EXPECT_FALSE(t->turbo_on);
}

// From the title to 500 m up the road with nothing but fingers: a tap on START DRIVE,
// a tap on the setup's START DRIVE, then GAS held and the stick steering along the road.
TEST_F(TouchTest, TouchesAloneRideFromTheTitleFiveHundredMetresUpTheRoad) {
    ASSERT_EQ(world->state, World::State::TITLE);
    auto tap_control = [&](Control* c) {
        ASSERT_TRUE(c && c->is_visible_in_tree());
        gui->layout();
        gui->layout();
        // The rectangle is x, y, width, height, so z and w are sizes here and not a far corner.
        const glm::vec4 r = c->global_rect();
        const glm::vec2 mid{r.x + r.z * 0.5f, r.y + r.w * 0.5f};
        down(9, mid);
        up(9, mid);
        frames(20);
    };
    tap_control(world->title_layer->find<Button>("StartDrive"));
    ASSERT_TRUE(world->setup_go_btn && world->setup_go_btn->is_visible_in_tree());
    tap_control(world->setup_go_btn);
    // Whatever opens the ride (an intro included) gives way to a tap on open ground.
    for (int i = 0; i < 20 && world->state != World::State::DRIVING; ++i) {
        // Each pass takes 12 frames, one for the press, one for the release and ten of waiting, so
        // 20 passes bound the wait at 240 frames.
        down(9, {0.7f * canvas().x, 0.3f * canvas().y});
        up(9, {0.7f * canvas().x, 0.3f * canvas().y});
        frames(10);
    }
    ASSERT_EQ(world->state, World::State::DRIVING);
    ASSERT_TRUE(t->visible());

    hvtest::RoadPilot pilot(world->terrain);
    ASSERT_TRUE(pilot.ok());
    Vehicle* v = world->active_vehicle;
    const float start = world->_road_dist_of(v->global_position());
    const glm::vec2 stick{0.2f * canvas().x, 0.75f * canvas().y};
    const float reach = TouchControls::STICK_R * 1.0f; // layout scale 1 at 1280 x 720
    down(1, stick);
    glm::vec2 knob = stick;
    bool gas = false;
    float climbed = 0.0f;
    for (int frame = 0; frame < 60 * 150 && climbed < 500.0f; ++frame) {
        // The pilot says what a driver would do; the fingers do it.
        pilot.drive(*v);
        // The pilot leaves its wishes in the debug fields. Clearing the flag after its call and
        // before the frame keeps the vehicle from obeying them directly, so the ride rests on the
        // touches.
        v->use_debug_input = false;
        const float want = v->debug_steer;
        // Solves 0.55 m² + 0.45 m = |want| for m, to find how far out the finger must go for the
        // wanted steering. A want of 1 gives (1.55 - 0.45) / 1.1 = 1, and 0.5 gives about 0.63.
        // The next step adds the dead zone back, so full steering still lands on the rim and the
        // smallest want starts just at the dead zone's edge.
        const float m = (-0.45f + std::sqrt(0.2025f + 2.2f * std::fabs(want))) / 1.1f;
        const float x =
            want == 0.0f ? 0.0f : std::copysign(m * (1.0f - TouchControls::DEAD) + TouchControls::DEAD, want);
        const glm::vec2 to = stick + glm::vec2(x * reach, 0.0f);
        // Moves of half a unit or less are not sent. knob holds the last place sent, not the last
        // one wanted, so small changes add up until they are worth an event.
        if (glm::length(to - knob) > 0.5f) {
            tree.push_input(InputEvent::drag(1, px(to), px(to - knob)));
            knob = to;
        }
        const bool want_gas = v->debug_throttle >= 0.0f;
        // An event goes out only when the wish changes, as a real finger presses once and holds.
        // It is pushed directly because down() and up() would run a frame of their own between two
        // calls of the pilot.
        if (want_gas != gas) {
            tree.push_input(InputEvent::touch(2, want_gas, px(t->spot("gas"))));
            gas = want_gas;
        }
        frames(1);
        climbed = world->_road_dist_of(v->global_position()) - start;
    }
    EXPECT_GE(climbed, 500.0f) << "only touches drove this far";
    RecordProperty("climbed_m", std::to_string(int(climbed)));
    EXPECT_FALSE(v->use_debug_input);
}
