/*
 * Builds and runs a two-column account panel: sign-in controls on the left, the player's driving
 * totals and list of places on the right. The setup call creates the widgets and keeps plain
 * pointers to those that change, then listens to the account's signals. Button presses go to the
 * account, whose signals lead back to a refresh that rewrites the texts from the current account
 * and journey. Account messages take a separate path to the status label, so a refresh does not
 * wipe them. Setup has to run before the menu is opened; account and journey may both be null.
 */
#include "game/menus/AccountMenu.h"

#include "engine/ui/ColorRect.h"
#include "engine/ui/HBoxContainer.h"
#include "engine/ui/Label.h"
#include "engine/ui/LineEdit.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollContainer.h"
#include "engine/ui/VBoxContainer.h"
#include "game/economy/Account.h"
#include "game/economy/Journey.h"
#include "game/core/KitButton.h"
#include "game/core/UiKit.h"
#include "game/core/Lang.h"

namespace hv {

namespace {

std::unique_ptr<VBoxContainer> vbox(const char* name, float gap) {
    auto b = std::make_unique<VBoxContainer>(name);
    b->separation = gap;
    b->mouse_filter = MouseFilter::PASS;
    return b;
}

// A label for words the player or the service wrote: shown as written, never looked up.
std::unique_ptr<Label> plain(const std::string& text, int size, glm::vec4 col) {
    auto l = UiKit::label(text, size, col);
    l->auto_translate = false;
    return l;
}

// The line getters return references, so before setup they need a string that outlives the call; a
// temporary would leave the caller with a dangling reference.
const std::string EMPTY;

} // namespace

AccountMenu::AccountMenu() : UiLayer("AccountMenu", LAYER) {}

// Widgets are built from the inside out: a child is moved into its parent, which then owns it, and
// the member keeps only the raw pointer. Call it once, since every call adds another dim layer and
// panel.
void AccountMenu::setup(Account* a, Journey* j, Hooks h) {
    hooks = std::move(h);
    account = a;
    journey = j;
    set_layer(LAYER);
    set_process_mode(ProcessMode::ALWAYS);
    set_visible(false);
    add_child(UiKit::dim_layer());

    auto panel = std::make_unique<Panel>("Panel");
    panel->style = UiKit::box(UiKit::PANEL, 16, 16.0f);
    UiKit::fit(panel.get(), {W, H});
    auto column = vbox("Column", 10.0f);
    column->set_full_rect();
    column->set_offsets({16.0f, 16.0f, -16.0f, -16.0f});
    auto header = UiKit::header("ACCOUNT", [this]() {
        _click();
        close();
    });
    // Looked up while the header is still held here, because the move below empties the local
    // pointer. The button object itself stays where it is, so the stored pointer remains good.
    _done = header->find<Button>("Back", false);
    if (_done) _done->set_name("Done");
    column->add_child(std::move(header));

    auto cols = std::make_unique<HBoxContainer>("Columns");
    cols->separation = 16.0f;
    cols->size_flags_vertical = SizeFlags::EXPAND_FILL;
    cols->mouse_filter = MouseFilter::PASS;

    // Left: signing in.
    auto left = vbox("SignIn", 10.0f);
    auto line = UiKit::label("", 14, UiKit::DIM);
    line->set_name("SignInLine");
    line->autowrap = true;
    // Refresh writes this text already translated and with the player's name and email in it, so
    // it must not be looked up again as a whole.
    line->auto_translate = false;
    _line = static_cast<Label*>(left->add_child(std::move(line)));

    auto out = vbox("SignedOut", 8.0f);
    auto google = UiKit::button("Continue with Google", "strong");
    google->set_name("Google");
    google->pressed.connect(
        [this]() {
            _click();
            if (account) account->sign_in_google();
        },
        life());
    _google = static_cast<Control*>(out->add_child(std::move(google)));
    auto orl = UiKit::label("or with email", 13, UiKit::DIM);
    orl->horizontal_alignment = HAlign::CENTER;
    _or_label = static_cast<Control*>(out->add_child(std::move(orl)));
    auto email = UiKit::line_edit("Email");
    email->set_name("Email");
    _email = static_cast<LineEdit*>(out->add_child(std::move(email)));
    auto pw = UiKit::line_edit("Password (8 or more)");
    pw->set_name("Password");
    pw->secret = true;
    // Submitting the password field takes the same path as the Sign in button, including the
    // clearing of the field.
    pw->text_submitted.connect([this](const std::string&) { press_sign_in(); }, life());
    _password = static_cast<LineEdit*>(out->add_child(std::move(pw)));
    auto row = std::make_unique<HBoxContainer>("Buttons");
    row->separation = 8.0f;
    auto sign_in = UiKit::button("Sign in");
    sign_in->set_name("SignIn");
    sign_in->size_flags_horizontal = SizeFlags::EXPAND_FILL;
    sign_in->pressed.connect([this]() { press_sign_in(); }, life());
    _sign_in = static_cast<Button*>(row->add_child(std::move(sign_in)));
    auto create = UiKit::button("Create account");
    create->set_name("Create");
    create->size_flags_horizontal = SizeFlags::EXPAND_FILL;
    create->pressed.connect([this]() { press_create(); }, life());
    _create = static_cast<Button*>(row->add_child(std::move(create)));
    out->add_child(std::move(row));
    _out_group = static_cast<Control*>(left->add_child(std::move(out)));

    auto in = vbox("SignedIn", 8.0f);
    auto sync = UiKit::button("Save to my account now", "strong");
    sync->set_name("Sync");
    sync->pressed.connect([this]() { press_sync(); }, life());
    _sync = static_cast<Button*>(in->add_child(std::move(sync)));
    auto so = UiKit::button("Sign out");
    so->set_name("SignOut");
    so->pressed.connect([this]() { press_sign_out(); }, life());
    _sign_out = static_cast<Button*>(in->add_child(std::move(so)));
    _in_group = static_cast<Control*>(left->add_child(std::move(in)));

    auto status = plain("", 14, UiKit::GOLD);
    status->set_name("Status");
    status->autowrap = true;
    // Keeps a line's height reserved while there is no message, so the layout does not shift when
    // one appears.
    status->custom_minimum_size.y = 22.0f;
    _status_label = static_cast<Label*>(left->add_child(std::move(status)));
    auto left_scroll = UiKit::scroll(std::move(left));
    left_scroll->set_name("Left");
    left_scroll->size_flags_horizontal = SizeFlags::EXPAND_FILL;
    left_scroll->size_flags_stretch_ratio = 0.72f;
    left_scroll->custom_minimum_size.x = 300.0f;
    cols->add_child(std::move(left_scroll));

    // Right: the travel log.
    auto right = vbox("TravelLog", 8.0f);
    right->size_flags_horizontal = SizeFlags::EXPAND_FILL;
    auto title = UiKit::label("YOUR TRAVEL LOG", 14, UiKit::GOLD);
    title->font = UiKit::font(0.6f, 2);
    right->add_child(std::move(title));
    auto totals = plain("", 14, UiKit::TEXT);
    totals->set_name("Totals");
    totals->autowrap = true;
    _totals = static_cast<Label*>(right->add_child(std::move(totals)));
    auto places = vbox("Places", 4.0f);
    // Taken before the scroll container receives ownership; refresh needs the inner list to
    // replace its rows.
    _places = places.get();
    auto scroll = UiKit::scroll(std::move(places));
    scroll->set_name("PlaceList");
    scroll->size_flags_vertical = SizeFlags::EXPAND_FILL;
    right->add_child(std::move(scroll));
    auto footer = plain("", 13, UiKit::DIM);
    footer->set_name("Footer");
    _footer = static_cast<Label*>(right->add_child(std::move(footer)));
    cols->add_child(std::move(right));
    column->add_child(std::move(cols));
    panel->add_child(std::move(column));
    add_child(std::move(panel));

    // Without an account the panel still opens in its signed-out form, and the buttons only click.
    if (account) {
        account->changed.connect([this]() { refresh(); }, life());
        // The flag is ignored: whatever it says, the sign-in line is read afresh from the account.
        account->synced.connect([this](bool) { refresh(); }, life());
        account->message.connect([this](std::string text, bool error) { _status(text, error); }, life());
    }
    refresh();
}

void AccountMenu::_click() {
    if (hooks.click) hooks.click();
}

void AccountMenu::_status(const std::string& text, bool error) {
    if (!_status_label) return;
    _status_label->text = text;
    _status_label->look.color = error ? UiKit::RED : UiKit::GOLD;
}

// Safe to call at any time after setup, as it derives everything from the account and journey and
// keeps no state of its own. The sign-in line stands for all the widgets here: while it is null,
// none of them is touched.
void AccountMenu::refresh() {
    if (!_line) return;
    const bool in = account && account->signed_in();
    const bool google = account && account->google_available;
    // Both groups exist all the time and exactly one is shown, so a typed email survives signing
    // in and out.
    _out_group->set_visible(!in);
    _in_group->set_visible(in);
    _google->set_visible(google);
    _or_label->set_visible(google);
    if (in) {
        const std::string who = account->username.empty() ? std::string() : "@" + account->username + "  •  ";
        std::string when = Lang::t("— not yet");
        // A sync time of zero or less counts as never synced. Otherwise the age decides: with a
        // last sync at 1000, a clock of 1119 gives 119 and "just now", while 1120 gives 120 and
        // "earlier".
        if (account->last_sync > 0) {
            const int64_t now = account->now_fn ? account->now_fn() : static_cast<int64_t>(std::time(nullptr));
            when = Lang::t(now - account->last_sync < 120 ? "just now" : "earlier");
        }
        // Unsynced changes take precedence: the time worked out above is then not shown at all.
        const std::string state = account->unsynced ? Lang::t("not synced — kept on this device, sent again soon")
                                                    : Lang::tf("saved to your account %s", {when});
        _line->text = Lang::tf("Signed in: %s%s  •  travel log %s", {who, account->email, state});
    } else {
        _line->text = Lang::t("Sign in with your email and password to keep your travel log in your account. "
                              "(Google sign-in is in the browser version.)");
    }

    // The account half is already up to date here, so a missing journey blanks only the totals and
    // the footer.
    if (!journey) {
        _totals->text = "";
        _footer->text = "";
        return;
    }
    const Journey::Record& d = journey->data;
    const std::string climb = d.best_climb_s > 0.0 ? Journey::clock(d.best_climb_s) : Lang::t("not yet");
    // The count appears from the second climb on: 1 adds nothing, 3 adds "(3 climbs)".
    const std::string climbs = d.climbs > 1 ? Lang::tf("  (%d climbs)", {static_cast<int>(d.climbs)}) : std::string();
    _totals->text =
        Lang::tf("Driving %s   •   %.1f km   •   %d drives   •   Kathgodam to the lake: %s%s",
                 {Journey::clock(d.total_seconds), d.total_m / 1000.0, static_cast<int>(d.trips), climb, climbs});
    // Rows are rebuilt from nothing on each refresh; without this the places would pile up below
    // the old ones.
    while (!_places->children().empty())
        _places->remove_child(_places->children().back().get());
    int reached = 0;
    const auto rows = journey->rows();
    for (const Journey::Row& r : rows) {
        auto line = std::make_unique<HBoxContainer>("Place");
        line->separation = 8.0f;
        line->mouse_filter = MouseFilter::PASS;
        auto name = plain((r.seen ? "✓  " : "·   ") + r.name, 15, r.seen ? UiKit::TEXT : UiKit::DIM);
        // A long name is cut short rather than pushing the times at the right out of the row.
        name->clip_text = true;
        name->size_flags_horizontal = SizeFlags::EXPAND_FILL;
        line->add_child(std::move(name));
        std::string right;
        if (r.seen) {
            ++reached;
            right = Lang::tf("reached in %s", {Journey::clock(r.first_s)});
            // The extras are added only when they say something: a best time above zero, and a
            // visit count from 2 up. A place seen once with no best time shows just the time it
            // was reached in.
            if (r.best_s > 0.0) right += Lang::tf("  •  best %s", {Journey::clock(r.best_s)});
            if (r.times > 1) right += Lang::tf("  •  %d visits", {static_cast<int>(r.times)});
        } else {
            right = Lang::tf("%.1f km", {r.km});
        }
        line->add_child(plain(right, 13, r.seen ? UiKit::GOLD : UiKit::DIM));
        _places->add_child(std::move(line));
    }
    _footer->text = Lang::tf("%d of %d places reached", {reached, static_cast<int>(rows.size())});
}

// Clears the message left from the last time the menu was open, then refreshes.
void AccountMenu::open() {
    set_visible(true);
    _status("", false);
    refresh();
}

// Reached from the header button and from Escape. The typed password is dropped, while the email
// stays for the next opening.
void AccountMenu::close() {
    if (_password) _password->set_text("");
    set_visible(false);
}

// The password is copied out before the field is cleared, so it does not linger on screen whether
// or not the sign-in succeeds.
void AccountMenu::press_sign_in() {
    _click();
    const std::string pw = _password ? _password->text() : std::string();
    if (_password) _password->set_text("");
    if (account) account->sign_in_email(_email ? _email->text() : std::string(), pw);
}

// Handles the password as signing in does, and also passes the player's name, or an empty one when
// the hook is not set.
void AccountMenu::press_create() {
    _click();
    const std::string pw = _password ? _password->text() : std::string();
    if (_password) _password->set_text("");
    if (account)
        account->register_account(_email ? _email->text() : std::string(), pw,
                                  hooks.player_name ? hooks.player_name() : "");
}

// The journey is saved locally first, so that the latest driving is stored before the account
// starts its exchange.
void AccountMenu::press_sync() {
    _click();
    if (journey) journey->save_local();
    if (account) account->pull(true);
}

void AccountMenu::press_sign_out() {
    _click();
    if (account) account->sign_out();
}

const std::string& AccountMenu::sign_in_line() const { return _line ? _line->text : EMPTY; }
const std::string& AccountMenu::status_line() const { return _status_label ? _status_label->text : EMPTY; }
const std::string& AccountMenu::totals_line() const { return _totals ? _totals->text : EMPTY; }
const std::string& AccountMenu::footer_line() const { return _footer ? _footer->text : EMPTY; }
Control* AccountMenu::place_list() const { return _places; }

// Only a fresh press of Escape on the visible menu closes it and returns true. Key repeats,
// releases and events while hidden return false, so holding the key down does not count as further
// presses.
bool AccountMenu::unhandled_input(const InputEvent& ev) {
    if (!visible()) return false;
    if (ev.type != InputEvent::Type::KEY || !ev.pressed || ev.echo || ev.keycode != Key::ESCAPE) return false;
    close();
    return true;
}

} // namespace hv
