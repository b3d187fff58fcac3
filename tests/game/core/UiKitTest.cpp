// The widget kit: the screen-scale rule on real window shapes, the icon table,
// icons on buttons, button kinds and fitted panels.
#include <cmath>

#include <gtest/gtest.h>

#include "game/world/HudFixture.h"
#include "engine/core/SceneTree.h"
#include "engine/render/Texture.h"
#include "engine/ui/Gui.h"
#include "engine/ui/HBoxContainer.h"
#include "engine/ui/Label.h"
#include "engine/ui/LineEdit.h"
#include "engine/ui/Panel.h"
#include "engine/ui/TextureRect.h"
#include "engine/ui/UiLayer.h"
#include "game/core/KitButton.h"
#include "game/core/UiKit.h"

using namespace hv;

namespace {

// One window to try: w, h and the pixel ratio go in, and the expected factor and canvas in units
// come out.
struct ScaleCase {
    int w, h;
    float ratio;
    float factor;
    glm::vec2 canvas; // 0: not checked
};

} // namespace

// The factors follow from two scales. The base scale is the smaller of w / 1280 and h / 720, and
// the factor lifts it to 0.8 CSS pixels per unit where it is lower, up to a cap of 1.6. For 768 x
// 1024 the base is 0.6, so the factor is 0.8 / 0.6 = 1.333 and the canvas 768 / 0.8 = 960 wide.
// For 390 x 844 the base is 0.305 and would need 2.63, so the cap holds and the canvas is 1280 /
// 1.6 = 800 wide. A side of zero gives 1.
TEST(UiKitScale, WorkedWindowShapes) {
    const ScaleCase cases[] = {
        {1280, 720, 1, 1.0f, {1280, 720}},
        {1920, 1080, 1, 1.0f, {1280, 720}},
        {1024, 768, 1, 1.0f, {1280, 960}},
        {768, 1024, 1, 1.333333f, {960, 1280}},
        {844, 390, 1, 1.476923f, {1055, 487.5f}},
        {667, 375, 1, 1.536f, {833.75f, 468.75f}},
        {390, 844, 1, 1.6f, {800, 1731.25f}},
        {568, 320, 1, 1.6f, {800, 450.7f}},
        {800, 450, 1, 1.28f, {1000, 562.5f}},
        {2532, 1170, 3, 1.476923f, {0, 0}},
        {0, 720, 1, 1.0f, {0, 0}},
        {1280, 0, 1, 1.0f, {0, 0}},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " @" << c.ratio);
        const float f = UiKit::scale_for({c.w, c.h}, c.ratio);
        EXPECT_NEAR(f, c.factor, 1e-3f);
        // Rows with a zero canvas test the factor alone: the one with ratio 3 and the two windows
        // with an empty side.
        if (c.canvas.x <= 0.0f) continue;
        SceneTree tree;
        Gui gui(tree);
        gui.set_window_size({c.w, c.h});
        UiKit::apply_scale(&gui);
        const glm::vec2 v = gui.view_size();
        // The table holds rounded canvas sizes, such as 450.7 for 450.704, hence the wide
        // tolerance.
        EXPECT_NEAR(v.x, c.canvas.x, 0.1f);
        EXPECT_NEAR(v.y, c.canvas.y, 0.1f);
        // Never a canvas under 800 x 450 units, never a unit under the base scale.
        EXPECT_GE(v.x, UiKit::MIN_W - 0.01f);
        EXPECT_GE(v.y, UiKit::MIN_H - 0.01f);
    }
    // The phone gets 0.8 CSS pixels per unit where the base scale alone gives 0.54.
    SceneTree tree;
    Gui gui(tree);
    gui.set_window_size({844, 390});
    UiKit::apply_scale(&gui);
    EXPECT_NEAR(gui.unit_px(), 0.8f, 1e-4f);
    // 2532 / 3 = 844 and 1170 / 3 = 390, so a dense screen gets the factor of its CSS size, not of
    // its raw pixels.
    EXPECT_FLOAT_EQ(UiKit::scale_for({2532, 1170}, 3.0f), UiKit::scale_for({844, 390}, 1.0f));
    // A NaN side must end at the neutral factor too; it fails every ordered comparison, so a plain
    // "side <= 0" test would let it through.
    EXPECT_FLOAT_EQ(UiKit::scale_for({NAN, 390}, 1.0f), 1.0f);
}

