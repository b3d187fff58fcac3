/*
 * Sends made-up mouse, touch, key and text events through a SceneTree and checks what the Gui and
 * its controls do with them. An event goes first to the nodes' input pass, then to the controls,
 * and what they leave reaches the unhandled pass. A Watcher node counts events in the outer two
 * passes, so a count of zero in the last one means that a control took them. The tests share a
 * fixture with a platform that has no window, a 1280 x 720 view and one UI layer.
 */
#include <gtest/gtest.h>

#include "UiTestFonts.h"
#include "engine/core/SceneTree.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Button.h"
#include "engine/ui/ColorRect.h"
#include "engine/ui/Gui.h"
#include "engine/ui/LineEdit.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollContainer.h"
#include "engine/ui/UiLayer.h"
#include "engine/ui/VBoxContainer.h"

using namespace hv;

namespace {

// Sees events in the node passes, the way the world's handlers do.
class Watcher : public Node {
public:
    Watcher() : Node("Watcher") {}
    // Returning false lets the event go on, so watching doesn't change the routing. Motion is left
    // out so that a click counts as exactly two events.
    bool input(const InputEvent& ev) override {
        if (ev.type != InputEvent::Type::MOUSE_MOTION) ++seen;
        return false;
    }
    bool unhandled_input(const InputEvent& ev) override {
        if (ev.type != InputEvent::Type::MOUSE_MOTION) ++unhandled;
        return false;
    }
    int seen = 0, unhandled = 0;
};

class InputTest : public ::testing::Test {
protected:
    InputTest() : platform(1280, 720), gui(tree, &platform) {
        hvtest::use_game_fonts();
        watcher = tree.root()->add<Watcher>();
        layer = tree.root()->add<UiLayer>("Menu", 2);
    }
    // Offsets are left, top, right and bottom, not a position and a size: {200, 0, 300, 100} is
    // 100 units wide.
    ColorRect* rect(Node* parent, glm::vec4 offsets, MouseFilter f) {
        auto* r = parent->add<ColorRect>();
        r->set_offsets(offsets);
        r->mouse_filter = f;
        return r;
    }
    // A click is two routed events, press and release, which is why the counts in the tests go up
    // by two.
    void click(glm::vec2 p) {
        tree.route_input(InputEvent::mouse_button(MouseButton::LEFT, true, p));
        tree.route_input(InputEvent::mouse_button(MouseButton::LEFT, false, p));
    }
    void key(int32_t code, bool shift = false) {
        InputEvent e = InputEvent::key(code, true);
        e.shift = shift;
        tree.route_input(e);
        InputEvent up = InputEvent::key(code, false);
        up.shift = shift;
        tree.route_input(up);
    }
    // Members are built in the order they are declared, and gui takes both the tree and the
    // platform, so it has to come after them. It is also destroyed before them.
    HeadlessPlatform platform;
    SceneTree tree;
    Gui gui;
    // Both raw pointers refer to nodes owned by the tree, so they are good for as long as the
    // fixture lives.
    Watcher* watcher;
    UiLayer* layer;
};

struct Clicks : public ColorRect {
    Clicks() : ColorRect("Clicks") {}
    // This returns false even for a press it counts. Whether the event stops here is then left to
    // the mouse filter.
    bool gui_input(const InputEvent& ev) override {
        if (ev.type == InputEvent::Type::MOUSE_BUTTON && ev.pressed) {
            ++presses;
            last = ev.position;
        }
        return false;
    }
    int presses = 0;
    glm::vec2 last{0.0f};
};

} // namespace

TEST_F(InputTest, ThreePassesAndMouseFilters) {
    auto* stop = rect(layer, {0, 0, 100, 100}, MouseFilter::STOP);
    auto* pass = rect(layer, {200, 0, 300, 100}, MouseFilter::PASS);
    auto* ignore = rect(layer, {400, 0, 500, 100}, MouseFilter::IGNORE);
    struct Case {
        glm::vec2 at;
        int unhandled; // presses and releases left for the last pass
    } cases[] = {
        {{50, 50}, 0},   // stop takes the click
        {{250, 50}, 2},  // pass sees it and lets it on
        {{450, 50}, 2},  // ignore is not there for the pointer
        {{900, 500}, 2}, // nothing under the pointer
    };
    for (auto& c : cases) {
        // The counters run on between clicks, so they are cleared to make each case stand alone.
        watcher->seen = watcher->unhandled = 0;
        click(c.at);
        EXPECT_EQ(watcher->seen, 2) << c.at.x; // the pre-GUI pass sees every event
        // Zero means that both halves of the click were taken; two means that neither was.
        EXPECT_EQ(watcher->unhandled, c.unhandled) << c.at.x;
    }
    // Keys with nothing focused go straight through.
    watcher->unhandled = 0;
    key(Key::W);
    EXPECT_EQ(watcher->unhandled, 2);
    (void)stop;
    (void)pass;
    (void)ignore;
}

