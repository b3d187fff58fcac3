// The account screen inside the world: opened from the title's account button,
// closed by Done and by Escape, the password box emptied after every attempt, and
// the signed-out and signed-in faces (pictures under Xvfb in screenshots/account_signed_out.png
// and account_signed_in.png).
#include <SDL.h>
#include <epoxy/gl.h>

#include "MenusFixture.h"
#include "engine/core/Files.h"
#include "engine/core/UserDir.h"
#include "engine/render/Image.h"
#include "engine/ui/Button.h"
#include "engine/ui/GlUiDrawer.h"
#include "engine/ui/LineEdit.h"
#include "game/economy/Account.h"
#include "game/economy/Journey.h"
#include "game/menus/AccountMenu.h"
#include "game/menus/TitleScreen.h"
#include "support/GlCanvas.h"
#include "support/XDisplay.h"

using namespace hv;

namespace {

// Boots a world for each test and drives its account menu through the menu's own boxes and
// buttons, then reads back which group is visible and what the text lines say. The helpers reach
// the menu, account and journey through the world, so they work only after start_world().
// fake_service() must come before a sign-in that is meant to succeed. give_log() changes the
// journey behind the menu, so a menu that is already open is refreshed afterwards. The last test
// uses both helpers and compares the two faces pixel by pixel.
class AccountScreen : public hvtest::MenusTest {
protected:
    // Null when the world's menu is missing or of another type; the first test asserts this for
    // both accessors.
    AccountMenu* menu() { return dynamic_cast<AccountMenu*>(world->account_menu); }
    Account* account() { return dynamic_cast<Account*>(world->account); }
    // A device that has driven the climb twice and stopped at two places.
    void give_log() {
        // The edits go into a local copy and reach the journey only through adopt() at the end.
        Journey::Record r = world->journey->data;
        r.trips = 7;
        r.climbs = 2;
        // 3725 s is 1 h 2 min 5 s. The 142300 m below is what the travel log test looks for as
        // "142.3 km".
        r.best_climb_s = 3725.0;
        r.total_seconds = 5.5 * 3600.0;
        r.total_m = 142300.0;
        const auto& stops = world->journey->stops();
        // Takes the first three stops, or as many as there are, so the footer test expects "3 of"
        // only when there are at least three. First times come out as 300, 600 and 900 s, best
        // times as 280, 560 and 840 s, and only the second place has two visits.
        for (size_t i = 0; i < stops.size() && i < 3; ++i) {
            Journey::Place p;
            p.first_s = 300.0 * static_cast<double>(i + 1);
            p.best_s = 280.0 * static_cast<double>(i + 1);
            p.times = i == 1 ? 2 : 1;
            r.places.push_back({stops[i].name, p});
        }
        world->journey->adopt(r);
    }
    // Replies as the service gives them, without a network.
    void fake_service() {
        // Only the action picks the reply, a status with its JSON body. Any address and password
        // are therefore accepted at login, and an action not named here gets 200 with an empty
        // object.
        account()->transport = [](const std::string&, const std::string& action, const json&, const std::string&) {
            if (action == "login")
                return std::make_pair(200, json{{"token", std::string(64, 'a')}, {"email", "ravi@example.com"}});
            if (action == "me") return std::make_pair(200, json{{"email", "ravi@example.com"}, {"username", "ravi"}});
            if (action == "save_get") return std::make_pair(200, json{{"save", nullptr}});
            return std::make_pair(200, json::object());
        };
    }
};

} // namespace

TEST_F(AccountScreen, TheTitleOpensItAndDoneOrEscapeClosesIt) {
    ASSERT_TRUE(start_world());
    ASSERT_NE(menu(), nullptr);
    ASSERT_NE(account(), nullptr);
    EXPECT_FALSE(menu()->is_open());
    auto* btn = world->title_layer->find<Button>("AccountButton", true);
    ASSERT_NE(btn, nullptr);
    btn->pressed.emit();
    EXPECT_TRUE(menu()->is_open());
    menu()->done_button()->pressed.emit();
    EXPECT_FALSE(menu()->is_open());
    world->open_account();
    InputEvent esc;
    esc.type = InputEvent::Type::KEY;
    esc.pressed = true;
    esc.keycode = Key::ESCAPE;
    // The key goes straight to the menu instead of through the tree, so the returned "handled"
    // answer can be checked too.
    EXPECT_TRUE(menu()->unhandled_input(esc));
    EXPECT_FALSE(menu()->is_open());
}

