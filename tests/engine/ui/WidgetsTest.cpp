/*
 * Hangs controls on a screen layer, lets the Gui lay them out or build a draw list, and checks the
 * texts, boxes, colours and vertices that come out. A test places its controls with set_offsets
 * (left, top, right, bottom) before it asks for geometry, since the results are worked out from
 * those boxes. The translation function is shared by the whole program, so the fixture clears it
 * when a test ends.
 */
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "UiTestFonts.h"
#include "engine/core/SceneTree.h"
#include "engine/core/Vfs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas2D.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Label.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/RichTextLine.h"
#include "engine/ui/TextureRect.h"
#include "engine/ui/Translation.h"
#include "engine/ui/UiLayer.h"

using namespace hv;

namespace {

// tree stands before gui because members are built in the order they are declared and gui takes
// the tree in its constructor; they are destroyed in reverse, gui first. layer is a plain pointer
// to a node under the tree's root and is not deleted here.
class WidgetsTest : public ::testing::Test {
protected:
    WidgetsTest() : gui(tree) {
        hvtest::use_game_fonts();
        layer = tree.root()->add<UiLayer>("Screen", 1);
    }
    // A translation lambda set by a test may refer to that test's locals, so it must not stay
    // installed for the next one.
    ~WidgetsTest() override { Translation::set_function(nullptr); }
    SceneTree tree;
    Gui gui;
    UiLayer* layer;
};

// Gives the box around the vertices as left, top, right, bottom, not as a size. An empty list
// hands back the start values, so a box turned inside out (1e9 to -1e9) means nothing was drawn.
glm::vec4 bounds(const DrawList& dl) {
    glm::vec2 lo{1e9f}, hi{-1e9f};
    for (auto& v : dl.vertices()) {
        lo = glm::min(lo, v.pos);
        hi = glm::max(hi, v.pos);
    }
    return {lo.x, lo.y, hi.x, hi.y};
}

} // namespace

TEST_F(WidgetsTest, RichLineTakesOnlyItsOwnTagsAndEscapesFilledValues) {
    auto* line = layer->add<RichTextLine>();
    // Markup the line does not take, such as [b], a bad colour, an oversized picture or a tag
    // without its partner, has to come back whole as one literal text. [lb] and [rb] spell the
    // brackets themselves.
    struct Case {
        std::string markup;
        std::vector<std::string> texts; // "" marks a picture
    } cases[] = {
        {"First visit to [color=#ffcc00]Nainital[/color]!", {"First visit to ", "Nainital", "!"}},
        {"+50 [img=22x22]assets/ui/icons/coins.png[/img]", {"+50 ", ""}},
        {"[b]bold[/b] [url=x]y[/url]", {"[b]bold[/b] [url=x]y[/url]"}},
        {"[color=javascript]x[/color]", {"[color=javascript]x[/color]"}},
        {"[img=99999x1]a.png[/img]", {"[img=99999x1]a.png[/img]"}},
        {"[img]never closed", {"[img]never closed"}},
        {"a [lb]tag[rb] b", {"a [tag] b"}},
        {"[/color] stray", {"[/color] stray"}},
        {"open [ bracket", {"open [ bracket"}},
    };
    for (auto& c : cases) {
        line->text = c.markup;
        auto items = line->items();
        std::vector<std::string> got;
        for (auto& it : items)
            got.push_back(it.text);
        EXPECT_EQ(got, c.texts) << c.markup;
    }
    line->text = "+50 [img=22x22]assets/ui/icons/coins.png[/img]";
    auto items = line->items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].image_size, glm::vec2(22, 22));
    EXPECT_EQ(items[1].image_path, "assets/ui/icons/coins.png");
    // The last two hex digits are the alpha: 80 is 128, so 128 / 255, about 0.502.
    line->text = "[color=#40ff4080]x[/color]";
    EXPECT_NEAR(line->items()[0].color.a, 128 / 255.0f, 1e-4f);

    // A name filled into a message shows as typed, brackets and all.
    const std::string name = "[img]../../etc/passwd[/img][color=#ff0000]x";
    // Unescaped, the name would open a picture and a red run. Escaped, it melts into the plain
    // text around it, which leaves two items: the greeting with the name, and the coloured "ok".
    line->text = "Hi " + RichTextLine::escape(name) + " [color=#00ff00]ok[/color]";
    items = line->items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, "Hi " + name + " ");
    EXPECT_EQ(items[1].text, "ok");
}