TEST(UiKitScale, SmallChangesLeaveTheWindowAloneAndCompactStartsUnder600) {
    SceneTree tree;
    Gui gui(tree);
    gui.set_window_size({844, 390});
    gui.set_content_scale_factor(1.474f); // within 0.005 of the rule's 1.477
    int changes = 0;
    // Connected after the setup calls, so the counter sees only what apply_scale causes.
    gui.size_changed.connect([&]() { ++changes; });
    UiKit::apply_scale(&gui);
    EXPECT_EQ(changes, 0);
    EXPECT_FLOAT_EQ(gui.content_scale_factor(), 1.474f);
    // A null Gui must be accepted; returning at all is the check here.
    UiKit::apply_scale(nullptr);

    // The limit is strict and on the height: 600 units is still roomy, 599 is compact.
    EXPECT_FALSE(UiKit::compact_view({1280, 600}));
    EXPECT_TRUE(UiKit::compact_view({1280, 599}));
    auto* layer = tree.root()->add<UiLayer>("L", 1);
    auto* c = layer->add<Control>("C");
    gui.set_window_size({390, 844});
    UiKit::apply_scale(&gui);
    EXPECT_TRUE(UiKit::portrait(c));
    // Compact goes by canvas units, not window pixels: this window is only 390 wide, but its
    // canvas is about 800 x 1731, well over 600 high.
    EXPECT_FALSE(UiKit::compact(c));
    // With no control to ask, the view is the base canvas.
    EXPECT_EQ(UiKit::view(nullptr), glm::vec2(1280, 720));
}

TEST(UiKitIcons, LookupByButtonText) {
    // Outer spaces, a trailing key hint in brackets and a trailing number do not count, so "Shop
    // 42" finds the entry for "Shop". Letter case does count: "MY LOOK" and "My Look" have
    // different icons, and "settings" has none. Text with nothing left after trimming gives an
    // empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"Settings", "gear"},
        {"  Back to Road (R)  ", "road"},
        {"Get Out (F)", "door"},
        {"  Get in / Boat (F)  ", "door"},
        {"Sit  (1)", ""},
        {"MY LOOK", "shirt"},
        {"My Look", "person"},
        {"settings", ""},
        {"Unknown words", ""},
        {"Unknown (F)", ""},
        {" (F)", ""},
        {"", ""},
        {"   ", ""},
        {"Shop  42", "cart"},
    };
    for (auto& [text, icon] : cases)
        EXPECT_EQ(UiKit::icon_for(text), icon) << '"' << text << '"';
    // More texts than icons, because several texts share one, as the two "door" rows above do.
    // Both counts change with the table.
    EXPECT_EQ(UiKit::icon_of().size(), 52u);
    EXPECT_EQ(UiKit::icon_names().size(), 32u);
}

class UiKitBaked : public hvtest::HudTest {};

TEST_F(UiKitBaked, EveryTableIconIsBakedAndLoadsOnce) {
    ASSERT_TRUE(baked.have_assets()) << "the asset bake has not run";
    for (const std::string& n : UiKit::icon_names()) {
        auto t = UiKit::icon(n);
        ASSERT_TRUE(t) << n;
        EXPECT_GE(t->width(), 32) << n;
        // The same pointer, not just an equal picture: a repeated lookup must reuse the loaded
        // texture.
        EXPECT_EQ(UiKit::icon(n).get(), t.get()) << n;
    }
    EXPECT_FALSE(UiKit::icon("no_such_icon"));
    // A name that steps into another folder gives no icon, like an unknown one.
    EXPECT_FALSE(UiKit::icon("../ui/bf_coin"));
}

TEST_F(UiKitBaked, MissingIconLeavesTheButtonAsItWas) {
    auto b = UiKit::button("Some words");
    // A copy taken before the call, since set_icon works on the button in place.
    const glm::vec4 margins = b->style_normal.content_margin;
    UiKit::set_icon(b.get(), "no_such_icon", 20);
    EXPECT_FALSE(UiKit::has_icon(b.get()));
    EXPECT_FALSE(b->ico());
    EXPECT_FALSE(b->icon);
    EXPECT_EQ(b->icon_name, "");
    EXPECT_EQ(b->style_normal.content_margin, margins);
}

