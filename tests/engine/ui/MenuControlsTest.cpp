// The slider, the on/off switch and the drop-down list the settings screen is made of.
#include <gtest/gtest.h>

#include "engine/core/SceneTree.h"
#include "engine/ui/Gui.h"
#include "engine/ui/OptionButton.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Switch.h"
#include "engine/ui/UiLayer.h"

using namespace hv;

namespace {

InputEvent click_at(bool down, glm::vec2 px) { return InputEvent::mouse_button(MouseButton::LEFT, down, px); }

// Holds a bare scene tree with one UI layer in a 1280x720 window. Members are destroyed in reverse
// order, so the Gui goes before the tree it was built on; keep tree declared first. layer is a
// plain pointer that the fixture never deletes.
class MenuControls : public ::testing::Test {
protected:
    void SetUp() override {
        gui = std::make_unique<Gui>(tree);
        gui->set_window_size({1280, 720});
        layer = tree.root()->add<UiLayer>("Layer", 1);
    }
    // Steps the tree once, then lays out. Call it after placing a control, so that clicks meet its
    // final rectangle, and after opening or closing a popup, before checking the result.
    void frame() {
        tree.iteration_dt(SceneTree::PHYSICS_DT);
        gui->layout();
    }
    SceneTree tree;
    std::unique_ptr<Gui> gui;
    UiLayer* layer = nullptr;
};

} // namespace

TEST_F(MenuControls, SliderSnapsToItsStepsAndSaysWhenADragEnds) {
    auto* s = layer->add<Slider>("S");
    s->min_value = 50;
    s->max_value = 100;
    s->step = 5;
    s->set_anchors_and_offsets(glm::vec4(0.0f), {100, 100, 330, 132});
    frame();
    std::vector<float> seen;
    int ended = 0;
    s->value_changed.connect([&](float v) { seen.push_back(v); });
    s->drag_ended.connect([&]() { ++ended; });
    struct Case {
        float in, out;
    };
    // Steps count from min_value: 53 is 0.6 of a step above 50 and rounds up to 55, while 77.4 is
    // 5.48 steps up and rounds down to 75. 7 and 900 are clamped to the ends.
    for (const Case& c : {Case{52, 50}, Case{53, 55}, Case{7, 50}, Case{900, 100}, Case{77.4f, 75}}) {
        s->set_value_no_signal(c.in);
        EXPECT_FLOAT_EQ(s->value(), c.out) << c.in;
    }
    EXPECT_TRUE(seen.empty());
    // A drag from the left end to the right end: steps on the way, one end.
    gui->handle_input(click_at(true, {105, 116}));
    // The last case left 75, so reading 50 here shows that the press alone moves the value, before
    // any motion.
    EXPECT_FLOAT_EQ(s->value(), 50.0f);
    gui->handle_input(InputEvent::motion({215, 116}, {110, 0}));
    gui->handle_input(InputEvent::motion({330, 116}, {115, 0}));
    EXPECT_FLOAT_EQ(s->value(), 100.0f);
    EXPECT_EQ(ended, 0);
    gui->handle_input(click_at(false, {330, 116}));
    EXPECT_EQ(ended, 1);
    EXPECT_GE(seen.size(), 2u);
    // Locked: clicks change nothing.
    s->editable = false;
    // On an editable slider this press would give 50, as it did above, so a value still at 100
    // proves the lock.
    gui->handle_input(click_at(true, {105, 116}));
    gui->handle_input(click_at(false, {105, 116}));
    EXPECT_FLOAT_EQ(s->value(), 100.0f);
}

TEST_F(MenuControls, SwitchFlipsOnAClickOrEnter) {
    auto* sw = layer->add<Switch>("W");
    sw->set_anchors_and_offsets(glm::vec4(0.0f), {10, 10, 62, 40});
    frame();
    std::vector<bool> seen;
    sw->toggled.connect([&](bool on) { seen.push_back(on); });
    gui->handle_input(click_at(true, {30, 25}));
    gui->handle_input(click_at(false, {30, 25}));
    EXPECT_TRUE(sw->is_on());
    // Enter goes to the focused control, so the switch takes focus first.
    sw->grab_focus();
    gui->handle_input(InputEvent::key(Key::ENTER, true));
    EXPECT_FALSE(sw->is_on());
    // This turns the switch from off to on, yet seen must still hold just the click and the Enter.
    sw->set_on_no_signal(true);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(MenuControls, DropDownOpensOverTheLayerAndPicks) {
    auto* o = layer->add<OptionButton>("O");
    for (const char* t : {"Auto", "Low", "Medium", "High", "Custom"})
        o->add_item(t);
    o->set_anchors_and_offsets(glm::vec4(0.0f), {100, 100, 330, 138});
    frame();
    // Nothing has called select yet: adding items to an empty list leaves the first one selected
    // and shown.
    EXPECT_EQ(o->selected(), 0);
    EXPECT_EQ(o->text, "Auto");
    std::vector<int> picked;
    o->item_selected.connect([&](int i) { picked.push_back(i); });
    o->pressed.emit();
    ASSERT_TRUE(o->popup_open());
    frame();
    auto items = o->popup_items();
    ASSERT_EQ(items.size(), 5u);
    // Escape closes without a pick; so does a click beside the list.
    gui->handle_input(InputEvent::key(Key::ESCAPE, true));
    frame();
    EXPECT_FALSE(o->popup_open());
    o->pressed.emit();
    frame();
    gui->handle_input(click_at(true, {1200, 700}));
    frame();
    EXPECT_FALSE(o->popup_open());
    EXPECT_TRUE(picked.empty());
    // A pick.
    o->pressed.emit();
    frame();
    // The list was closed and opened again, so its items are fetched anew rather than taken from
    // the earlier vector.
    o->popup_items()[1]->pressed.emit();
    frame();
    EXPECT_FALSE(o->popup_open());
    EXPECT_EQ(o->selected(), 1);
    EXPECT_EQ(o->text, "Low");
    EXPECT_EQ(picked, (std::vector<int>{1}));
    // Showing a stored value says nothing.
    o->select(3);
    EXPECT_EQ(picked.size(), 1u);
    // 99 is past the five items, so the selection is cleared to -1 instead of staying at 3.
    o->select(99);
    EXPECT_EQ(o->selected(), -1);
}