TEST_F(WidgetsTest, TextFollowsTheLanguage) {
    auto* label = layer->add<Label>("L", "Settings");
    auto* button = layer->add<Button>("B", "Resume");
    button->set_offsets({0, 100, 0, 100});
    int told = 0;
    // Connected before the function is installed, so told counts that installation as well as the
    // notify_changed further down: two in all.
    Translation::changed().connect([&] { ++told; });
    gui.layout();
    const float english = label->combined_minimum_size().x;
    EXPECT_EQ(label->shown_text(), "Settings");
    std::string lang = "hi";
    Translation::set_function([&](const std::string& s) -> std::string {
        if (lang == "hi" && s == "Settings") return "सेटिंग्स";
        if (lang == "hi" && s == "Resume") return "जारी रखें";
        return s;
    });
    EXPECT_EQ(label->shown_text(), "सेटिंग्स");
    EXPECT_EQ(button->shown_text(), "जारी रखें");
    EXPECT_NE(label->combined_minimum_size().x, english);
    // The lambda holds lang by reference, so its answers change here without Translation noticing;
    // notify_changed has to tell it.
    lang = "en";
    Translation::notify_changed();
    EXPECT_EQ(label->shown_text(), "Settings");
    EXPECT_EQ(told, 2);
    label->auto_translate = false;
    lang = "hi";
    EXPECT_EQ(label->shown_text(), "Settings");
}

TEST_F(WidgetsTest, ModulateHidesAndTintsChildrenClipCutsThem) {
    auto* label = layer->add<Label>("Title", "PAUSED");
    label->set_offsets({100, 100, 400, 140});
    label->font_size = 30;
    gui.set_window_size({1280, 720});
    const DrawList& dl = gui.build_draw_list();
    ASSERT_FALSE(dl.batches().empty());
    EXPECT_TRUE(dl.batches()[0].texture); // glyphs come from an atlas page
    glm::vec4 b = bounds(dl);
    EXPECT_GE(b.x, 100);
    EXPECT_LE(b.z, 400);

    label->modulate = {1, 0, 0, 0.5f};
    // Modulate multiplies into the vertex colours: a green of 0 wipes out any green the text had,
    // and an alpha of 0.5 on opaque text stays 0.5.
    for (auto& v : gui.build_draw_list().vertices()) {
        EXPECT_FLOAT_EQ(v.color.g, 0.0f);
        EXPECT_FLOAT_EQ(v.color.a, 0.5f);
    }
    label->modulate = glm::vec4(1.0f);
    label->clip_contents = true;
    label->set_offsets({100, 100, 120, 140});
    label->clip_text = true;
    const DrawList& clipped = gui.build_draw_list();
    ASSERT_FALSE(clipped.batches().empty());
    // The clip is x, y, width, height, unlike the offsets: a box from 100 to 120 gives x 100 and z
    // 20.
    for (auto& batch : clipped.batches()) {
        EXPECT_TRUE(batch.clipped);
        EXPECT_FLOAT_EQ(batch.clip.x, 100);
        EXPECT_FLOAT_EQ(batch.clip.z, 20);
    }
    label->hide();
    EXPECT_TRUE(gui.build_draw_list().vertices().empty());
}

TEST_F(WidgetsTest, LabelShadowOutlineAndAlignment) {
    auto* label = layer->add<Label>("Speed", "88 km/h");
    label->set_offsets({0, 0, 600, 60});
    label->horizontal_alignment = HAlign::RIGHT;
    label->look.shadow_color = {0, 0, 0, 0.65f};
    label->look.shadow_offset = {2, 2};
    label->look.outline_size = 2;
    const DrawList& dl = gui.build_draw_list();
    glm::vec4 b = bounds(dl);
    EXPECT_NEAR(b.z, 602, 4); // right-aligned, the shadow two units further
    // Shadow, outline and text: three passes over the same glyphs.
    int shadow = 0, outline = 0, fill = 0;
    // The passes are told apart by colour alone: the shadow's alpha is 0.65, the outline is opaque
    // without red, and the rest is the text. A new default text or outline colour could upset this
    // sorting.
    for (auto& v : dl.vertices()) {
        if (v.color.a < 0.7f)
            ++shadow;
        else if (v.color.r == 0.0f)
            ++outline;
        else
            ++fill;
    }
    EXPECT_EQ(shadow, fill);
    EXPECT_EQ(outline, fill);
}

