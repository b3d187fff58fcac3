// The pause menu, the settings screen, the controls list and the portrait gate in
// the seven window shapes the game is made for, with and without touch.
#include <functional>

#include "MenusFixture.h"
#include "engine/ui/Label.h"
#include "engine/ui/OptionButton.h"
#include "engine/ui/ScrollContainer.h"
#include "engine/ui/Switch.h"
#include "game/menus/ShopMenu.h"
#include "game/menus/ControlsHelp.h"
#include "game/core/Lang.h"
#include "game/menus/RotateGate.h"
#include "support/PageStandIn.h"
#include "game/menus/SettingsMenu.h"
#include "support/Rects.h"

using namespace hv;
using hvtest::inside;
using hvtest::MenusTest;

namespace {

// Puts the menus through a fixed list of window sizes and measures the laid-out controls: text
// against its box, buttons against a least height, panels against the view. Rectangles are only as
// fresh as the last layout, so the tests open a screen, run frames and call gui->layout() before
// measuring. Sizes are compared in the view's units, not window pixels. each_shown() supplies the
// visible controls and expect_text_fits() builds on it. Tests that loop over sizes in one world
// close what they opened, so that the next size starts from the same state.
struct Shape {
    int w, h;
    bool touch;
};
// 390 x 844 is the only entry 390 wide, and the portrait gate test picks its one expected case by
// that width. 768 x 1024 is also upright with touch, but the gate must stay shut there.
const Shape SHAPES[] = {{1280, 720, false}, {1920, 1080, false}, {1024, 768, true}, {768, 1024, true},
                        {844, 390, true},   {667, 375, true},    {390, 844, true}};

// Every button and control under root that is shown now.
template <typename T> void each_shown(Node* root, const std::function<void(T*)>& fn) {
    // A null root is simply an empty tree. Parents are visited before their children, so results
    // come in tree order, which the section title test relies on. Children are walked even when
    // their parent does not match or is hidden; is_visible_in_tree() sorts those out.
    if (!root) return;
    if (auto* c = dynamic_cast<T*>(root))
        if (c->is_visible_in_tree()) fn(c);
    for (const auto& ch : root->children())
        each_shown<T>(ch.get(), fn);
}

bool under_scroll(const Control* c) {
    // Starts at the parent, so a scroll container does not count as being under itself and must
    // still stand inside the view.
    for (const Control* p = c->parent_control(); p; p = p->parent_control())
        if (dynamic_cast<const ScrollContainer*>(p)) return true;
    return false;
}

// Every shown line and caption under root has room for its text: a label's lines
// are no wider than the label, a caption (at the size it shrinks to, if it may)
// no wider than its button less its margins and icon, and outside a scrolled
// list each stands inside the view.
void expect_text_fits(Node* root, glm::vec2 view) {
    each_shown<Label>(root, [&](Label* l) {
        const std::string shown = l->shown_text();
        // Fully transparent text is not seen, so it need not fit.
        if (shown.empty() || l->modulate.a <= 0.0f) return;
        // Lines are laid out for the label's own width, and half a unit is allowed for rounding.
        for (const ShapedLine& line : l->lines(l->size().x))
            EXPECT_LE(line.width, l->size().x + 0.5f) << l->name() << ": " << shown;
        if (!under_scroll(l)) {
            EXPECT_TRUE(inside(l->global_rect(), view)) << l->name() << ": " << shown;
        }
    });
    each_shown<Button>(root, [&](Button* b) {
        const std::string shown = b->shown_text();
        if (shown.empty() || b->modulate.a <= 0.0f) return;
        // Example: a button 200 wide with margins of 24 and a 32 wide icon capped at 20 with
        // separation 6 leaves 200 - 24 - 20 - 6 = 150 for the caption. A cap of 0 means the icon
        // keeps its full width.
        float room = b->size().x - b->style_normal.margin_width();
        if (b->icon && b->icon->width() > 0) {
            const float iw = static_cast<float>(b->icon->width());
            room -= (b->icon_max_width > 0.0f ? std::min(iw, b->icon_max_width) : iw) + b->icon_separation;
        }
        // Only a caption that clips may shrink, so it is measured at its fitted size; the others
        // must fit at their full font size.
        const float wide = b->used_font().text_width(shown, b->clip_text ? b->fitted_font_size() : b->font_size);
        EXPECT_LE(wide, room + 0.5f) << b->name() << ": " << shown;
        if (!under_scroll(b)) {
            EXPECT_TRUE(inside(b->global_rect(), view)) << b->name() << ": " << shown;
        }
    });
}

} // namespace