TEST_F(UiKitBaked, InlineIconSitsBesideTheShownTextAndKeepsItsRoom) {
    ASSERT_TRUE(baked.have_assets());
    auto* layer = tree.root()->add<UiLayer>("Screen", 1);
    auto* b = static_cast<KitButton*>(layer->add_child(UiKit::button("Settings")));
    // Left, top, right, bottom: a button of 240 x 48, the numbers used in the centring sums below.
    b->set_offsets({100, 100, 340, 148});
    gui->layout();
    ASSERT_TRUE(b->ico());
    EXPECT_TRUE(UiKit::has_icon(b));
    EXPECT_EQ(b->icon_name, "gear");
    EXPECT_EQ(b->icon_px, 20); // the font size 16 + 4
    // Room for the icon on its side in every state.
    for (const StyleBoxFlat* s :
         {&b->style_normal, &b->style_hover, &b->style_pressed, &b->style_focus, &b->style_disabled}) {
        EXPECT_FLOAT_EQ(s->content_margin.x, 18.0f + 20.0f + UiKit::ICON_GAP);
        EXPECT_FLOAT_EQ(s->content_margin.z, 18.0f);
    }
    const float words = b->used_font().text_width(b->shown_text(), b->font_size);
    ASSERT_GT(words, 10.0f);
    // Icon, gap and words are centred as one group, so the icon starts at half of the width left
    // over.
    const float x0 = (240.0f - (20.0f + UiKit::ICON_GAP + words)) * 0.5f;
    EXPECT_NEAR(b->ico_position().x, x0, 0.01f);
    EXPECT_NEAR(b->ico_position().y, (48.0f - 20.0f) * 0.5f, 0.01f);
    EXPECT_EQ(b->ico()->self_modulate, UiKit::TEXT);

    // The icon follows the shown text: a longer translation moves it left.
    b->text = "Settings and a much longer caption";
    gui->layout();
    EXPECT_LT(b->ico_position().x, x0 - 20.0f);
    // However long the caption, the icon must not slide out past the left edge.
    EXPECT_GE(b->ico_position().x, 0.0f);

    // Disabled buttons tint the icon with the disabled text colour.
    b->set_disabled(true);
    gui->layout();
    EXPECT_FLOAT_EQ(b->ico()->self_modulate.a, 0.45f);
}

TEST_F(UiKitBaked, IconOnlyKeepsTheFirstWords) {
    ASSERT_TRUE(baked.have_assets());
    auto b = UiKit::button("Shop");
    UiKit::icon_only(b.get());
    // The second call finds the text already empty and must not overwrite the saved words with it.
    UiKit::icon_only(b.get());
    EXPECT_EQ(b->words, "Shop");
    EXPECT_EQ(b->tooltip_text, "Shop");
    EXPECT_TRUE(b->text.empty());
    EXPECT_TRUE(b->icon);
    // The picture is now the button's own icon, so the inline one is hidden or it would show
    // twice.
    EXPECT_FALSE(b->ico()->visible());
    EXPECT_FLOAT_EQ(b->icon_max_width, 24.0f);
    // Without the text the sides are the plain padding again.
    EXPECT_FLOAT_EQ(b->style_normal.content_margin.x, 18.0f);

    auto plain = UiKit::button("No icon here");
    UiKit::icon_only(plain.get());
    // With no icon to stand in, the text has to stay, or the button would be blank.
    EXPECT_EQ(plain->text, "No icon here");
    EXPECT_TRUE(plain->words.empty());
}

