// The world's per-frame work and its two input handlers, on a world built from
// the baked data: the order of the frame's steps, the toasts, the readouts, the
// autosave, the viewpoint in reach, and which handler gets which key.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BootFixture.h"
#include "engine/core/Input.h"
#include "engine/core/InputEvent.h"
#include "engine/core/UserDir.h"
#include "engine/ui/Label.h"
#include "engine/ui/RichTextLine.h"
#include "engine/ui/UiLayer.h"
#include "game/people/OnFoot.h"
#include "game/vehicles/ChaseCam.h"
#include "game/core/InputMap.h"
#include "game/core/Lang.h"
#include "game/world/World.h"

using namespace hv;

namespace {

// Shared setup for the loop tests. A test builds its world with build_inside() or build_running(),
// usually calls drive() to leave the title, then sends keys or frames and reads the world's own
// fields.
class LoopTest : public hvtest::BootTest {
protected:
    // The base setup must run first because `baked` is read right after it. The input map goes in
    // before a world exists, so a test can still change bindings before it builds one.
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        InputMap::install(tree.input());
    }
    // Inside another scene the world builds at once and keeps no ride files.
    void build_inside() {
        world = tree.root()->add<Node>("Scene")->add<World>();
        ASSERT_TRUE(world->is_booted());
        ASSERT_TRUE(world->car && world->active_vehicle && world->hud);
    }
    // Directly under the root the world boots over a number of frames, so this waits until it is
    // booted and its `boot` is gone, and fails after 900 frames.
    void build_running() {
        world = tree.root()->add<World>();
        ASSERT_TRUE(frames_until([this]() { return world->is_booted() && !world->boot; }, 900));
    }
    void drive() {
        world->begin_drive();
        world->hud->set_visible(true);
        // The drive starts at Kathgodam's stop: its arrival message comes first.
        world->_update_journey(0.0);
        // Its first-visit coins wait behind it; these tests time toasts of their own.
        world->_toast_next.clear();
    }
    // Press and release are routed at once with no frame between them, so a test can check the
    // result on the next line. `echo` marks the press as a key repeat.
    void key(int32_t code, bool echo = false) {
        tree.route_input(InputEvent::key(code, true, echo));
        tree.route_input(InputEvent::key(code, false));
    }
    // A hidden label counts as no toast, whatever text it still holds, so "" means that nothing is
    // on show.
    std::string toast_text() const {
        return world->toast_label && world->toast_label->visible() ? world->toast_label->text : "";
    }
    World::Viewpoint viewpoint_at(const glm::vec3& p) {
        World::Viewpoint vp;
        vp.name = "Test";
        vp.pos = p;
        return vp;
    }

    // Null until one of the build helpers has run.
    World* world = nullptr;
};

} // namespace

TEST_F(LoopTest, FrameStepsRunInTheirOrder) {
    build_inside();
    drive();
    std::vector<std::string> steps;
    // Set after drive(), so the list holds the steps of the one frame that follows and nothing
    // from the setup.
    world->frame_step_hook = [&](const char* s) { steps.push_back(s); };
    frames(1);
    // The whole list is compared, so a missing, extra or swapped step fails the test.
    const std::vector<std::string> want = {"extras", "journey", "state",   "previews", "day_cycle",
                                           "people", "boats",   "ripples", "toast",    "lines",
                                           "prompt", "driver",  "horn",    "audio",    "viewpoint"};
    EXPECT_EQ(steps, want);
}

TEST_F(LoopTest, ToastsLastTheirTimeAndQueueOne) {
    build_inside();
    drive();
    // Two in one frame: only the second is seen, for its full time.
    world->toast("Headlights on");
    world->toast("Headlights off");
    EXPECT_EQ(toast_text(), "Headlights off");
    world->_frame(2.1f);
    EXPECT_EQ(toast_text(), "Headlights off");
    // 2.1 + 0.11 = 2.21 s, just past the 2.2 s a toast lasts; the checks on either side pin its
    // end to within about a tenth of a second.
    world->_frame(0.11f);
    EXPECT_EQ(toast_text(), "");

    // A waiting toast comes when the one on show ends, for a whole 2.2 s.
    world->toast("Time paused");
    world->_frame(1.2f);
    // 1.2 s of 2.2 s are used, so a full second is left and the new toast has to wait. The next
    // step of 1.01 s ends the first one and brings up the second.
    world->toast_after("Time flowing");
    EXPECT_EQ(toast_text(), "Time paused");
    world->_frame(1.01f);
    EXPECT_EQ(toast_text(), "Time flowing");
    world->_frame(2.1f);
    EXPECT_EQ(toast_text(), "Time flowing");
    world->_frame(0.11f);
    EXPECT_EQ(toast_text(), "");

    // With little time left it replaces the one on show at once.
    world->toast("Time paused");
    world->_frame(2.0f);
    // Here 0.2 s is left, which is short enough to be cut off, while the 1.0 s left in the case
    // above was not.
    world->toast_after("Time flowing");
    EXPECT_EQ(toast_text(), "Time flowing");
}

