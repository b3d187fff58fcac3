// A ride confirmed with the intro on: the boarding scene plays in the booted
// world, the title and the HUD hidden, and a key, a click or its own end lands
// in the drive with the welcome toast. Visitors stand about at the start.
#include <string>

#include <gtest/gtest.h>

#include "BootFixture.h"
#include "engine/core/InputEvent.h"
#include "engine/ui/Label.h"
#include "engine/ui/LineEdit.h"
#include "engine/ui/RichTextLine.h"
#include "engine/ui/UiLayer.h"
#include "game/menus/TitleScreen.h"
#include "game/people/Driver.h"
#include "game/people/DriverRig.h"
#include "game/people/IntroCutscene.h"
#include "game/people/Tourists.h"
#include "game/people/Wear.h"
#include "game/vehicles/ChaseCam.h"
#include "game/core/InputMap.h"
#include "game/core/Lang.h"
#include "game/world/World.h"

using namespace hv;

namespace {

// Boots a whole world and sends it into the boarding scene through ride(), which every test calls
// first. From there the tests interrupt the scene with routed input, let it run out, or call
// skip() on it directly, and then read the outcome off the world: its state, the toast, the active
// vehicle, the driver and the visitors. The world pointer filled in SetUp is the only state the
// helpers and tests share.
class IntroWorldTest : public hvtest::BootTest {
protected:
    // A skip or a failed ASSERT in here keeps the test body from running, so the bodies can use
    // world, intro, driver and cam without checking them again.
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        InputMap::install(tree.input());
        world = tree.root()->add<Node>("Scene")->add<World>();
        ASSERT_TRUE(world->is_booted());
        ASSERT_TRUE(world->intro && world->driver && world->cam);
        frames(2);
    }
    // Goes back to the title first when needed, because the looping tests leave the world in the
    // drive after each case. The name is put in both the edit field, if there is one, and
    // player_name, so the toast can be compared with a fixed "Asha!".
    void ride(const std::string& vehicle) {
        if (world->state != World::State::TITLE) world->_to_title();
        if (world->setup_name_edit) world->setup_name_edit->set_text("Asha");
        world->player_name = "Asha";
        world->setup_vehicle = vehicle;
        world->confirm_setup();
    }
    // A missing or hidden label counts as empty text, so a leftover string in a hidden toast can't
    // pass for the welcome.
    std::string toast_text() const {
        return world->toast_label && world->toast_label->visible() ? world->toast_label->text : "";
    }
    World* world = nullptr;
};

} // namespace

TEST_F(IntroWorldTest, AnyKeyOrClickSkipsToTheDriveWithTheWelcome) {
    // Each vehicle is cut short early and late. The first case runs no frame at all between the
    // confirm and the key, so the skip must work before the scene has advanced.
    struct Case {
        const char* vehicle;
        int frames_before;
        bool click;
    } cases[] = {{"car", 0, false}, {"car", 150, true}, {"bike", 40, false}, {"bike", 250, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.vehicle) + " after " + std::to_string(c.frames_before));
        ride(c.vehicle);
        ASSERT_EQ(world->state, World::State::INTRO);
        EXPECT_TRUE(world->intro->running);
        EXPECT_FALSE(world->hud->visible());
        EXPECT_FALSE(world->title_layer->visible());
        EXPECT_EQ(world->cam->mode, ChaseCam::Mode::MANUAL);
        EXPECT_EQ(world->driver->parent(), world->active_vehicle);
        frames(c.frames_before);
        EXPECT_EQ(world->state, World::State::INTRO);
        if (c.click) {
            InputEvent e;
            e.type = InputEvent::Type::MOUSE_BUTTON;
            e.button = MouseButton::LEFT;
            e.pressed = true;
            tree.route_input(e);
        } else {
            tree.route_input(InputEvent::key(Key::SPACE, true, false));
            tree.route_input(InputEvent::key(Key::SPACE, false));
        }
        // No frame has run since the input, so the skip must have taken effect while the event was
        // being routed. The HUD is only looked at one frame later.
        EXPECT_EQ(world->state, World::State::DRIVING);
        EXPECT_FALSE(world->intro->running);
        EXPECT_EQ(toast_text(), Lang::t("Welcome, ") + "Asha!");
        frames(1);
        EXPECT_TRUE(world->hud->visible());
        EXPECT_TRUE(world->driver->is_visible_in_tree());
        EXPECT_FALSE(world->driver->override_pose.has_value());
        // The scene may be cut while the door is open or the stand is down, so ending it early
        // must still leave both closed up for the drive.
        EXPECT_LT(world->active_vehicle->door_open["R"], 0.01f);
        EXPECT_LT(world->active_vehicle->stand_down, 0.01f);
    }
}

TEST_F(IntroWorldTest, PlayedOutItEndsInTheDriveWithTheHandsOnTheGrips) {
    for (const char* v : {"car", "bike"}) {
        SCOPED_TRACE(v);
        ride(v);
        ASSERT_EQ(world->state, World::State::INTRO);
        std::vector<int> shots;
        ASSERT_TRUE(frames_until(
            [&]() {
                const int s = world->intro->shot();
                // Notes a shot only when it changes and passes over 0, so 1, 1, 2, 2, 3, 4 is
                // stored as 1, 2, 3, 4. A jump back to an earlier shot would be added again and
                // fail the comparison.
                if (s && (shots.empty() || shots.back() != s)) shots.push_back(s);
                return world->state == World::State::DRIVING;
            },
            16 * 60));
        EXPECT_EQ(shots, (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(toast_text(), Lang::t("Welcome, ") + "Asha!");
        // The hands are measured some frames into the drive, not at the moment of the handover.
        frames(24);
        Vehicle* veh = world->active_vehicle;
        DriverRig* rig = world->driver->rig;
        ASSERT_TRUE(rig);
        EXPECT_EQ(world->driver->parent(), veh);
        EXPECT_LT(glm::length(rig->bone_pos("Hand.L") - veh->marker("GripL")), 0.17f);
        EXPECT_LT(glm::length(rig->bone_pos("Hand.R") - veh->marker("GripR")), 0.17f);
    }
}

TEST_F(IntroWorldTest, VisitorsWaitAtTheStartDressedInWhatTheShopSells) {
    ASSERT_TRUE(world->tourists);
    ride("car");
    world->intro->skip();
    frames(2);
    int near = 0, dressed = 0;
    const glm::vec3 at = world->active_vehicle->global_position();
    for (const VisitorHandle& h : world->tourists->people()) {
        Tourists::Person* p = world->tourists->entry(h);
        ASSERT_TRUE(p && p->rig);
        if (glm::distance(p->rig->global_position(), at) > 40.0f) continue;
        ++near;
        EXPECT_TRUE(p->rig->is_visible_in_tree());
        // A visitor without a Wear node, or without a jacket piece, still counts as near but not
        // as dressed: six near with four in jackets passes, six near with three does not.
        if (Wear* w = p->rig->find<Wear>("Wear", false))
            if (!w->wearing("jacket").empty() && w->piece("jacket")) ++dressed;
    }
    EXPECT_GE(near, 4);
    EXPECT_GE(dressed, 4);
}
