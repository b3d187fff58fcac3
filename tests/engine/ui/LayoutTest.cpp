/*
 * Lays out small control trees and compares the resulting rectangles with figures worked out by
 * hand. Each test hangs controls on one UI layer, sets their offsets or minimum sizes, calls
 * layout and then reads positions and sizes, which are stale until that call. Some heights depend
 * on a width found in the same pass, so flowing items and wrapped text may need a second layout to
 * settle. The view is 1280 x 720, where a unit is one pixel, except in the test that changes the
 * scale.
 */
#include <gtest/gtest.h>

#include "UiTestFonts.h"
#include "engine/core/SceneTree.h"
#include "engine/ui/CenterContainer.h"
#include "engine/ui/ColorRect.h"
#include "engine/ui/FlowContainer.h"
#include "engine/ui/Gui.h"
#include "engine/ui/HBoxContainer.h"
#include "engine/ui/Label.h"
#include "engine/ui/MarginContainer.h"
#include "engine/ui/ScrollContainer.h"
#include "engine/ui/UiLayer.h"
#include "engine/ui/VBoxContainer.h"

using namespace hv;

namespace {

class LayoutTest : public ::testing::Test {
protected:
    LayoutTest() : gui(tree) {
        hvtest::use_game_fonts();
        layer = tree.root()->add<UiLayer>("Hud", 1);
        gui.set_window_size({1280, 720});
    }
    // The tree owns the control, so the returned pointer is only for setting it up and reading it
    // back.
    template <typename T> T* add(Node* parent, glm::vec2 min = {0, 0}) {
        T* c = parent->add<T>();
        c->custom_minimum_size = min;
        return c;
    }
    SceneTree tree;
    Gui gui;
    UiLayer* layer;
};

// The rectangle is x, y, width and height in view units, unlike offsets, which name four edges.
// The tolerance allows for float rounding.
void expect_rect(const Control* c, glm::vec4 want) {
    const glm::vec4 r = c->global_rect();
    EXPECT_NEAR(r.x, want.x, 0.01f) << c->name();
    EXPECT_NEAR(r.y, want.y, 0.01f) << c->name();
    EXPECT_NEAR(r.z, want.z, 0.01f) << c->name();
    EXPECT_NEAR(r.w, want.w, 0.01f) << c->name();
}

} // namespace

TEST_F(LayoutTest, AnchorsAndOffsetsPlaceAgainstTheView) {
    struct Case {
        Control::Preset preset;
        glm::vec4 offsets;
        glm::vec4 want; // x, y, w, h in units on a 1280 x 720 view
    } cases[] = {
        // The HUD's speed line: 256 x 56, 24 from the right edge, 40 above the bottom.
        {Control::Preset::BOTTOM_RIGHT, {-280, -96, -24, -40}, {1000, 624, 256, 56}},
        {Control::Preset::TOP_CENTER, {-320, 12, 320, 48}, {320, 12, 640, 36}},
        {Control::Preset::TOP_LEFT, {14, 10, 140, 38}, {14, 10, 126, 28}},
        {Control::Preset::CENTER, {-320, -60, 320, -24}, {320, 300, 640, 36}},
        {Control::Preset::FULL_RECT, {0, 0, 0, 0}, {0, 0, 1280, 720}},
        {Control::Preset::BOTTOM_WIDE, {10, -30, -10, 0}, {10, 690, 1260, 30}},
    };
    for (auto& c : cases) {
        auto* r = add<ColorRect>(layer);
        r->set_anchors_preset(c.preset);
        // Offsets are measured from the anchors. At the bottom right, -280 and -24 give 1280 - 280
        // = 1000 for x and 280 - 24 = 256 for the width.
        r->set_offsets(c.offsets);
        gui.layout();
        expect_rect(r, c.want);
    }
}

TEST_F(LayoutTest, MinimumSizeGrowsByDirection) {
    struct Case {
        GrowDirection dir;
        float want_x;
    } cases[] = {{GrowDirection::END, 100}, {GrowDirection::BEGIN, 40}, {GrowDirection::BOTH, 70}};
    for (auto& c : cases) {
        auto* r = add<ColorRect>(layer, {60, 0});
        // Left and right are both 100, so the control has no width of its own and the minimum of
        // 60 must go somewhere. Growing towards the end gives 100 to 160, towards the beginning 40
        // to 100, and both ways 70 to 130.
        r->set_offsets({100, 0, 100, 10});
        r->grow_horizontal = c.dir;
        gui.layout();
        EXPECT_FLOAT_EQ(r->global_rect().x, c.want_x);
        EXPECT_FLOAT_EQ(r->size().x, 60);
    }
}