TEST_F(LoopTest, PausingFreezesToastAndLines) {
    build_inside();
    drive();
    world->toast("Headlights on");
    tree.set_paused(true);
    // At 60 frames a second this is about 3.3 s, longer than a toast lasts, so the text survives
    // only if its time stands still during the pause.
    frames(200);
    EXPECT_EQ(toast_text(), "Headlights on");
    tree.set_paused(false);
    // About 2.3 s, enough to use up the toast's full 2.2 s once time runs again.
    frames(140);
    EXPECT_EQ(toast_text(), "");
}

TEST_F(LoopTest, SpeedAndModeLines) {
    build_inside();
    drive();
    Vehicle* v = world->active_vehicle;
    v->use_debug_input = true;
    v->debug_throttle = 0.0f;
    // The setting is held in km/h whatever unit is shown: 40 reads as 40 km/h, or as 25 mph (24.9
    // rounded).
    world->settings->set_value("controls/auto_speed", 40);
    struct Case {
        bool mph, autod;
        float kmh;
        std::string speed, mode;
    };
    const Case cases[] = {
        {false, false, 100.0f, "100 km/h", "NORMAL  •  hold Shift for TURBO"},
        {true, false, 100.0f, "62 mph", "NORMAL  •  hold Shift for TURBO"},
        {true, true, 50.0f, "31 mph", "AUTO  25 mph  •  Q to drive yourself"},
        {false, true, 50.0f, "50 km/h", "AUTO  40 km/h  •  Q to drive yourself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        world->speed_mph = c.mph;
        v->auto_drive = c.autod;
        v->turbo = false;
        // Speed is kept in metres per second, so 100 km/h becomes 27.78. The tiny addition keeps
        // float rounding from leaving the value just under the whole number expected in the
        // readout.
        v->speed = c.kmh / 3.6f + 1e-4f;
        // No time passes in this call, yet both lines must change from case to case: unlike the
        // place lines, they do not wait for a timer.
        world->_update_play_lines(0.0f);
        EXPECT_EQ(world->speed_label->text, c.speed);
        EXPECT_EQ(world->mode_label->text, c.mode);
    }
    v->auto_drive = false;
    v->turbo = true;
    world->_update_mode_line();
    EXPECT_EQ(world->mode_label->text, "TURBO");
    EXPECT_FLOAT_EQ(world->mode_label->look.color.g, 0.78f);
}

TEST_F(LoopTest, PlaceLinesRefreshFourTimesASecond) {
    build_inside();
    drive();
    Vehicle* v = world->active_vehicle;
    // Near the top of the road the line says the lake is reached.
    const auto top = world->road_point_at(world->road_total - 100.0f);
    ASSERT_TRUE(top);
    // Yaw 0 faces -z, hence the two minus signs: a road running toward +x gives a yaw of minus a
    // quarter turn.
    v->place_at(top->pos, std::atan2(-top->dir.x, -top->dir.z));
    // Emptied so that the text checked next must come from this update and not from an earlier
    // one.
    world->dest_label->text = "";
    world->_update_play_lines(0.01f);
    EXPECT_EQ(world->dest_label->text, "You have reached Nainital");
    const auto low = world->road_point_at(1000.0f);
    v->place_at(low->pos, 0.0f);
    // The car is now far down the road, but 0.2 s is less than a quarter of a second, so the old
    // text stays. The 0.06 s that follows makes 0.26 s and the line is written again.
    world->_update_play_lines(0.2f);
    EXPECT_EQ(world->dest_label->text, "You have reached Nainital") << "not due yet";
    world->_update_play_lines(0.06f);
    EXPECT_NE(world->dest_label->text.find("km left"), std::string::npos);
}

TEST_F(LoopTest, ViewpointInReachNamesItInThePrompt) {
    build_inside();
    drive();
    const glm::vec3 at = glm::vec3(world->active_vehicle->step_transform()[3]);
    // Distance across the ground and height are judged apart: 16.9 m across and 24 m up is still
    // in reach, though the straight line is over 29 m.
    world->viewpoints = {viewpoint_at(at + glm::vec3(16.9f, 24.0f, 0.0f))};
    world->_find_viewpoint();
    ASSERT_TRUE(world->current_vp);
    EXPECT_TRUE(world->prompt_label->visible());
    EXPECT_EQ(world->prompt_label->text, "Press E — Test viewpoint");
    // One point just too far across and one just too high, each within the other limit, so either
    // limit alone must rule a point out.
    world->viewpoints = {viewpoint_at(at + glm::vec3(17.0f, 0.0f, 0.0f)), viewpoint_at(at + glm::vec3(0, 25.5f, 0))};
    world->_find_viewpoint();
    EXPECT_FALSE(world->current_vp);
    EXPECT_FALSE(world->prompt_label->visible());
}

TEST_F(LoopTest, AutosaveEveryFiveSecondsOnlyInTheRunningGame) {
    build_inside();
    drive();
    // Twelve seconds of frames, time for two autosaves if this world made them.
    frames(12 * 60);
    EXPECT_FALSE(UserDir::exists(World::PROGRESS_PATH)) << "a world inside another scene keeps no ride";
}

TEST_F(LoopTest, RunningGameSavesTheRideTwiceInTwelveSeconds) {
    build_running();
    // Nothing is written on the title.
    frames(6 * 60);
    // Six seconds is longer than the five between saves, so a save on the title would have shown
    // up by now.
    EXPECT_FALSE(UserDir::exists(World::PROGRESS_PATH));
    drive();
    int writes = 0;
    std::string last;
    for (int i = 0; i < 12 * 60; ++i) {
        frames(1);
        std::string text;
        // The file is read after every frame and a change of text counts as a write. Saves at
        // about 5 and 10 s make two; the next would fall beyond the twelve seconds.
        if (UserDir::read(World::PROGRESS_PATH, text) && text != last) {
            ++writes;
            last = text;
        }
        // Each save rewrites the file; moving the car makes every save differ.
        world->active_vehicle->yaw += 0.001f;
    }
    EXPECT_EQ(writes, 2);
}

TEST_F(LoopTest, ActionsAddedOnlyWhereTheMapLacksThem) {
    // These changes must come before the world is built, since building it fills in the missing
    // actions. "horn" should return with its default key, while "turbo" should keep K alone.
    tree.input().erase_action("horn");
    tree.input().add_action("turbo");
    tree.input().action_erase_events("turbo");
    tree.input().action_add_key("turbo", Key::K);
    build_inside();
    for (const char* a :
         {"toggle_lights", "horn", "change_view", "kick_left", "kick_right", "cycle_weather", "back_to_road", "turbo"})
        EXPECT_TRUE(tree.input().has_action(a)) << a;
    const auto turbo = tree.input().action_bindings("turbo");
    // Two bindings here would mean that the world had added its default key beside the player's
    // own.
    ASSERT_EQ(turbo.size(), 1u);
    EXPECT_EQ(turbo[0].code, Key::K);
    ASSERT_EQ(tree.input().action_bindings("horn").size(), 1u);
    EXPECT_EQ(tree.input().action_bindings("horn")[0].code, Key::H);
}

TEST_F(LoopTest, KeyTakenEarlyReachesNoLaterStep) {
    build_inside();
    drive();
    // "=" is a zoom key; bound to time_jump as well it must still only zoom.
    tree.input().action_add_key("time_jump", Key::EQUAL);
    world->set_time_of_day(10.0f);
    key(Key::EQUAL);
    EXPECT_FLOAT_EQ(world->time_of_day, 10.0f);
    // One event pressing actions of two groups acts in both, and only once in each.
    tree.input().action_add_key("back_to_road", Key::T);
    // T already carries time_jump, so one press now matches three actions. Pausing takes the press
    // within the time group, so the clock does not jump, while back_to_road still acts and its
    // toast is the one left showing.
    tree.input().action_add_key("time_pause", Key::T);
    key(Key::T);
    EXPECT_TRUE(world->time_paused) << "the first of the group's actions";
    EXPECT_FLOAT_EQ(world->time_of_day, 10.0f) << "and no other of that group";
    EXPECT_EQ(toast_text(), "Back on the road");
}

TEST_F(LoopTest, TimeJumpWrapsAndToastsTheClock) {
    build_inside();
    drive();
    // Three hours on from 22.5 is 25.5, which wraps past midnight to 1.5 and is shown as 01:30.
    world->set_time_of_day(22.5f);
    key(Key::T);
    EXPECT_FLOAT_EQ(world->time_of_day, 1.5f);
    EXPECT_EQ(toast_text(), "Time — 01:30");
}

// Shift+T holds the clock and lets it go again; T alone still moves it on.
// On foot, a tap of Space shorter than a frame jumps once.
TEST_F(LoopTest, ShiftTPausesTheClockAndATapJumpsOnFoot) {
    build_inside();
    drive();
    InputEvent shift_t = InputEvent::key(Key::T, true);
    shift_t.shift = true;
    world->set_time_of_day(10.0f);
    // The first press pauses and the second resumes; the hour must stay at 10 both times, so the
    // shifted key never counts as a jump in time.
    for (bool paused : {true, false}) {
        tree.route_input(shift_t);
        tree.route_input(InputEvent::key(Key::T, false));
        EXPECT_EQ(world->time_paused, paused);
        EXPECT_EQ(toast_text(), paused ? "Time paused" : "Time flowing");
        EXPECT_FLOAT_EQ(world->time_of_day, 10.0f);
    }

    world->active_vehicle->speed = 0.0f;
    world->exit_vehicle();
    ASSERT_EQ(world->state, World::State::ONFOOT);
    frames(30); // standing
    const int before = world->onfoot->jumps;
    // Both events are in before the frame runs, so the key is already up when the walker is
    // stepped. The jump has to come from the press itself, not from a key found held down.
    tree.push_input(InputEvent::key(Key::SPACE, true));
    tree.push_input(InputEvent::key(Key::SPACE, false));
    frames(1);
    EXPECT_EQ(world->onfoot->jumps, before + 1);
    frames(90);
    EXPECT_EQ(world->onfoot->jumps, before + 1) << "one tap, one jump";
}

TEST_F(LoopTest, OnTheTitleZoomIsIgnoredButTimeKeysAct) {
    build_inside();
    ASSERT_EQ(world->state, World::State::TITLE);
    const float d = world->cam->distance;
    key(Key::EQUAL);
    tree.route_input([] {
        InputEvent e = InputEvent::mouse_button(MouseButton::WHEEL_UP, true);
        return e;
    }());
    EXPECT_FLOAT_EQ(world->cam->distance, d);
    const float h = world->time_of_day;
    key(Key::T);
    // The starting hour is whatever the world chose, so the expected value wraps at 24 as well.
    EXPECT_FLOAT_EQ(world->time_of_day, std::fmod(h + 3.0f, 24.0f));
}

TEST_F(LoopTest, SkippingTheIntroAlsoReachesTheDrive) {
    build_inside();
    world->state = World::State::INTRO;
    // With the setting off, auto drive can be on afterwards only because the Q press reached the
    // drive too.
    world->settings->set_value("controls/auto_drive", false);
    // Q skips the intro, and the drive that begins hears it too: auto drive goes on.
    key(Key::Q);
    EXPECT_EQ(world->state, World::State::DRIVING);
    EXPECT_TRUE(world->active_vehicle->auto_drive);
    EXPECT_NE(toast_text().find("Auto drive on"), std::string::npos);
    // A key repeat does not skip.
    world->state = World::State::INTRO;
    key(Key::Q, true);
    EXPECT_EQ(world->state, World::State::INTRO);
}

TEST_F(LoopTest, MouseDragFromATouchDoesNotTurnTheCamera) {
    build_inside();
    drive();
    InputEvent e;
    e.type = InputEvent::Type::MOUSE_MOTION;
    e.relative = {80.0f, 0.0f};
    e.from_touch = true;
    const float before = world->cam->orbit_yaw;
    // The same motion is sent twice with only `from_touch` changed, so the second half shows that
    // the first was ignored for its origin and not for its size.
    tree.route_input(e);
    EXPECT_FLOAT_EQ(world->cam->orbit_yaw, before);
    e.from_touch = false;
    tree.route_input(e);
    EXPECT_NE(world->cam->orbit_yaw, before);
}

TEST_F(LoopTest, EscapeRepeatsLeaveTheWalkAndTheBoat) {
    build_inside();
    drive();
    for (World::State s : {World::State::ONFOOT, World::State::BOAT}) {
        world->state = s;
        // Sent as a key repeat: unlike skipping the intro, leaving the walk or the boat accepts
        // one.
        key(Key::ESCAPE, true);
        EXPECT_EQ(world->state, World::State::TITLE);
    }
}

TEST_F(LoopTest, BackToRoadFromFarOffTheRoad) {
    build_inside();
    drive();
    Vehicle* v = world->active_vehicle;
    const auto rp = world->road_point_at(3000.0f);
    ASSERT_TRUE(rp);
    // Swapping x and z with one sign changed gives a level vector at right angles to the road. It
    // is normalized before use because a sloping road's direction has a level part shorter than 1.
    const glm::vec3 side(rp->dir.z, 0.0f, -rp->dir.x);
    v->place_at(rp->pos + glm::normalize(side) * 80.0f, 1.0f);
    v->speed = 12.0f;
    key(Key::R);
    const glm::vec3 p = glm::vec3(v->step_transform()[3]);
    // The nearest road point is looked up from where the car ended, so it need not return to the
    // 3000 m mark.
    const auto near = world->terrain.nearest_road(p.x, p.z);
    ASSERT_TRUE(near);
    EXPECT_LT(glm::length(glm::vec2(p.x - near->pos.x, p.z - near->pos.z)), 3.5f);
    EXPECT_EQ(v->speed, 0.0f);
    // A dot product above 0.9 allows about 25 degrees between the car's heading and the road's
    // direction.
    EXPECT_GT(glm::dot(v->forward_vec(), glm::normalize(near->dir)), 0.9f);
}
