// The title screen on a world made inside another scene: where its pieces stand
// on seven window shapes, the texts refresh writes, the rebuild on a real size
// change, the cover check and the fade-in.
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "support/Rects.h"
#include "TitleScreenFixture.h"
#include "engine/ui/Gui.h"
#include "engine/ui/VBoxContainer.h"
#include "game/economy/Journey.h"
#include "game/core/Lang.h"
#include "game/core/UiKit.h"
#include "game/update/Updater.h"
#include "game/economy/Wallet.h"

using namespace hv;
using hvtest::inside;
using hvtest::overlap;

namespace {

void all_buttons(Node* n, std::vector<Button*>& out) {
    if (auto* b = dynamic_cast<Button*>(n)) out.push_back(b);
    for (auto& ch : n->children())
        all_buttons(ch.get(), out);
}

class TitleScreenTest : public hvtest::TitleTest {
protected:
    std::string shown(const std::string& name) const {
        if (auto* b = button(name)) return b->shown_text();
        if (auto* l = label(name)) return l->shown_text();
        return "<missing " + name + ">";
    }
};

} // namespace

TEST_F(TitleScreenTest, LayoutOnSevenWindowShapes) {
    ASSERT_TRUE(baked.have_assets()) << "the asset bake has not run";
    struct Case {
        int w, h;
        bool touch, compact, upright, stacked;
    };
    const Case cases[] = {
        {1280, 720, false, false, false, false}, {1920, 1080, false, false, false, false},
        {1024, 768, false, false, false, false}, {768, 1024, true, false, true, false},
        {844, 390, true, true, false, false},    {667, 375, true, true, false, true},
        {390, 844, true, false, true, true},
    };
    const char* named[] = {"StartDrive",     "PlayOnline",    "PhotosButton", "SettingsButton",
                           "ControlsButton", "AccountButton", "ShopButton",   "FullscreenButton"};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << (c.touch ? " touch" : ""));
        world->force_touch = c.touch;
        window(c.w, c.h);
        frames(2);
        const glm::vec2 view = gui->view_size();
        EXPECT_NEAR(title->built_for().x, view.x, 0.01f);
        EXPECT_NEAR(title->built_for().y, view.y, 0.01f);
        EXPECT_EQ(title->compact(), c.compact);
        EXPECT_EQ(title->upright(), c.upright);
        EXPECT_EQ(title->stacked(), c.stacked);

        for (const char* n : named) {
            SCOPED_TRACE(n);
            Button* b = button(n);
            ASSERT_TRUE(b);
            EXPECT_TRUE(b->is_visible_in_tree());
        }
        std::vector<Button*> buttons;
        all_buttons(title->content(), buttons);
        EXPECT_EQ(buttons.size(), 8u);
        for (Button* b : buttons) {
            if (!b->is_visible_in_tree()) continue;
            SCOPED_TRACE(b->name());
            EXPECT_GE(b->size().y, 44.0f - 0.01f);
            EXPECT_TRUE(inside(b->global_rect(), view));
        }
        const glm::vec4 menu = part("Menu")->global_rect();
        EXPECT_LE(menu.z, 373.0f);
        EXPECT_TRUE(inside(menu, view));
        const glm::vec2 settings = button("SettingsButton")->size();
        EXPECT_GE(settings.x, 118.0f);
        EXPECT_GE(settings.y, 44.0f);

        // The credits: their texts fit their labels, inside the view, clear of each other and of the menu.
        Label* made = label("MadeBy");
        Label* credit = label("MapCredits");
        ASSERT_TRUE(made && credit);
        EXPECT_LE(made->used_font().text_width(made->shown_text(), made->font_size), made->size().x + 1.0f);
        EXPECT_LE(credit->used_font().text_width(credit->shown_text(), credit->font_size), credit->size().x + 1.0f);
        EXPECT_NE(made->shown_text().find(Lang::t(TitleScreen::MADE_BY)), std::string::npos);
        for (Label* l : {made, credit}) {
            EXPECT_TRUE(inside(l->global_rect(), view));
            EXPECT_FALSE(overlap(l->global_rect(), menu));
            EXPECT_FALSE(overlap(l->global_rect(), label("Status")->global_rect()));
        }
        EXPECT_FALSE(overlap(made->global_rect(), credit->global_rect()));
        EXPECT_TRUE(inside(label("Status")->global_rect(), view));

        // Upright: the column stands at the bottom centre, and touch asks for the rotate tip.
        const glm::vec4 col = title->column->global_rect();
        EXPECT_TRUE(inside(col, view));
        if (c.upright) {
            EXPECT_NEAR(col.x + col.z * 0.5f, view.x * 0.5f, 1.0f);
            EXPECT_NEAR(col.y + col.w, view.y - 44.0f, 1.0f);
        } else {
            EXPECT_NEAR(menu.x, std::clamp(view.x * 0.065f, 22.0f, 84.0f), 0.5f);
        }
        EXPECT_EQ(label("RotateHint")->is_visible_in_tree(), c.upright && c.touch);
        // Compact: the full-screen button is a square of its icon.
        KitButton* full = button("FullscreenButton");
        EXPECT_EQ(full->text.empty(), c.compact);
        EXPECT_NEAR(full->size().x, c.compact ? 52.0f : 138.0f, 0.5f);
    }
}