class MenuShapes : public MenusTest {};

// The HUD of a drive and the shop's lists in each language, as the game starts in
// it and after a live switch to it from another, at every window shape.
TEST_F(MenuShapes, TextFitsInEveryLanguageAtStartAndAfterASwitch) {
    for (int start : {Lang::HINDI, Lang::HINGLISH}) {
        // Written before start_world(), because the language of the start is what is under test;
        // each start language gets a newly started world.
        settings_file("[game]\nlanguage=" + std::to_string(start) + "\n");
        ASSERT_TRUE(start_world());
        ASSERT_EQ(Lang::current(), start);
        // From the start language to the other two and back, live.
        std::vector<int> langs = {start, start == Lang::HINDI ? int(Lang::HINGLISH) : int(Lang::HINDI)};
        // A Hindi start runs Hindi, then Hinglish; a Hinglish start runs Hinglish, Hindi, then
        // English. That makes five passes over seven shapes, 35 in all.
        if (start == Lang::HINGLISH) langs.push_back(Lang::ENGLISH);
        for (int lang : langs) {
            // The first pass sets the language already in force, so it measures the texts as the
            // game started with them.
            world->set_setting("game/language", lang);
            for (const Shape& s : SHAPES) {
                SCOPED_TRACE(testing::Message()
                             << "started in " << start << ", now " << lang << ", " << s.w << " x " << s.h);
                world->force_touch = s.touch;
                world->_apply_quality();
                window_size(s.w, s.h);
                const glm::vec2 view = gui->view_size();
                world->begin_drive();
                frames(16);
                gui->layout();
                expect_text_fits(world->hud, view);

                auto* shop = dynamic_cast<ShopMenu*>(world->shop_menu);
                ASSERT_TRUE(shop);
                for (const char* tab : {"wear", "garage", "pose", "character"}) {
                    shop->open(tab);
                    frames(2);
                    gui->layout();
                    expect_text_fits(shop, view);
                }
                shop->close();
                // Back to the title, so that begin_drive() starts from there for the next shape.
                world->_to_title();
            }
        }
    }
}

TEST_F(MenuShapes, PauseMenuAndSettingsFitEveryWindow) {
    ASSERT_TRUE(start_world());
    for (const Shape& s : SHAPES) {
        SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
        world->force_touch = s.touch;
        window_size(s.w, s.h);
        const glm::vec2 view = gui->view_size();
        world->begin_drive();
        world->open_pause_menu();
        SettingsMenu* m = world->settings_menu;
        ASSERT_TRUE(m->showing_pause());
        frames(2);
        gui->layout();
        EXPECT_TRUE(inside(m->pause_panel()->global_rect(), view));
        int tiles = 0;
        each_shown<Button>(m->pause_panel(), [&](Button* b) {
            // The 0.01 absorbs float rounding in the layout.
            EXPECT_GE(b->size().y, 44.0f - 0.01f) << b->name();
            EXPECT_TRUE(inside(b->global_rect(), view)) << b->name();
            ++tiles;
        });
        // The count also proves that the checks above ran: with no button shown they would have
        // passed without testing anything.
        EXPECT_EQ(tiles, 5);
        // Two columns, or four in a row when compact.
        const glm::vec4 a = m->pause_panel()->find<Button>("Settings")->global_rect();
        const glm::vec4 d = m->pause_panel()->find<Button>("ToTitle")->global_rect();
        // Compact, both tiles share a row, so their tops agree; otherwise the title tile must sit
        // more than 10 units below the settings tile.
        if (UiKit::compact_view(view))
            EXPECT_NEAR(a.y, d.y, 0.5f);
        else
            EXPECT_GT(d.y, a.y + 10.0f);

        m->_show_settings(true);
        for (int page : {0, 4}) {
            m->show_tab(page);
            frames(1);
            gui->layout();
            EXPECT_TRUE(inside(m->settings_panel()->global_rect(), view));
            each_shown<Button>(m->settings_panel(), [&](Button* b) {
                EXPECT_GE(b->size().y, 40.0f - 0.01f) << b->name();
                // Buttons in a scrolled list may lie beyond the view until scrolled to, so only
                // their height is checked.
                if (!under_scroll(b)) {
                    EXPECT_TRUE(inside(b->global_rect(), view)) << b->name();
                }
            });
        }
        m->close();
        world->_to_title();
    }
}