TEST_F(AccountScreen, SigningInFromTheScreen) {
    ASSERT_TRUE(start_world());
    fake_service();
    world->open_account();
    EXPECT_TRUE(menu()->signed_out_group()->visible());
    EXPECT_FALSE(menu()->signed_in_group()->visible());
    EXPECT_FALSE(menu()->google_button()->visible());
    EXPECT_TRUE(menu()->password_box()->secret);
    // A refused attempt still empties the password box, and says why in the status line.
    menu()->email_box()->set_text("nobody");
    menu()->password_box()->set_text("12345678");
    menu()->press_sign_in();
    EXPECT_EQ(menu()->password_box()->text(), "");
    EXPECT_EQ(menu()->status_line(), "Enter your email address.");
    // Capitals and a trailing blank must not get the address refused.
    menu()->email_box()->set_text("Ravi@Example.com ");
    menu()->password_box()->set_text("12345678");
    menu()->press_sign_in();
    EXPECT_EQ(menu()->password_box()->text(), "");
    // No frame runs after the press, so the whole sign-in has to finish inside press_sign_in().
    EXPECT_TRUE(account()->signed_in());
    EXPECT_TRUE(menu()->signed_in_group()->visible());
    EXPECT_FALSE(menu()->signed_out_group()->visible());
    EXPECT_NE(menu()->sign_in_line().find("@ravi  •  ravi@example.com"), std::string::npos);
    EXPECT_NE(menu()->sign_in_line().find("just now"), std::string::npos);
    // A world that is not the running game keeps no account file.
    EXPECT_FALSE(UserDir::exists(Account::PATH));
    // Never the token on the screen.
    EXPECT_EQ(menu()->sign_in_line().find(std::string(64, 'a')), std::string::npos);
    menu()->press_sign_out();
    EXPECT_FALSE(account()->signed_in());
    EXPECT_TRUE(menu()->signed_out_group()->visible());
}

TEST_F(AccountScreen, TheTravelLogColumn) {
    ASSERT_TRUE(start_world());
    const size_t stops = world->journey->stops().size();
    world->open_account();
    EXPECT_NE(menu()->totals_line().find("not yet"), std::string::npos);
    EXPECT_EQ(menu()->footer_line(), "0 of " + std::to_string(stops) + " places reached");
    give_log();
    // The screen was opened while the log was still empty, so its lines are rebuilt before they
    // are read.
    menu()->refresh();
    EXPECT_NE(menu()->totals_line().find("(2 climbs)"), std::string::npos);
    EXPECT_NE(menu()->totals_line().find("142.3 km"), std::string::npos);
    if (stops >= 3) {
        EXPECT_EQ(menu()->footer_line(), "3 of " + std::to_string(stops) + " places reached");
    }
}

TEST_F(AccountScreen, PicturesSignedOutAndSignedIn) {
    ASSERT_TRUE(baked.have_assets()) << "the asset bake has not run";
    hvtest::XDisplay x{423};
    ASSERT_TRUE(x.ok()) << "no X display and Xvfb would not start";
    hvtest::GlCanvas canvas;
    ASSERT_TRUE(canvas.ok()) << SDL_GetError();
    GlUiDrawer drawer;
    ASSERT_TRUE(drawer.init());
    ASSERT_TRUE(start_world());
    give_log();
    fake_service();
    auto draw = [&]() {
        Image shot;
        // The handler holds references to shot, a local of this lambda, and to the drawer and
        // canvas. It must be replaced before draw() returns, or a later frame would write to a
        // dead image.
        tree.set_draw_handler([&]() {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            drawer.draw(gui->build_draw_list(), {1280, 720});
            // Drawing has to be complete before the pixels are read back. Each frame overwrites
            // shot, so the picture kept is the third one.
            glFinish();
            shot = canvas.read();
        });
        frames(3);
        tree.set_draw_handler([this]() { gui->build_draw_list(); });
        return shot;
    };
    world->open_account();
    menu()->email_box()->set_text("ravi@example.com");
    menu()->password_box()->set_text("secret-pw");
    const Image out = draw();
    menu()->press_sign_in();
    const Image in = draw();
    // GL keeps an error flag until it is read, so one check here covers the drawing of both
    // pictures.
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    drawer.release();
    const std::string dir = std::string(HV_BUILD_DIR) + "/screenshots";
    ASSERT_TRUE(Files::make_dirs(dir));
    EXPECT_TRUE(out.save_png(dir + "/account_signed_out.png"));
    EXPECT_TRUE(in.save_png(dir + "/account_signed_in.png"));
    int differ = 0;
    // The compared area is 460 x 480 = 220800 pixels, so 2000 differing ones is just under one
    // percent.
    for (int y = 120; y < 600; ++y)
        for (int xx = 140; xx < 600; ++xx)
            differ += out.pixel(xx, y) != in.pixel(xx, y);
    EXPECT_GT(differ, 2000) << "the signed-in face reads differently";
}