TEST_F(TitleScreenTest, RebuildsOnlyOnARealSizeChangeAndKeepsTheStatusText) {
    window(1280, 720);
    frames(1);
    ASSERT_EQ(world->mp_title_status, title->status);
    world->mp_title_status->text = "Room 4821 is full";
    Control* first = title->content();

    // 1290 x 725 grows the view by about one unit: the same content stays.
    window(1290, 725);
    frames(1);
    EXPECT_EQ(title->content(), first);

    window(1300, 720);
    frames(1);
    ASSERT_NE(title->content(), first);
    EXPECT_NEAR(title->built_for().x, 1300.0f, 0.01f);
    // The world writes into the new line, which carries the text on.
    EXPECT_EQ(world->mp_title_status, title->status);
    EXPECT_EQ(title->status->text, "Room 4821 is full");
    EXPECT_EQ(label("Status"), title->status);
    // The old content is gone at the end of the frame, so there is one of each part.
    frames(1);
    EXPECT_EQ(title->child_count(), 1u);
}

TEST_F(TitleScreenTest, StartTextAndSavedRideHint) {
    struct Case {
        bool has;
        float dist;
        const char* start;
        const char* hint;
    };
    const Case cases[] = {
        {true, 12340.0f, "CONTINUE DRIVE", "Saved ride: 12.3 km along the road"},
        {true, 500.0f, "START DRIVE", ""},
        {false, 12340.0f, "START DRIVE", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dist);
        world->has_progress = c.has;
        world->progress_road_dist = c.dist;
        title->refresh();
        EXPECT_EQ(shown("StartDrive"), c.start);
        EXPECT_EQ(label("StartHint")->visible(), *c.hint != 0);
        if (*c.hint) {
            EXPECT_EQ(shown("StartHint"), c.hint);
        }
    }

    // Hindi: the start text, and the hint translated before its number goes in.
    world->has_progress = false;
    Lang::set_language(Lang::HINDI);
    title->refresh();
    EXPECT_EQ(shown("StartDrive"), "सफ़र शुरू करें");
    world->has_progress = true;
    world->progress_road_dist = 12340.0f;
    title->refresh();
    EXPECT_EQ(shown("StartDrive"), "सफ़र जारी रखें");
    EXPECT_EQ(shown("StartHint"), "सहेजा गया सफ़र: सड़क पर 12.3 किमी");
    EXPECT_NE(shown("MadeBy").find(Lang::t(TitleScreen::MADE_BY)), std::string::npos);
    EXPECT_EQ(shown("Kicker"), "काठगोदाम  —  नैनीताल   •   एनएच-109");
    // Letter spacing would part "109" digit by digit: Hindi draws the line without it.
    ASSERT_TRUE(label("Kicker")->font);
    EXPECT_EQ(label("Kicker")->font->spacing(), 0);
    Lang::set_language(Lang::ENGLISH);
    title->refresh();
    EXPECT_GT(label("Kicker")->font->spacing(), 0);
}

