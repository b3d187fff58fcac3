#pragma once
#include <functional>
#include <string>

#include "engine/ui/UiLayer.h"
#include "game/core/ScreenLike.h"

namespace hv {

class Account;
class Button;
class Control;
class Journey;
class Label;
class LineEdit;
class VBoxContainer;

// The account screen: sign in or create an account by e-mail, save to the account
// now, sign out, and the travel log's totals and places. Opened from the title;
// Done or Escape closes it. Runs while the game is paused.
class AccountMenu : public UiLayer, public ScreenLike {
public:
    static constexpr int LAYER = 21;
    static constexpr float W = 1000.0f, H = 620.0f;

    // What the screen asks of the game around it.
    struct Hooks {
        std::function<void()> click;
        // The rider's name, offered to a new account as its user name.
        std::function<std::string()> player_name;
    };

    AccountMenu();

    Hooks hooks;
    Account* account = nullptr;
    Journey* journey = nullptr;

    void setup(Account* a, Journey* j, Hooks h);
    void refresh();
    void open();
    void close();
    bool is_open() const override { return visible(); }
    bool unhandled_input(const InputEvent& ev) override;

    // The controls, for the world's glue and the tests.
    LineEdit* email_box() const { return _email; }
    LineEdit* password_box() const { return _password; }
    Button* sign_in_button() const { return _sign_in; }
    Button* create_button() const { return _create; }
    Button* sync_button() const { return _sync; }
    Button* sign_out_button() const { return _sign_out; }
    Button* done_button() const { return _done; }
    Control* signed_out_group() const { return _out_group; }
    Control* signed_in_group() const { return _in_group; }
    Control* google_button() const { return _google; }
    const std::string& sign_in_line() const;
    const std::string& status_line() const;
    const std::string& totals_line() const;
    const std::string& footer_line() const;
    Control* place_list() const;

    void press_sign_in();
    void press_create();
    void press_sync();
    void press_sign_out();

private:
    void _click();
    void _status(const std::string& text, bool error);

    Label* _line = nullptr;
    Label* _status_label = nullptr;
    Label* _totals = nullptr;
    Label* _footer = nullptr;
    VBoxContainer* _places = nullptr;
    LineEdit* _email = nullptr;
    LineEdit* _password = nullptr;
    Button* _sign_in = nullptr;
    Button* _create = nullptr;
    Button* _sync = nullptr;
    Button* _sign_out = nullptr;
    Button* _done = nullptr;
    Control* _google = nullptr;
    Control* _or_label = nullptr;
    Control* _out_group = nullptr;
    Control* _in_group = nullptr;
};

} // namespace hv