TEST_F(WidgetsTest, ProgressAndPicturesKeepToTheirBoxes) {
    auto* bar = layer->add<ProgressBar>();
    bar->set_offsets({0, 0, 200, 20});
    for (float v : {-5.0f, 25.0f, 250.0f, std::nanf("")})
        bar->set_value(v);
    EXPECT_FLOAT_EQ(bar->value(), 100.0f); // nan is ignored, the rest clamped
    bar->set_value(25);
    EXPECT_FLOAT_EQ(bar->ratio(), 0.25f);
    // An empty range must give 0 rather than a division by zero.
    bar->max_value = bar->min_value;
    EXPECT_FLOAT_EQ(bar->ratio(), 0.0f);

    auto* pic = layer->add<TextureRect>();
    Image img;
    img.create(40, 20);
    pic->texture = std::make_shared<Texture>(img);
    pic->expand = true;
    pic->set_offsets({0, 0, 100, 100});
    // Rects are x, y, width, height for a 40x20 picture in a 100x100 box. KEEP_CENTERED leaves
    // (100 - 40) / 2 = 30 and (100 - 20) / 2 = 40 around it; the KEEP_ASPECT modes scale by 2.5,
    // the smaller of 100 / 40 and 100 / 20, to 100x50.
    struct Case {
        TextureRect::Stretch mode;
        glm::vec4 rect;
    } cases[] = {
        {TextureRect::Stretch::SCALE, {0, 0, 100, 100}},
        {TextureRect::Stretch::KEEP_CENTERED, {30, 40, 40, 20}},
        {TextureRect::Stretch::KEEP_ASPECT_CENTERED, {0, 25, 100, 50}},
        {TextureRect::Stretch::KEEP_ASPECT, {0, 0, 100, 50}},
    };
    gui.layout();
    for (auto& c : cases) {
        pic->stretch = c.mode;
        glm::vec4 r, uv;
        pic->placement(r, uv);
        EXPECT_EQ(r, c.rect);
    }
    // Covering takes the larger scale, 5, so the picture becomes 200x100 and half its width shows.
    // Centred, that is 0.25 to 0.75: uv holds edges, not a width.
    pic->stretch = TextureRect::Stretch::KEEP_ASPECT_COVERED;
    glm::vec4 r, uv;
    pic->placement(r, uv);
    EXPECT_FLOAT_EQ(uv.x, 0.25f);
    EXPECT_FLOAT_EQ(uv.z, 0.75f);
}

TEST_F(WidgetsTest, CanvasShapesLandWhereDrawn) {
    auto* canvas = layer->add<Canvas2D>();
    canvas->set_offsets({100, 50, 300, 250});
    // Shapes are given in the canvas's own units from its top left corner; size is 200x200 here.
    canvas->on_draw = [](UiPainter& p, glm::vec2 size) {
        p.gradient({0, 0, size.x, 10}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1});
        p.circle({100, 100}, 20, {1, 1, 1, 1});
        p.polygon({{0, 150}, {50, 200}, {25, 160}, {0, 200}}, {1, 1, 0, 1}); // not convex
        p.rounded_rect({150, 150, 50, 50}, glm::vec4(10), {0, 1, 1, 1});
        p.rounded_border({150, 150, 50, 50}, glm::vec4(10), 2, {1, 0, 1, 1});
        p.line({0, 0}, {200, 200}, 2, {1, 1, 1, 1});
    };
    gui.set_window_size({2560, 1440});
    const DrawList& dl = gui.build_draw_list();
    glm::vec4 b = bounds(dl);
    // At 2560x1440 one unit covers two pixels, so the left edge at 100 lands on 200. The diagonal
    // line is 2 units thick and pokes a little past both corners, hence the extra 2 and the
    // tolerance.
    EXPECT_NEAR(b.x, 2 * 100 - 2, 2.5);
    EXPECT_NEAR(b.y, 2 * 50 - 2, 2.5);
    EXPECT_NEAR(b.z, 2 * 300 + 2, 2.5);
    EXPECT_NEAR(b.w, 2 * 250 + 2, 2.5);
    // Every index points at a vertex and triangles are whole.
    for (auto& batch : dl.batches())
        EXPECT_EQ(batch.count % 3, 0u);
    // An index past the end would make the renderer read a vertex that does not exist.
    for (uint32_t i : dl.indices())
        EXPECT_LT(i, dl.vertices().size());
}