TEST_F(InputTest, PassBubblesToTheParentAndPositionsAreLocal) {
    auto* parent = layer->add<Clicks>();
    parent->set_offsets({100, 100, 400, 400});
    // The child covers 110 to 160 across and 120 to 170 down, so the press at (130, 150) lands on
    // it first and reaches the parent only by bubbling.
    auto* child = rect(parent, {10, 20, 60, 70}, MouseFilter::PASS);
    watcher->unhandled = 0;
    gui.set_window_size({2560, 1440}); // two pixels a unit
    // Events arrive in window pixels. Pixel (260, 300) is unit (130, 150), and less the parent's
    // corner at (100, 100) that is the (30, 50) expected below.
    tree.route_input(InputEvent::mouse_button(MouseButton::LEFT, true, {2 * 130, 2 * 150}));
    EXPECT_EQ(parent->presses, 1);
    EXPECT_EQ(parent->last, glm::vec2(30, 50));
    EXPECT_EQ(watcher->unhandled, 0); // the parent stops it
    (void)child;
}

TEST_F(InputTest, HigherLayersAndLaterSiblingsAreOnTop) {
    // This layer is added after the fixture's but has the lower order, 1 against 2, so the order
    // decides what is on top and not the time of adding.
    auto* low = tree.root()->add<UiLayer>("Low", 1);
    auto* under = low->add<Clicks>();
    under->set_offsets({0, 0, 200, 200});
    auto* top = layer->add<Clicks>();
    top->set_offsets({0, 0, 100, 100});
    auto* sibling = layer->add<Clicks>();
    sibling->set_offsets({50, 50, 150, 150});
    // All three rectangles contain (75, 75), and the later sibling in the upper layer wins. Only
    // top and under contain (20, 20), and only under contains (180, 180).
    click({75, 75});
    click({20, 20});
    click({180, 180});
    EXPECT_EQ(sibling->presses, 1);
    EXPECT_EQ(top->presses, 1);
    EXPECT_EQ(under->presses, 1);
    // A paused layer takes nothing; one made to run always still does.
    tree.set_paused(true);
    low->set_process_mode(ProcessMode::ALWAYS);
    // With the tree paused this layer is skipped by the pointer, so the click falls through to the
    // one below.
    layer->set_process_mode(ProcessMode::PAUSABLE);
    click({20, 20});
    EXPECT_EQ(top->presses, 1);
    EXPECT_EQ(under->presses, 2);
    layer->set_process_mode(ProcessMode::ALWAYS);
    click({20, 20});
    EXPECT_EQ(top->presses, 2);
}

TEST_F(InputTest, ButtonsPressOnReleaseInsideAndToggleInGroups) {
    auto* b = layer->add<Button>("Go", "Go");
    b->set_offsets({0, 0, 100, 40});
    int pressed = 0;
    b->pressed.connect([&] { ++pressed; });
    click({50, 20});
    EXPECT_EQ(pressed, 1);
    // Pressed, then dragged off before letting go: no press.
    tree.route_input(InputEvent::mouse_button(MouseButton::LEFT, true, {50, 20}));
    // The pointer moves by (250, 280) from (50, 20) to (300, 300), well outside the button, before
    // the release.
    tree.route_input(InputEvent::motion({300, 300}, {250, 280}));
    tree.route_input(InputEvent::mouse_button(MouseButton::LEFT, false, {300, 300}));
    EXPECT_EQ(pressed, 1);
    b->set_disabled(true);
    click({50, 20});
    EXPECT_EQ(pressed, 1);

    auto group = std::make_shared<ButtonGroup>();
    std::vector<Button*> tabs;
    for (int i = 0; i < 3; ++i) {
        auto* t = layer->add<Button>("Tab", "Tab");
        // Tabs are 90 wide and start 100 apart, so x = 210 hits the first and x = 410 the third.
        t->set_offsets({200.0f + 100 * i, 0, 290.0f + 100 * i, 40});
        t->set_button_group(group);
        tabs.push_back(t);
    }
    click({210, 20});
    click({410, 20});
    // Buttons in a group can't be released by clicking them again, otherwise the group could end
    // up with none pressed.
    click({410, 20}); // the one that is down stays down
    EXPECT_FALSE(tabs[0]->is_pressed());
    EXPECT_TRUE(tabs[2]->is_pressed());
    EXPECT_EQ(group->pressed_button(), tabs[2]);
}