TEST_F(LayoutTest, BoxesSeparateAndShareTheSpareLength) {
    auto* row = add<HBoxContainer>(layer);
    row->set_offsets({0, 0, 400, 50});
    row->separation = 10;
    auto* a = add<ColorRect>(row, {50, 20});
    auto* b = add<ColorRect>(row, {30, 20});
    auto* c = add<ColorRect>(row, {40, 20});
    b->size_flags_horizontal = SizeFlags::EXPAND_FILL;
    c->size_flags_horizontal = SizeFlags::EXPAND_FILL;
    // The ratio shares out only the spare length, on top of each minimum size. Against the default
    // of one it takes three parts in four.
    c->size_flags_stretch_ratio = 3.0f;
    // Shrinking keeps the child's own height of 20 and centres it in the row of 50, so it starts
    // at (50 - 20) / 2 = 15.
    c->size_flags_vertical = SizeFlags::SHRINK_CENTER;
    gui.layout();
    // 400 - 2 × 10 - 120 = 260 spare: b gets a quarter, c three quarters.
    expect_rect(a, {0, 0, 50, 50});
    // The child starts after 50 + 10 = 60 and is 95 wide, so the next one starts at 60 + 95 + 10 =
    // 165 and ends at 400, the row's edge.
    expect_rect(b, {60, 0, 30 + 65, 50});
    expect_rect(c, {165, 15, 40 + 195, 20});
    // Widths add up along the row together with two gaps of 10, while the height is that of the
    // tallest child.
    EXPECT_EQ(row->combined_minimum_size(), glm::vec2(50 + 30 + 40 + 20, 20));

    auto* col = add<VBoxContainer>(layer);
    col->set_offsets({0, 100, 0, 100});
    col->separation = 6;
    add<ColorRect>(col, {80, 10});
    auto* hidden = add<ColorRect>(col, {10, 500});
    hidden->hide();
    auto* last = add<ColorRect>(col, {20, 14});
    gui.layout();
    // The column was given no size and grows to its minimum: 80 across, and 10 + 6 + 14 = 30 down.
    // The hidden child adds no separation either.
    EXPECT_EQ(col->size(), glm::vec2(80, 30)); // the hidden child takes no room
    expect_rect(last, {0, 116, 80, 14});
}

TEST_F(LayoutTest, FlowWrapsToTheWidth) {
    auto* flow = add<FlowContainer>(layer);
    flow->set_offsets({0, 0, 250, 0});
    flow->h_separation = 10;
    flow->v_separation = 5;
    std::vector<ColorRect*> items;
    // Heights alternate between 20 and 30, so a line has to take its height from its tallest item.
    for (int i = 0; i < 5; ++i)
        items.push_back(add<ColorRect>(flow, {70, 20 + 10 * (i % 2)}));
    gui.layout();
    gui.layout(); // the height follows the width worked out the frame before
    // 70 + 10 + 70 + 10 + 70 = 230 fits, the fourth goes to a new line.
    expect_rect(items[2], {160, 0, 70, 20});
    // The first line is 30 high, so the second starts at 30 + 5 = 35. With two lines of 30 and one
    // gap the container is 65 high.
    expect_rect(items[3], {0, 35, 70, 30});
    expect_rect(items[4], {80, 35, 70, 20});
    EXPECT_FLOAT_EQ(flow->size().y, 65);
}

TEST_F(LayoutTest, MarginCentreAndScrollContainers) {
    auto* m = add<MarginContainer>(layer);
    m->set_offsets({0, 0, 300, 200});
    // The margins are left, top, right and bottom. The inner box is 300 - 10 - 30 = 260 wide and
    // 200 - 20 - 40 = 140 high.
    m->margins = {10, 20, 30, 40};
    auto* inner = add<CenterContainer>(m);
    auto* dot = add<ColorRect>(inner, {20, 10});
    gui.layout();
    expect_rect(inner, {10, 20, 260, 140});
    // Centred in the inner box: 10 + (260 - 20) / 2 = 130 and 20 + (140 - 10) / 2 = 85.
    expect_rect(dot, {130, 85, 20, 10});

    auto* scroll = add<ScrollContainer>(layer);
    scroll->set_offsets({400, 0, 600, 100});
    auto* list = add<VBoxContainer>(scroll);
    for (int i = 0; i < 10; ++i)
        add<ColorRect>(list, {10, 30});
    gui.layout();
    EXPECT_FLOAT_EQ(list->size().x, 200); // the content takes the full width
    // Ten rows of 30 and nine gaps of 4 make 336, of which 100 is visible, leaving 236 to scroll.
    EXPECT_FLOAT_EQ(scroll->max_scroll(), 10 * 30 + 9 * 4 - 100);
    // A value far beyond the end is clamped to the maximum, and the content then sits that far
    // above the container.
    scroll->set_scroll(1e6f);
    gui.layout();
    EXPECT_FLOAT_EQ(list->position().y, -scroll->max_scroll());
}