TEST_F(MenuShapes, ControlsListFitsAndScrolls) {
    ASSERT_TRUE(start_world());
    auto* help = dynamic_cast<ControlsHelp*>(world->controls_help);
    ASSERT_TRUE(help);
    for (const Shape& s : SHAPES) {
        SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
        window_size(s.w, s.h);
        help->open();
        frames(2);
        gui->layout();
        const glm::vec2 view = gui->view_size();
        EXPECT_TRUE(inside(help->panel()->global_rect(), view));
        EXPECT_GE(help->back_button()->size().y, 40.0f);
        auto* list = help->panel()->find<ScrollContainer>("List");
        ASSERT_TRUE(list);
        EXPECT_TRUE(inside(list->global_rect(), view));
        // A taller view may have room for the whole list, so scrolling is demanded only below 1000
        // units.
        if (view.y < 1000.0f) {
            EXPECT_GT(list->max_scroll(), 0.0f) << "the list scrolls rather than overflows";
            // ... with the keys too: a page down, a line back up, then the ends.
            auto press = [&](int32_t k) {
                tree.route_input(InputEvent::key(k, true));
                tree.route_input(InputEvent::key(k, false));
            };
            press(Key::PAGEDOWN);
            const float page = list->scroll();
            EXPECT_GT(page, list->scroll_step);
            press(Key::UP);
            // One line up takes back exactly one scroll_step. This needs the page to be longer
            // than a step, as checked above, or the scroll would stop at 0 first.
            EXPECT_NEAR(list->scroll(), page - list->scroll_step, 0.01f);
            press(Key::END);
            EXPECT_FLOAT_EQ(list->scroll(), list->max_scroll());
            // At the end a further line down must leave the position clamped to max_scroll().
            press(Key::DOWN);
            EXPECT_FLOAT_EQ(list->scroll(), list->max_scroll());
            press(Key::HOME);
            EXPECT_FLOAT_EQ(list->scroll(), 0.0f);
        }
        help->close();
    }
}

TEST_F(MenuShapes, ControlsListSectionsFollowTouch) {
    size_t keys = 0;
    for (const auto& sec : ControlsHelp::KEYS())
        keys += sec.rows.size();
    // Alt (the pointer for the HUD's buttons) and Shift+M (the big map) among them.
    EXPECT_EQ(keys, 26u);
    EXPECT_EQ(ControlsHelp::KEYS()[0].rows.size(), 9u);
    EXPECT_EQ(ControlsHelp::KEYS()[1].rows.size(), 5u);
    EXPECT_EQ(ControlsHelp::KEYS()[2].rows.size(), 7u);
    EXPECT_EQ(ControlsHelp::KEYS()[3].rows.size(), 5u);
    EXPECT_EQ(ControlsHelp::TOUCH().size(), 11u);

    ASSERT_TRUE(start_world());
    auto* plain = dynamic_cast<ControlsHelp*>(world->controls_help);
    EXPECT_EQ(plain->section_titles(),
              (std::vector<std::string>{"Driving", "Camera", "World", "On foot", "Touch screen (phones and tablets)"}));
    // Titles in capitals.
    std::vector<std::string> shown;
    // Run before the list is opened, this sweep must find nothing. Its results are not cleared, so
    // the five titles expected after the second sweep would be exceeded if a closed list showed
    // any.
    each_shown<Label>(plain, [&](Label* l) {
        if (l->name() == "SectionTitle") shown.push_back(l->text);
    });
    plain->open();
    each_shown<Label>(plain, [&](Label* l) {
        if (l->name() == "SectionTitle") shown.push_back(l->text);
    });
    ASSERT_EQ(shown.size(), 5u);
    // The capitals are in the label's text only; section_titles() above returns the same titles in
    // ordinary case.
    EXPECT_EQ(shown[0], "DRIVING");
    EXPECT_EQ(shown[4], "TOUCH SCREEN (PHONES AND TABLETS)");

    // With touch wanted at start-up the touch section comes first.
    auto touch = std::make_unique<ControlsHelp>();
    // Has to be set before setup(), so that the touch_wanted hook already answers yes when the
    // sections are put in order.
    world->force_touch = true;
    // The world takes ownership, and the raw pointer is kept only for the calls below.
    auto* made = static_cast<ControlsHelp*>(world->add_child(std::move(touch)));
    ControlsHelp::Hooks hooks;
    hooks.touch_wanted = [this]() { return world->touch_wanted(); };
    made->setup(std::move(hooks));
    EXPECT_EQ(made->section_titles(),
              (std::vector<std::string>{"Touch screen", "Driving — keyboard", "Camera — keyboard", "World — keyboard",
                                        "On foot — keyboard"}));
}