TEST_F(InputTest, TouchPressesControlsOnceAndScrollDragCancelsThePress) {
    auto* b = layer->add<Button>("Go", "Go");
    b->set_offsets({0, 0, 100, 40});
    int pressed = 0;
    b->pressed.connect([&] { ++pressed; });
    tree.route_input(InputEvent::touch(0, true, {50, 20}));
    // The platform's mouse copy of the same touch is marked and left alone.
    InputEvent copy = InputEvent::mouse_button(MouseButton::LEFT, true, {50, 20});
    // The button is already held by the touch. The marked copy passes the controls untouched and
    // shows up in the last pass, so one tap can't press twice.
    copy.from_touch = true;
    watcher->unhandled = 0;
    tree.route_input(copy);
    EXPECT_EQ(watcher->unhandled, 1);
    tree.route_input(InputEvent::touch(0, false, {50, 20}));
    EXPECT_EQ(pressed, 1);

    auto* scroll = layer->add<ScrollContainer>();
    scroll->set_offsets({500, 0, 700, 200});
    auto* list = scroll->add<VBoxContainer>();
    Button* first = nullptr;
    // Ten items of 50 units are far taller than the 200 unit window, so there is room to scroll.
    for (int i = 0; i < 10; ++i) {
        auto* item = list->add<Button>("Item", "Item");
        item->custom_minimum_size = {0, 50};
        if (!first) first = item;
    }
    int item_presses = 0;
    first->pressed.connect([&] { ++item_presses; });
    // A tap that jitters a little still presses the item.
    tree.route_input(InputEvent::touch(1, true, {600, 30}));
    // Three units of movement is still a tap: nothing scrolls and the press survives.
    tree.route_input(InputEvent::drag(1, {600, 27}, {0, -3}));
    tree.route_input(InputEvent::touch(1, false, {600, 27}));
    EXPECT_EQ(item_presses, 1);
    EXPECT_FLOAT_EQ(scroll->scroll(), 0);
    // A real drag scrolls and the press it started on is dropped.
    tree.route_input(InputEvent::touch(1, true, {600, 30}));
    tree.route_input(InputEvent::drag(1, {600, 25}, {0, -5}));
    // The two moves add up to 5 + 15 = 20 units, and the content follows the whole way. The finger
    // ends at y = 10, still over the first item, which now spans -20 to 30, so the press was
    // dropped because of the drag and not because the finger left.
    tree.route_input(InputEvent::drag(1, {600, 10}, {0, -15}));
    tree.route_input(InputEvent::touch(1, false, {600, 10}));
    EXPECT_FLOAT_EQ(scroll->scroll(), 20);
    EXPECT_EQ(item_presses, 1);
    // The wheel scrolls too.
    InputEvent wheel = InputEvent::mouse_button(MouseButton::WHEEL_DOWN, true, {600, 100});
    tree.route_input(wheel);
    EXPECT_FLOAT_EQ(scroll->scroll(), 20 + scroll->scroll_step);
}

TEST_F(InputTest, TabMovesFocusInOrderAndClicksFocus) {
    auto* a = layer->add<LineEdit>("Name");
    a->set_offsets({0, 0, 200, 44});
    auto* b = layer->add<Button>("Ok", "Ok");
    b->set_offsets({0, 60, 100, 100});
    auto* skip = layer->add<Button>("Hud", "Hud");
    // This button and the hidden one below sit between or after the others in tree order, and Tab
    // has to step over both.
    skip->focus_mode = FocusMode::NONE;
    auto* c = layer->add<Button>("Cancel", "Cancel");
    c->set_offsets({0, 120, 100, 160});
    auto* gone = layer->add<Button>("Hidden", "Hidden");
    gone->hide();
    std::vector<Control*> seen;
    // Three controls can take focus, so the fourth Tab wraps from the last to the first.
    for (int i = 0; i < 4; ++i) {
        key(Key::TAB);
        seen.push_back(gui.focus_owner());
    }
    EXPECT_EQ(seen, (std::vector<Control*>{a, b, c, a}));
    key(Key::TAB, true);
    EXPECT_EQ(gui.focus_owner(), c);
    click({100, 20});
    EXPECT_EQ(gui.focus_owner(), a);
    // Enter on a focused button presses it.
    int pressed = 0;
    b->pressed.connect([&] { ++pressed; });
    b->grab_focus();
    // The helper sends a press and a release, yet the button must fire once.
    key(Key::ENTER);
    EXPECT_EQ(pressed, 1);
    // Hiding the focused control drops the focus, and so does taking it out of the tree.
    b->hide();
    EXPECT_EQ(gui.focus_owner(), nullptr);
    c->grab_focus();
    // The returned pointer keeps the control alive, so the focus is lost through the removal
    // itself and not through destruction.
    auto out = layer->remove_child(c);
    EXPECT_EQ(gui.focus_owner(), nullptr);
    // Keys typed into a focused field stay there.
    a->grab_focus();
    watcher->unhandled = 0;
    key(Key::W);
    EXPECT_EQ(watcher->unhandled, 1); // only the release goes on
    // Escape isn't text, so the field lets both its press and release through: 1 + 2 = 3.
    key(Key::ESCAPE);
    EXPECT_EQ(watcher->unhandled, 3);
}