TEST_F(TitleScreenTest, AccountShopAndCreditTexts) {
    // Before the account and the economy exist (the booted world's economy is set aside).
    Economy* booted = world->economy;
    world->economy = nullptr;
    title->refresh();
    EXPECT_EQ(shown("AccountButton"), "Sign in");
    EXPECT_EQ(shown("ShopButton"), "SHOP");
    EXPECT_FALSE(button("ShopButton")->icon);

    auto* account = world->add<hvtest::FakeAccount>();
    world->account = account;
    title->refresh();
    EXPECT_EQ(shown("AccountButton"), "Sign in");
    account->in = true;
    title->refresh();
    EXPECT_EQ(shown("AccountButton"), "My account");
    // A user name that happens to be a key of the table still shows as written.
    account->name = "Settings";
    Lang::set_language(Lang::HINDI);
    title->refresh();
    EXPECT_EQ(shown("AccountButton"), "@Settings");
    Lang::set_language(Lang::ENGLISH);

    // A new player's wallet holds the starting gift, shown once the economy exists.
    ASSERT_TRUE(world->journey);
    auto* wallet = world->add<Wallet>();
    wallet->setup(world->journey);
    Node stand_in;
    // The title only asks whether the economy exists; it never reaches into it.
    world->economy = reinterpret_cast<Economy*>(&stand_in);
    title->refresh();
    EXPECT_EQ(shown("ShopButton"), "SHOP  250");
    EXPECT_TRUE(button("ShopButton")->icon);
    world->journey->data.wallet.earned = 1234567;
    title->refresh();
    EXPECT_EQ(shown("ShopButton"), "SHOP  1,234,567");
    world->economy = booted;

    // The credits: the maker with the running version where it fits, and a map
    // credit that claims no outside map data.
    BuildInfo build = Updater::read_build();
    EXPECT_EQ(shown("MadeBy"), std::string(TitleScreen::MADE_BY) + "  •  v" + build.version);
    const std::string credit = shown("MapCredits");
    EXPECT_EQ(credit, TitleScreen::MAP_CREDIT);
    EXPECT_EQ(credit.find("OpenStreetMap"), std::string::npos);
    EXPECT_EQ(credit.find("ODbL"), std::string::npos);
    for (const char* key : {TitleScreen::MAP_CREDIT, TitleScreen::MADE_BY, TitleScreen::KICKER, TitleScreen::TAGLINE,
                            TitleScreen::STATUS_START, TitleScreen::ROTATE_TIP, TitleScreen::SAVED_RIDE, "SHOP  %s",
                            "My account", "33.9 km", "1,943 m", "REAL ROAD", "LAKE ALTITUDE", "VIEWPOINTS"})
        EXPECT_TRUE(Lang::has_key(key)) << key;
}

// In every language, on the widest and the narrowest windows, every button of the
// title draws its whole caption: a long translation is drawn smaller, never cut.
TEST_F(TitleScreenTest, EveryButtonCaptionFitsInEveryLanguage) {
    for (glm::ivec2 win : {glm::ivec2(1280, 720), glm::ivec2(667, 375), glm::ivec2(390, 844)}) {
        window(win.x, win.y);
        for (int lang : {Lang::ENGLISH, Lang::HINDI, Lang::HINGLISH}) {
            Lang::set_language(lang);
            title->refresh();
            frames(2);
            std::vector<const Node*> todo{title->content()};
            int seen = 0;
            while (!todo.empty()) {
                const Node* n = todo.back();
                todo.pop_back();
                for (const auto& c : n->children())
                    todo.push_back(c.get());
                const auto* b = dynamic_cast<const KitButton*>(n);
                if (!b || !b->is_visible_in_tree() || b->shown_text().empty() || !b->clip_text) continue;
                ++seen;
                const float room = b->size().x - b->style_normal.margin_width();
                const float drawn = b->fitted_font_size();
                EXPECT_GE(drawn, b->font_size * Button::MIN_SHRINK);
                EXPECT_LE(b->used_font().text_width(b->shown_text(), drawn), room + 0.5f)
                    << b->name() << " \"" << b->shown_text() << "\" in language " << lang << " on " << win.x << "x"
                    << win.y;
            }
            EXPECT_GE(seen, 6) << lang;
        }
    }
    Lang::set_language(Lang::HINGLISH);
    title->refresh();
    frames(2);
    EXPECT_EQ(shown("AccountButton"), "Sign in karo");
    Lang::set_language(Lang::ENGLISH);
}

TEST_F(TitleScreenTest, ThousandsCommas) {
    EXPECT_EQ(TitleScreen::commas(0), "0");
    EXPECT_EQ(TitleScreen::commas(250), "250");
    EXPECT_EQ(TitleScreen::commas(1000), "1,000");
    EXPECT_EQ(TitleScreen::commas(1234567), "1,234,567");
    EXPECT_EQ(TitleScreen::commas(-98765), "-98,765");
    EXPECT_EQ(TitleScreen::commas(std::numeric_limits<int64_t>::min()), "-9,223,372,036,854,775,808");
}