TEST_F(MenuShapes, PortraitGateOnlyOnAnUprightTouchPhone) {
    ASSERT_TRUE(start_world());
    auto* gate = dynamic_cast<RotateGate*>(world->rotate_gate);
    ASSERT_TRUE(gate);
    EXPECT_EQ(gate->name(), "RotateGate");
    EXPECT_EQ(gate->layer(), RotateGate::LAYER);
    for (bool touch : {false, true}) {
        world->force_touch = touch;
        for (const Shape& s : SHAPES) {
            SCOPED_TRACE(testing::Message() << s.w << " x " << s.h << (touch ? " touch" : ""));
            window_size(s.w, s.h);
            gate->rebuild();
            const bool want = touch && s.w == 390;
            EXPECT_EQ(gate->is_open(), want);
            if (!want) continue;
            gui->layout();
            frames(1);
            gui->layout();
            // 390 pixels shown as 800 units makes a unit about 0.49 pixels, so the 104 and 96 unit
            // buttons are roughly 51 and 47 pixels high on the phone.
            EXPECT_NEAR(gui->view_size().x, 800.0f, 0.5f);
            EXPECT_NEAR(gate->full_button()->size().y, 104.0f, 0.5f);
            EXPECT_NEAR(gate->continue_button()->size().y, 96.0f, 0.5f);
        }
    }
    // "Continue upright" hides it; it stays away upright, and comes back after a turn sideways and up again.
    world->force_touch = true;
    window_size(390, 844);
    gate->rebuild();
    ASSERT_TRUE(gate->is_open());
    press(gate->continue_button());
    frames(1);
    EXPECT_FALSE(gate->is_open());
    // Still upright and one pixel wider: a mere resize must not bring the dismissed gate back.
    // From here on rebuild() is not called, so the gate has to follow the window size by itself.
    window_size(391, 844);
    EXPECT_FALSE(gate->is_open());
    // Sideways the gate is shut anyway; what matters is that this turn ends the dismissal, as the
    // next upright size shows.
    window_size(844, 390);
    EXPECT_FALSE(gate->is_open());
    window_size(390, 844);
    EXPECT_TRUE(gate->is_open());
    EXPECT_NE(RotateGate::lock_js().find("landscape"), std::string::npos);
}

TEST_F(MenuShapes, FullScreenFromTheGateAlsoLocksThePageSideways) {
    ASSERT_TRUE(start_world());
    auto* gate = dynamic_cast<RotateGate*>(world->rotate_gate);
    ASSERT_TRUE(gate);
    world->force_touch = true;
    window_size(390, 844);
    gate->rebuild();
    ASSERT_TRUE(gate->is_open());
    // Set up after the gate is open and before the press, so it is in place when the button runs
    // its script.
    hvtest::PageStandIn page;
    press(gate->full_button());
    frames(1);
    // Exactly one: the press must run the lock script, and must not run it twice.
    EXPECT_EQ(page.count(RotateGate::lock_js()), 1);
}