TEST(UiKitPaint, KindsColoursAndSizes) {
    struct KindCase {
        const char* kind;
        glm::vec4 normal_bg;
        glm::vec4 text;
        float border_alpha;
    };
    const KindCase cases[] = {
        {"primary", UiKit::GOLD, {0.1f, 0.08f, 0.03f, 1}, 0.0f},
        {"danger", {0.95f, 0.45f, 0.4f, 0.16f}, {1.0f, 0.8f, 0.76f, 1}, 0.8f},
        {"glass", {0.03f, 0.06f, 0.09f, 0.66f}, UiKit::TEXT, 0.34f},
        {"ghost", {0, 0, 0, 0}, UiKit::TEXT, 0.0f},
        {"normal", {1, 1, 1, 0.09f}, UiKit::TEXT, 0.3f},
        {"anything", {1, 1, 1, 0.09f}, UiKit::TEXT, 0.3f},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        auto b = UiKit::button("Words", c.kind);
        EXPECT_EQ(b->style_normal.bg_color, c.normal_bg);
        EXPECT_EQ(b->font_color, c.text);
        EXPECT_EQ(b->font_disabled_color, glm::vec4(c.text.r, c.text.g, c.text.b, 0.45f));
        // A border of zero width counts as alpha 0, whatever its colour says.
        EXPECT_FLOAT_EQ(b->style_normal.border_color.a * (b->style_normal.border_width.x > 0), c.border_alpha);
        EXPECT_FALSE(b->style_focus.draw_center);
        EXPECT_FLOAT_EQ(b->style_focus.border_width.x, 2.0f);
        EXPECT_FLOAT_EQ(b->style_normal.corner_radius.x, 12.0f);
        EXPECT_GE(b->combined_minimum_size().y, UiKit::TOUCH);
    }
    auto p = UiKit::button("Go", "primary");
    // Hover goes 16% of the way to white, 0.96 to 0.9664 in red; pressed multiplies by 0.84, 0.74
    // to 0.6216 in green.
    EXPECT_NEAR(p->style_hover.bg_color.r, 0.96f + 0.04f * 0.16f, 1e-5f);
    EXPECT_NEAR(p->style_pressed.bg_color.g, 0.74f * 0.84f, 1e-5f);
    EXPECT_FLOAT_EQ(p->style_disabled.bg_color.a, 0.7f);
    UiKit::choose(p.get(), false);
    // Unchoosing a primary button leaves it with the normal look, not its gold one.
    EXPECT_EQ(p->style_normal.bg_color, glm::vec4(1, 1, 1, 0.09f));

    auto e = UiKit::line_edit("Your name");
    EXPECT_GE(e->combined_minimum_size().y, 44.0f);
    EXPECT_EQ(e->style_focus.border_color, UiKit::GOLD);
    auto row = UiKit::header("Settings", [] {});
    auto* back = dynamic_cast<KitButton*>(row->find_child("Back", false));
    ASSERT_TRUE(back);
    EXPECT_GE(back->combined_minimum_size().x, 96.0f);
    EXPECT_GE(back->combined_minimum_size().y, 44.0f);
    auto* title = dynamic_cast<Label*>(row->find_child("Title", false));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->look.color, UiKit::GOLD);
    EXPECT_EQ(title->size_flags_horizontal, SizeFlags::EXPAND_FILL);
    auto t = UiKit::tile("Photos", "camera");
    EXPECT_TRUE(t->tile);
    EXPECT_GE(t->combined_minimum_size().y, UiKit::TOUCH);
    EXPECT_EQ(t->style_hover.content_margin, glm::vec4(6, 9, 6, 7));
    EXPECT_EQ(UiKit::font(0.15f, 1).get(), UiKit::font(0.15f, 1).get());
}

TEST(UiKitFit, PanelFollowsTheViewWhileOnScreen) {
    SceneTree tree;
    Gui gui(tree);
    gui.set_window_size({1280, 720});
    auto* layer = tree.root()->add<UiLayer>("Screen", 1);
    auto* panel = layer->add<Panel>("Panel");
    UiKit::fit(panel, {2000, 900}, 12);
    gui.layout();
    // The wish of 2000 x 900 is cut to the view less 12 on each side: 1280 - 24 = 1256 and 720 -
    // 24 = 696.
    EXPECT_EQ(panel->rect(), glm::vec4(12, 12, 1256, 696));

    gui.set_window_size({1600, 900}); // same 1280 x 720 canvas
    gui.set_window_size({1280, 960}); // a taller canvas: 1280 x 960
    gui.layout();
    // Now 936 units of height are free, so the full 900 fits and is centred: (960 - 900) / 2 = 30.
    EXPECT_EQ(panel->rect(), glm::vec4(12, 30, 1256, 900));

    // A second fit replaces the first wish: (1280 - 600) / 2 = 340 and (960 - 400) / 2 = 280.
    UiKit::fit(panel, {600, 400}, 12);
    gui.layout();
    EXPECT_EQ(panel->rect(), glm::vec4(340, 280, 600, 400));

    // Off screen the hook is gone; put back, it places the panel again.
    auto held = layer->remove_child(panel);
    // Resized while the panel is detached, so only being added again can bring it up to date.
    gui.set_window_size({700, 500});
    layer->add_child(std::move(held));
    UiKit::apply_scale(&gui);
    gui.layout();
    // 700 x 500 at 0.8 pixels per unit is a canvas of 875 x 625, so the panel keeps its full 600 x
    // 400.
    const glm::vec2 v = gui.view_size();
    EXPECT_NEAR(panel->size().x, std::min(600.0f, v.x - 24.0f), 0.01f);
    EXPECT_NEAR(panel->size().y, std::min(400.0f, v.y - 24.0f), 0.01f);
    EXPECT_NEAR(panel->position().x + panel->size().x * 0.5f, v.x * 0.5f, 0.01f);
}