TEST_F(InputTest, LineEditTypesSelectsAndUsesTheClipboard) {
    auto* e = layer->add<LineEdit>("Chat");
    e->set_offsets({0, 0, 300, 44});
    // The limit counts characters, not bytes. The Hindi word is 6 code points in 18 bytes of
    // UTF-8, so a space and one more letter still fit.
    e->max_length = 8;
    std::string submitted;
    e->text_submitted.connect([&](const std::string& t) { submitted = t; });
    e->grab_focus();
    // Typed text arrives as its own kind of event, apart from the key presses, and may hold
    // several characters at once.
    auto type = [&](const std::string& t) {
        InputEvent ev;
        ev.type = InputEvent::Type::TEXT;
        ev.text = t;
        tree.route_input(ev);
    };
    type("नमस्ते");
    type(" hi\n!!!"); // the line break is dropped, the rest cut at 8 characters
    EXPECT_EQ(e->text(), "नमस्ते h");
    key(Key::BACKSPACE);
    key(Key::HOME);
    // Each Shift+Right extends the selection by one code point. A step of one byte would cut a
    // letter in the middle.
    key(Key::RIGHT, true);
    key(Key::RIGHT, true);
    EXPECT_EQ(e->selected_text(), "नम");
    InputEvent copy = InputEvent::key(Key::C, true);
    copy.ctrl = true;
    tree.route_input(copy);
    EXPECT_EQ(platform.clipboard(), "नम");
    // End moves the caret behind the text and lets go of the selection, so the paste adds to the
    // text. Seven characters are there, leaving room for one of the two on the clipboard.
    key(Key::END);
    InputEvent paste = InputEvent::key(Key::V, true);
    paste.ctrl = true;
    tree.route_input(paste);
    EXPECT_EQ(e->text(), "नमस्ते न"); // a paste is cut at the length limit too
    key(Key::ENTER);
    EXPECT_EQ(submitted, "नमस्ते न");
    // A secret field never copies.
    platform.set_clipboard("");
    e->secret = true;
    // Everything is selected before the copy, so the field has something to copy and holds back
    // only because it is secret.
    e->select_all();
    tree.route_input(copy);
    EXPECT_EQ(platform.clipboard(), "");
    // Broken bytes become replacement characters, never raw bytes.
    e->set_text("ab\xff");
    // The byte 0xFF can't occur in UTF-8. It is replaced by U+FFFD, which is written as these
    // three bytes.
    EXPECT_EQ(e->text(), "ab\xEF\xBF\xBD");
}

TEST_F(InputTest, TooltipShowsAfterTheDelayAndHoverFollowsThePointer) {
    auto* p = layer->add<Panel>();
    p->set_offsets({0, 0, 100, 100});
    p->tooltip_text = "Open the map";
    int entered = 0, exited = 0;
    p->mouse_entered.connect([&] { ++entered; });
    p->mouse_exited.connect([&] { ++exited; });
    tree.route_input(InputEvent::motion({50, 50}, {1, 1}));
    EXPECT_TRUE(p->is_hovered());
    // The tooltip is still hidden after 0.2 seconds of hovering and is up after 0.6, so the test
    // doesn't depend on the exact delay in between.
    tree.iteration_dt(0.2);
    EXPECT_EQ(gui.shown_tooltip(), "");
    tree.iteration_dt(0.2);
    tree.iteration_dt(0.2);
    EXPECT_EQ(gui.shown_tooltip(), "Open the map");
    // Leaving the panel hides the tooltip at once, with no further frame needed, and gives one
    // exit to match the one entry.
    tree.route_input(InputEvent::motion({500, 500}, {1, 1}));
    EXPECT_EQ(gui.shown_tooltip(), "");
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(exited, 1);
}