TEST_F(TitleScreenTest, CompactFullScreenButtonShowsItsIconAndSwitchesItsTooltip) {
    window(844, 390);
    frames(1);
    KitButton* full = button("FullscreenButton");
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->text.empty());
    EXPECT_TRUE(UiKit::has_icon(full));
    EXPECT_EQ(full->tooltip_text, "Full screen");
    world->fullscreen = true;
    title->refresh();
    EXPECT_EQ(full->tooltip_text, "Exit full screen");
    EXPECT_TRUE(full->text.empty());
    // Pressed, it asks the world for the other mode and shows the words of the new one.
    world->fullscreen = false;
    full->pressed.emit();
    EXPECT_TRUE(world->fullscreen);
    EXPECT_EQ(full->tooltip_text, "Exit full screen");
    world->fullscreen = false;

    // A wide view shows the words, which follow the display mode the same way.
    window(1280, 720);
    frames(1);
    full = button("FullscreenButton");
    EXPECT_EQ(full->text, "Full screen");
    world->fullscreen = true;
    title->refresh();
    EXPECT_EQ(full->text, "Exit full screen");
}

TEST_F(TitleScreenTest, ScreensOverTheTitleHideItsContentUntilTheyClose) {
    auto* controls = world->add<hvtest::FakeScreen>("Controls");
    auto* lobby = world->add<hvtest::FakeLobby>();
    auto* settings = world->add<hvtest::FakeScreen>("Settings");
    world->controls_help = controls;
    world->mp_lobby = lobby;
    // The world keeps the settings menu by its own class; the title finds it among
    // the world's children as that very object.
    world->settings_menu = reinterpret_cast<SettingsMenu*>(settings);
    frames(1);
    ASSERT_TRUE(title->content()->visible());

    controls->open = true;
    frames(1);
    EXPECT_TRUE(title->covered());
    EXPECT_FALSE(title->content()->visible());
    // The ride's texts move on under a closed cover and show when it opens.
    world->has_progress = true;
    world->progress_road_dist = 2000.0f;
    controls->open = false;
    frames(2);
    EXPECT_FALSE(title->covered());
    EXPECT_TRUE(title->content()->visible());
    EXPECT_EQ(shown("StartDrive"), "CONTINUE DRIVE");
    EXPECT_EQ(gui->focus_owner(), button("StartDrive"));

    // The online button opens the lobby, which then covers the title.
    button("PlayOnline")->pressed.emit();
    EXPECT_EQ(lobby->opened, 1);
    frames(1);
    EXPECT_FALSE(title->content()->visible());
    lobby->open = false;
    frames(1);
    EXPECT_TRUE(title->content()->visible());

    settings->open = true;
    frames(1);
    EXPECT_FALSE(title->content()->visible());
    // A rebuild while covered keeps the content hidden.
    window(1300, 720);
    frames(1);
    EXPECT_FALSE(title->content()->visible());
    settings->open = false;
    frames(1);
    EXPECT_TRUE(title->content()->visible());
    world->settings_menu = nullptr;

    // Off the title state nothing of it shows, even while its layer is left visible.
    world->state = World::State::DRIVING;
    frames(1);
    EXPECT_FALSE(title->content()->visible());
    world->state = World::State::TITLE;
    frames(1);
    EXPECT_TRUE(title->content()->visible());
}

TEST_F(TitleScreenTest, EnterFadesTheColumnInItemByItem) {
    title->enter();
    std::vector<Control*> items;
    for (auto& ch : title->column->children())
        items.push_back(dynamic_cast<Control*>(ch.get()));
    ASSERT_GE(items.size(), 5u);
    for (Control* c : items)
        EXPECT_EQ(c->modulate.a, 0.0f);

    // Item i waits 0.2 + 0.08 i seconds, then rises over 0.45 s.
    auto alpha_at = [&](double t, size_t i) {
        const double u = std::clamp((t - 0.2 - 0.08 * i) / 0.45, 0.0, 1.0);
        return static_cast<float>(std::sin(u * M_PI / 2));
    };
    double t = 0.0;
    for (double until : {0.25, 0.5, 3.0}) {
        while (t + 1e-9 < until) {
            tree.iteration_dt(0.05);
            t += 0.05;
        }
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_NEAR(items[i]->modulate.a, alpha_at(t, i), 0.01f) << "item " << i << " at " << t;
    }
    EXPECT_GT(items[0]->modulate.a, 0.0f);
    EXPECT_EQ(items.back()->modulate.a, 1.0f);
}