// The unit is the smaller of width / 1280 and height / 720, times the factor, and the view is the
// window divided by it. A 768 x 1024 window gives 0.6 × 1.333333 = 0.8 and a view of 960 x 1280. A
// window with no width falls back to a unit of 1 rather than dividing by zero.
TEST_F(LayoutTest, ScaleFactorSetsUnitsAndTheCanvas) {
    struct Case {
        glm::ivec2 window;
        float factor;
        float unit;
        glm::vec2 view;
    } cases[] = {
        {{1280, 720}, 1.0f, 1.0f, {1280, 720}},       {{1920, 1080}, 1.0f, 1.5f, {1280, 720}},
        {{1024, 768}, 1.0f, 0.8f, {1280, 960}},       {{768, 1024}, 1.333333f, 0.8f, {960, 1280}},
        {{844, 390}, 1.476923f, 0.8f, {1055, 487.5}}, {{0, 300}, 1.0f, 1.0f, {0, 300}},
    };
    int told = 0;
    gui.size_changed.connect([&] { ++told; });
    auto* panel = add<ColorRect>(layer);
    panel->set_anchors_preset(Control::Preset::BOTTOM_RIGHT);
    panel->set_offsets({-100, -50, 0, 0});
    for (auto& c : cases) {
        // Going through another size first makes every case a real change, even the one equal to
        // the fixture's size. The counter is cleared afterwards so that only the case's own signal
        // counts.
        gui.set_window_size({1, 1});
        told = 0;
        gui.set_window_size(c.window);
        gui.set_content_scale_factor(c.factor);
        EXPECT_GT(told, 0);
        EXPECT_NEAR(gui.unit_px(), c.unit, 1e-3f);
        EXPECT_NEAR(gui.view_size().x, c.view.x, 0.1f);
        EXPECT_NEAR(gui.view_size().y, c.view.y, 0.1f);
        // In pixels the corner panel still ends at the window's corner.
        const DrawList& dl = gui.build_draw_list();
        // The list is still built for the window without width, but there is no corner to compare.
        if (c.window.x == 0) continue;
        ASSERT_FALSE(dl.vertices().empty());
        // It starts far below any real coordinate, so the first vertex replaces it.
        glm::vec2 hi{-1e9f};
        for (auto& v : dl.vertices())
            hi = glm::max(hi, v.pos);
        EXPECT_NEAR(hi.x, c.window.x, 0.5f);
        EXPECT_NEAR(hi.y, c.window.y, 0.5f);
    }
}

TEST_F(LayoutTest, WrappingLabelGrowsInHeight) {
    auto* box = add<VBoxContainer>(layer);
    box->set_offsets({0, 0, 160, 0});
    auto* one = add<Label>(box);
    one->text = "Short";
    auto* many = add<Label>(box);
    many->text = "Press F to get out and walk. F again by the car to get back in.";
    many->autowrap = true;
    gui.layout();
    // The first pass gives the label its width, and only then can the number of lines, and so the
    // height, be known.
    gui.layout();
    // More than two and a half times the height of a single line means that the text broke into
    // three or more.
    EXPECT_GT(many->size().y, 2.5f * one->size().y);
    EXPECT_FLOAT_EQ(many->size().x, 160);
}

TEST_F(LayoutTest, ANewWrappingLabelSitsAtTheBottomOfItsColumnFromItsFirstLayout) {
    // As a chat log adds its lines: a column aligned to its end, a wrapping line
    // given its width, laid out once.
    auto* box = add<VBoxContainer>(layer);
    box->set_offsets({0, 0, 300, 200});
    box->alignment = BoxContainer::Align::END;
    auto* line = add<Label>(box);
    line->text = "Priya: see you at the lake";
    line->autowrap = true;
    // The width is known before layout through the minimum size, so the text can be wrapped and
    // measured in the very first pass.
    line->custom_minimum_size.x = 300;
    gui.layout();
    // A label wrapped at too small a width would come out much taller than this. The check after
    // it puts the label's lower edge at 200, the bottom of the column.
    EXPECT_LT(line->size().y, 40.0f);
    EXPECT_NEAR(line->position().y + line->size().y, 200.0f, 0.01f);
}
