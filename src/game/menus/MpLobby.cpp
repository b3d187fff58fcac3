/*
 * Builds the online lobby as a tree of UI nodes and then drives it from button presses, frame time
 * and the client's signals. setup() must run first: it creates the nodes, keeps raw pointers to
 * the ones that change later, and subscribes to the client. From then on opening, pressing Refresh
 * or the timer leads to _request(), and the answer comes back through _on_listed() or
 * _on_connect_failed(), which swap the cards for new ones or for a message. Every way into a room
 * writes a status line and hands over to hooks.start, so no room state is kept here.
 */
#include "game/menus/MpLobby.h"

#include <algorithm>
#include <cctype>

#include "engine/core/InputEvent.h"
#include "engine/core/Log.h"
#include "engine/ui/ColorRect.h"
#include "engine/ui/HBoxContainer.h"
#include "engine/ui/Label.h"
#include "engine/ui/LineEdit.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollContainer.h"
#include "engine/ui/Utf8.h"
#include "engine/ui/VBoxContainer.h"
#include "game/core/KitButton.h"
#include "game/core/UiKit.h"
#include "game/core/Lang.h"

namespace hv {

namespace {

const glm::vec4 LIGHT_RED{1.0f, 0.55f, 0.5f, 1.0f};
const glm::vec4 FAINT{1.0f, 1.0f, 1.0f, 0.16f};
const glm::vec4 REDDISH{1.0f, 0.6f, 0.55f, 1.0f};

std::unique_ptr<VBoxContainer> vbox(const char* name, float gap) {
    auto b = std::make_unique<VBoxContainer>(name);
    b->separation = gap;
    b->mouse_filter = MouseFilter::PASS;
    return b;
}

std::unique_ptr<HBoxContainer> hbox(const char* name, float gap) {
    auto b = std::make_unique<HBoxContainer>(name);
    b->separation = gap;
    b->mouse_filter = MouseFilter::PASS;
    return b;
}

// A text of the lobby shown in English, or a name from the relay: never looked up.
std::unique_ptr<Label> plain(const std::string& text, int size, glm::vec4 col = UiKit::TEXT) {
    auto l = UiKit::label(text, size, col);
    l->auto_translate = false;
    l->mouse_filter = MouseFilter::IGNORE;
    return l;
}

// A panel that sizes itself to the column inside it (a margin a side).
class Card : public Panel {
public:
    // The margin goes both to the style box and to _m, because the minimum size and the child
    // layout below must use the same inset as the drawn panel.
    explicit Card(std::string name, float margin) : Panel(std::move(name)), _m(margin) {
        style = UiKit::box(UiKit::CARD, 12, margin);
        mouse_filter = MouseFilter::PASS;
    }
    // Takes the largest minimum width and height among the visible children, then adds the margin
    // on both sides. A column needing 200 x 90 in a card with margin 14 gives 228 x 118. Children
    // are overlaid, not stacked, so a card is meant to hold one container.
    glm::vec2 get_minimum_size() const override {
        glm::vec2 m(0.0f);
        for (const auto& ch : children())
            if (auto* c = dynamic_cast<const Control*>(ch.get()); c && c->visible())
                m = glm::max(m, c->combined_minimum_size());
        return m + glm::vec2(2.0f * _m);
    }
    // Stretches each child over the whole card and pulls it in by the margin; the right and bottom
    // offsets are negative because they count from the far edges.
    void layout_children() override {
        for (const auto& ch : children())
            if (auto* c = dynamic_cast<Control*>(ch.get())) {
                c->set_full_rect();
                c->set_offsets({_m, _m, -_m, -_m});
            }
    }

private:
    float _m;
};

// Works byte by byte, so the length never changes. The cast to unsigned char is needed because
// toupper is undefined for negative values, which the bytes of UTF-8 text can be where char is
// signed.
std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Cuts spaces, tabs and line ends from both sides; text made only of those gives "". Once the
// first search succeeds the second must too, so the length is valid: for " ab " the bounds are 1
// and 2, and 2 - 1 + 1 keeps two characters.
std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

} // namespace

MpLobby::MpLobby() : UiLayer("MpLobby", LAYER) {}

// Whole units, rounded down: 59 gives "just now", 125 gives "2 min", 3599 gives "59 min" and 7300
// gives "2 h". A negative age also reads "just now".
std::string MpLobby::age_text(int seconds) {
    if (seconds < 60) return "just now";
    if (seconds < 3600) return strf("%d min", seconds / 60);
    return strf("%d h", seconds / 3600);
}

// `bikes` is counted within `players`, so the rest are cars: 5 players with 2 bikes gives "3 in
// 4x4s, 2 on bikes". A kind with no riders is left out along with the comma, and an empty room
// gives "".
std::string MpLobby::mix_text(int players, int bikes) {
    std::string out;
    const int cars = players - bikes;
    if (cars > 0) out = strf("%d in 4x4s", cars);
    if (bikes > 0) out += (out.empty() ? "" : ", ") + strf("%d on bikes", bikes);
    return out;
}

// Joins the listing fields into one string, so that _on_listed() can tell with a single comparison
// whether the list changed. Age goes in as whole minutes: 61 and 119 seconds look the same, while
// 120 counts as a change and refreshes the "open ..." text. No rooms gives "".
std::string MpLobby::signature(const std::vector<MultiplayerClient::RoomListing>& rooms) {
    std::string s;
    for (const auto& r : rooms)
        s += r.code + "|" + r.name + "|" + r.host + "|" + std::to_string(r.players) + "|" + std::to_string(r.bikes) +
             "|" + std::to_string(r.age / 60) + ";";
    return s;
}

// Call once, before the lobby is opened, since each call adds a full set of nodes. The hooks are
// stored first because choose_public() at the end already asks for the player's name. `client` may
// be null: the lobby then builds and shows but requests nothing. It is held as a plain pointer and
// not owned.
void MpLobby::setup(Hooks h, MultiplayerClient* client) {
    hooks = std::move(h);
    mp = client;
    set_layer(LAYER);
    set_process_mode(ProcessMode::ALWAYS);
    set_visible(false);
    add_child(UiKit::dim_layer());

    auto panel = std::make_unique<Panel>("Panel");
    panel->style = UiKit::box(UiKit::PANEL, 16, 16.0f);
    UiKit::fit(panel.get(), {W, H});
    auto column = vbox("Column", 10.0f);
    column->set_full_rect();
    // Insets the column by 16 on each side, which leaves 1088 x 608 of the 1120 x 640 panel.
    column->set_offsets({16.0f, 16.0f, -16.0f, -16.0f});

    // 1. The header: Back, the title, the online count.
    auto online = plain("", 15, UiKit::GREEN);
    online->set_name("Online");
    online->vertical_alignment = VAlign::CENTER;
    // The pointer has to be taken before the label is moved into the header, since the unique_ptr
    // is empty afterwards. The tree owns the node from then on, and _online only refers to it.
    _online = online.get();
    auto header = UiKit::header(
        "PLAY ONLINE",
        [this]() {
            _click();
            close_lobby();
        },
        std::move(online));
    // Gives the header's Back button a name of the lobby's own; nothing happens if the header has
    // no such button.
    if (auto* back = header->find<Button>("Back", false)) back->set_name("LobbyClose");
    column->add_child(std::move(header));

    // 2. What a room is.
    auto about =
        plain("Up to 10 riders share one room and one road. Everyone drives their own car or bike.", 14, UiKit::DIM);
    about->set_name("About");
    about->clip_text = true;
    column->add_child(std::move(about));

    // 3. The live rooms on the left, the ways in on the right.
    auto cols = hbox("Columns", 16.0f);
    cols->size_flags_vertical = SizeFlags::EXPAND_FILL;

    auto left = vbox("Rooms", 8.0f);
    left->size_flags_horizontal = SizeFlags::EXPAND_FILL;
    // The rooms column asks for 1.55 shares of the width against 1.0 for the column of ways in,
    // roughly 61 to 39.
    left->size_flags_stretch_ratio = 1.55f;
    {
        auto head = hbox("RoomsHead", 8.0f);
        auto live = plain("●  LIVE ROOMS", 15, UiKit::GOLD);
        live->font = UiKit::font(0.6f, 2);
        live->size_flags_horizontal = SizeFlags::EXPAND_FILL;
        live->vertical_alignment = VAlign::CENTER;
        head->add_child(std::move(live));
        auto refresh = UiKit::button("Refresh", "normal", 14);
        refresh->set_name("LobbyRefresh");
        refresh->auto_translate = false;
        refresh->pressed.connect(
            [this]() {
                _click();
                press_refresh();
            },
            life());
        head->add_child(std::move(refresh));
        left->add_child(std::move(head));

        auto frame = std::make_unique<Panel>("RoomFrame");
        frame->style = UiKit::box(glm::vec4(0.0f, 0.0f, 0.0f, 0.22f), 12, 8.0f, glm::vec4(1.0f, 1.0f, 1.0f, 0.12f));
        frame->size_flags_vertical = SizeFlags::EXPAND_FILL;
        frame->mouse_filter = MouseFilter::PASS;
        auto list = vbox("Cards", 8.0f);
        _cards = list.get();
        auto empty = plain(LOOKING, 15, UiKit::DIM);
        empty->set_name("Empty");
        empty->horizontal_alignment = HAlign::CENTER;
        empty->vertical_alignment = VAlign::CENTER;
        empty->autowrap = true;
        empty->custom_minimum_size.y = 120.0f;
        // The message label lives in the same list as the room cards. Code that walks _cards
        // therefore has to skip _empty, as _clear_cards() and _on_listed() do.
        _empty = static_cast<Label*>(list->add_child(std::move(empty)));
        auto scroll = UiKit::scroll(std::move(list));
        scroll->set_name("RoomList");
        scroll->set_full_rect();
        scroll->set_offsets({8.0f, 8.0f, -8.0f, -8.0f});
        frame->add_child(std::move(scroll));
        left->add_child(std::move(frame));
    }
    cols->add_child(std::move(left));

    auto right = vbox("WaysIn", 10.0f);
    {
        auto quick_card = std::make_unique<Card>("QuickCard", 14.0f);
        auto q = vbox("Quick", 8.0f);
        auto quick = UiKit::button("QUICK PLAY", "primary", 20);
        quick->set_name("LobbyQuick");
        quick->auto_translate = false;
        quick->custom_minimum_size.y = 54.0f;
        quick->pressed.connect(
            [this]() {
                _click();
                press_quick();
            },
            life());
        q->add_child(std::move(quick));
        auto qh = plain("Joins the busiest room with a free seat. If there is none, it opens one for others to find.",
                        12, UiKit::DIM);
        qh->autowrap = true;
        q->add_child(std::move(qh));
        quick_card->add_child(std::move(q));
        right->add_child(std::move(quick_card));

        auto create_card = std::make_unique<Card>("CreateCard", 14.0f);
        auto c = vbox("Create", 8.0f);
        auto ct = plain("CREATE A ROOM", 14, UiKit::GOLD);
        ct->font = UiKit::font(0.6f, 2);
        c->add_child(std::move(ct));
        auto name = UiKit::line_edit("", 15);
        name->set_name("LobbyRoomName");
        name->auto_translate = false;
        // Limits what can be typed as a room name; the suggested name is a placeholder and is not
        // part of the field's text.
        name->max_length = ROOM_NAME_CAP;
        _name = static_cast<LineEdit*>(c->add_child(std::move(name)));
        auto pair = hbox("Kind", 8.0f);
        auto pub = UiKit::button("Public", "primary", 14);
        pub->set_name("LobbyPublic");
        pub->auto_translate = false;
        pub->size_flags_horizontal = SizeFlags::EXPAND_FILL;
        pub->pressed.connect(
            [this]() {
                _click();
                choose_public(true);
            },
            life());
        _pub = static_cast<KitButton*>(pair->add_child(std::move(pub)));
        auto priv = UiKit::button("Private", "normal", 14);
        priv->set_name("LobbyPrivate");
        priv->auto_translate = false;
        priv->size_flags_horizontal = SizeFlags::EXPAND_FILL;
        priv->pressed.connect(
            [this]() {
                _click();
                choose_public(false);
            },
            life());
        _priv = static_cast<KitButton*>(pair->add_child(std::move(priv)));
        c->add_child(std::move(pair));
        auto hint = plain("", 12, UiKit::DIM);
        hint->set_name("LobbyKindHint");
        hint->autowrap = true;
        _hint = static_cast<Label*>(c->add_child(std::move(hint)));
        auto create = UiKit::button("Create and start", "primary", 15);
        create->set_name("LobbyCreate");
        create->auto_translate = false;
        create->pressed.connect(
            [this]() {
                _click();
                press_create();
            },
            life());
        c->add_child(std::move(create));
        create_card->add_child(std::move(c));
        right->add_child(std::move(create_card));

        auto code_card = std::make_unique<Card>("CodeCard", 14.0f);
        auto k = vbox("Code", 8.0f);
        auto kt = plain("HAVE A CODE?", 14, UiKit::GOLD);
        kt->font = UiKit::font(0.6f, 2);
        k->add_child(std::move(kt));
        auto row = hbox("CodeRow", 8.0f);
        auto code = UiKit::line_edit("1234", 20);
        code->set_name("LobbyCode");
        code->auto_translate = false;
        // Far longer than a code, so that a whole invite link can be pasted; _code_changed() then
        // cuts it down to the code and key.
        code->max_length = CODE_MAX;
        code->custom_minimum_size = {120.0f, 44.0f};
        code->size_flags_horizontal = SizeFlags::EXPAND_FILL;
        code->text_changed.connect([this](const std::string&) { _code_changed(); }, life());
        // Submitting the field takes the same path as the Join button, but without the click hook.
        code->text_submitted.connect([this](const std::string&) { press_join(); }, life());
        _code = static_cast<LineEdit*>(row->add_child(std::move(code)));
        auto join = UiKit::button("Join", "normal", 15);
        join->set_name("LobbyJoin");
        join->pressed.connect(
            [this]() {
                _click();
                press_join();
            },
            life());
        row->add_child(std::move(join));
        k->add_child(std::move(row));
        code_card->add_child(std::move(k));
        right->add_child(std::move(code_card));
    }
    auto right_scroll = UiKit::scroll(std::move(right));
    right_scroll->set_name("Right");
    right_scroll->size_flags_horizontal = SizeFlags::EXPAND_FILL;
    right_scroll->size_flags_stretch_ratio = 1.0f;
    right_scroll->custom_minimum_size.x = 300.0f;
    cols->add_child(std::move(right_scroll));
    column->add_child(std::move(cols));

    // 4. The status line.
    auto status = plain("", 14, UiKit::GOLD);
    status->set_name("LobbyStatus");
    status->autowrap = true;
    status->custom_minimum_size.y = 20.0f;
    _status = static_cast<Label*>(column->add_child(std::move(status)));

    panel->add_child(std::move(column));
    add_child(std::move(panel));

    // The handlers write to the labels and the card list, so they are connected only after those
    // nodes exist. The failure text from the client is dropped in favour of the lobby's fixed
    // messages, while an error's message is shown as received.
    if (mp) {
        mp->rooms_listed.connect(
            [this](const std::vector<MultiplayerClient::RoomListing>& rooms, int online) { _on_listed(rooms, online); },
            life());
        mp->connect_failed.connect([this](const std::string&) { _on_connect_failed(); }, life());
        mp->error_received.connect([this](const std::string&, const std::string& msg) { say(msg, true); }, life());
    }
    // Comes last because it fills in the two buttons, the name field and the hint created above.
    choose_public(true);
}

void MpLobby::_click() {
    if (hooks.click) hooks.click();
}

// Replaces whatever the status line said before; "" blanks it. Before setup() there is no label
// and the call does nothing.
void MpLobby::say(const std::string& text, bool error) {
    if (!_status) return;
    _status->text = text;
    _status->look.color = error ? LIGHT_RED : UiKit::GOLD;
}

// Clearing _listed makes _request() drop the cards of the last visit and show the "looking" text.
// The kind is refreshed again because the player's name may have changed since setup().
void MpLobby::open_lobby() {
    set_visible(true);
    _listed = false;
    say("");
    _refresh_kind();
    _request();
}

// Drops a connection that was opened just for browsing. Once the client is in a room it is left
// alone, so hiding the lobby does not take the player out of the game.
void MpLobby::close_lobby() {
    set_visible(false);
    if (mp && !mp->in_room() && mp->phase != MultiplayerClient::Phase::OFFLINE) mp->leave();
}

void MpLobby::press_refresh() { _request(); }

// Restarts the refresh timer, so a press of Refresh also puts off the next automatic request. The
// list is blanked only while no answer has arrived since opening or since the last failure; later
// requests leave the cards in place until the new listing comes, which avoids flicker.
void MpLobby::_request() {
    _since = 0.0;
    if (!_listed) {
        _clear_cards();
        _set_empty(LOOKING);
    }
    if (mp) mp->request_rooms();
}

// While the client is connecting the timer keeps running but no request is sent, so one goes out
// on the first frame after connecting ends if 3 seconds have passed. A hidden lobby neither counts
// nor asks.
void MpLobby::process(double dt) {
    if (!visible()) return;
    _since += dt;
    if (_since >= REFRESH && mp && mp->phase != MultiplayerClient::Phase::CONNECTING) _request();
}

// Returns true only when a fresh press of Escape closed the lobby. Repeats from a held key are
// ignored.
bool MpLobby::unhandled_input(const InputEvent& ev) {
    if (!visible()) return false;
    if (ev.type != InputEvent::Type::KEY || !ev.pressed || ev.echo || ev.keycode != Key::ESCAPE) return false;
    close_lobby();
    return true;
}

void MpLobby::_set_empty(const std::string& text) {
    if (!_empty) return;
    _empty->text = text;
    _empty->show();
}

std::string MpLobby::empty_text() const { return _empty && _empty->visible() ? _empty->text : std::string(); }

void MpLobby::_clear_cards() {
    if (!_cards) return;
    // The nodes are collected first because remove_child() changes the list being walked.
    std::vector<Node*> gone;
    for (const auto& ch : _cards->children())
        if (ch.get() != _empty) gone.push_back(ch.get());
    for (Node* n : gone) {
        // A card's Join may be the very button being pressed: it goes at the end of the frame.
        n->set_name("Retired");
        if (auto* c = dynamic_cast<Control*>(n)) c->hide();
        // Deferred freeing is used for cards inside the tree; outside it, the card is removed
        // directly.
        if (n->is_inside_tree())
            n->queue_free();
        else
            _cards->remove_child(n);
    }
    // With no cards left the old signature must go too; otherwise it would describe rooms that are
    // no longer shown.
    _shown_sig.clear();
}

Control* MpLobby::card(const std::string& code) const {
    if (!_cards) return nullptr;
    return dynamic_cast<Control*>(_cards->find_child("Room_" + code, false));
}

// Rebuilds the cards only when something shown has changed, so an unchanged answer every few
// seconds leaves the buttons alone.
void MpLobby::_on_listed(const std::vector<MultiplayerClient::RoomListing>& rooms, int online) {
    _listed = true;
    if (_online) _online->text = online > 0 ? strf("%d online", online) : "";
    const std::string sig = signature(rooms);
    bool have_cards = false;
    if (_cards)
        for (const auto& ch : _cards->children())
            if (auto* c = dynamic_cast<const Control*>(ch.get()); c && c != _empty && c->visible()) have_cards = true;
    // The signature alone is not enough. An empty listing has the signature "", which is also the
    // value after clearing, so without the check for cards the "looking" text would never give way
    // to the "no rooms" text.
    if (sig == _shown_sig && have_cards) return;
    _clear_cards();
    // Must follow _clear_cards(), which wipes the stored signature.
    _shown_sig = sig;
    if (rooms.empty()) {
        _set_empty(NO_ROOMS);
        return;
    }
    if (_empty) _empty->hide();
    for (const auto& r : rooms)
        _cards->add_child(_make_card(r));
}

// Resets _listed so that the next request, from the button or the timer, shows the "looking" text
// again. The online count is blanked as it can no longer be trusted.
void MpLobby::_on_connect_failed() {
    _listed = false;
    if (_online) _online->text = "";
    _clear_cards();
    _set_empty(UNREACHABLE);
    say(OFFLINE, true);
}

// Builds one row: texts that take the spare width, the seat marks, the count and the button. The
// "Room_" name is the one card() searches for.
std::unique_ptr<Control> MpLobby::_make_card(const MultiplayerClient::RoomListing& r) {
    auto box = std::make_unique<Card>("Room_" + r.code, 12.0f);
    auto row = hbox("Row", 10.0f);
    // Uses >= so that a room over its cap also counts as full, and so does one with a cap of 0.
    const bool full = r.players >= r.cap;

    auto texts = vbox("Texts", 2.0f);
    texts->size_flags_horizontal = SizeFlags::EXPAND_FILL;
    auto name = plain(r.name, 18);
    name->set_name("Name");
    name->clip_text = true;
    texts->add_child(std::move(name));
    auto info = plain(strf("Host %s  •  %s  •  open %s", r.host.c_str(), mix_text(r.players, r.bikes).c_str(),
                           age_text(r.age).c_str()),
                      12, UiKit::DIM);
    info->set_name("Info");
    info->clip_text = true;
    texts->add_child(std::move(info));
    row->add_child(std::move(texts));

    auto seats = hbox("Seats", 2.0f);
    seats->size_flags_vertical = SizeFlags::SHRINK_CENTER;
    // Bounds the number of nodes made from a number that comes with the listing. A negative cap
    // gives no marks and a huge one gives 40, while the count beside them still shows the plain
    // figures.
    const int cap = std::clamp(r.cap, 0, 40);
    for (int i = 0; i < cap; ++i) {
        // With 3 of 10 seats taken, marks 0 to 2 are green and 3 to 9 faint; in a full room they
        // are all red.
        auto mark = std::make_unique<ColorRect>("Seat", i < r.players ? (full ? UiKit::RED : UiKit::GREEN) : FAINT);
        mark->custom_minimum_size = {7.0f, 18.0f};
        mark->mouse_filter = MouseFilter::IGNORE;
        seats->add_child(std::move(mark));
    }
    row->add_child(std::move(seats));

    auto count = plain(strf("%d/%d", r.players, r.cap), 14, full ? REDDISH : UiKit::TEXT);
    count->set_name("Count");
    count->vertical_alignment = VAlign::CENTER;
    count->custom_minimum_size.x = 42.0f;
    row->add_child(std::move(count));

    auto join = UiKit::button(full ? "Full" : "Join", full ? "normal" : "primary", 14);
    join->set_name("Join");
    join->auto_translate = !full;
    join->size_flags_vertical = SizeFlags::SHRINK_CENTER;
    join->custom_minimum_size.x = 88.0f;
    if (full) join->set_disabled(true);
    // Copied so that the press handler owns its code: `r` belongs to the listing being handled and
    // may be gone by the time the button is pressed.
    const std::string code = r.code;
    join->pressed.connect(
        [this, code]() {
            _click();
            join_room(code);
        },
        life());
    row->add_child(std::move(join));
    box->add_child(std::move(row));
    return box;
}

void MpLobby::choose_public(bool on) {
    _public = on;
    _refresh_kind();
}

// Brings the buttons, name field and hint in line with _public. A private room locks the name
// field but keeps any text in it, so switching back to public restores it.
void MpLobby::_refresh_kind() {
    if (_pub) UiKit::choose(_pub, _public);
    if (_priv) UiKit::choose(_priv, !_public);
    if (_name) {
        _name->editable = _public;
        if (_public) {
            // The name is trimmed before use: " Sam " suggests "Sam's room". A missing hook or a
            // blank name suggests "Player's room".
            std::string who = hooks.player_name ? trimmed(hooks.player_name()) : std::string();
            if (who.empty()) who = "Player";
            _name->placeholder = strf("%s's room", who.c_str());
        } else {
            _name->placeholder = "Private rooms have no name";
        }
    }
    if (_hint)
        _hint->text = _public ? "Shown in the live list. Anyone can join until it has 10 riders."
                              : "Not listed. You get a 4-digit code and an invite link to give to your friends.";
}

// Tidies the code field after each edit. Up to 4 characters are taken as a code being typed and
// only put in capitals; anything longer is searched for a code and key.
void MpLobby::_code_changed() {
    if (!_code || _fixing_code) return;
    // set_text() below changes the very field this handler listens to, so the flag makes a nested
    // call return at once.
    _fixing_code = true;
    const std::string t = _code->text();
    // Counts decoded characters, not bytes, so an accented letter counts as one.
    if (Utf8::decode(t).size() > 4) {
        // A private room's key stays with its code, as "4821-73920458", whether
        // it was typed after the code or came in a pasted link.
        const std::string c = MultiplayerClient::code_from(t);
        // When no code is found the text stays as it is, so typing or editing can go on.
        if (!c.empty()) {
            const std::string key = MultiplayerClient::key_from(t);
            const std::string shown = key.empty() ? c : c + "-" + key;
            _code->set_text(shown);
            _code->set_caret(shown.size());
        }
    } else {
        const std::string up = upper(t);
        if (up != t) {
            // Setting the text may move the caret, so its place is saved and put back; capitals
            // keep the byte length, so the old position still fits.
            const size_t at = _code->caret();
            _code->set_text(up);
            _code->set_caret(at);
        }
    }
    _fixing_code = false;
}

// The status is written before the hook runs, so any message set during or after the start
// replaces this one.
void MpLobby::press_quick() {
    say("Finding a room…");
    if (hooks.start) hooks.start("quick", "", "", "");
}

void MpLobby::press_create() {
    say("Opening your room…");
    if (!hooks.start) return;
    // Only a public room sends a name, even if text is still in the locked field. An untouched
    // field sends "", not the placeholder's suggestion.
    if (_public)
        hooks.start("create_public", "", _name ? trimmed(_name->text()) : std::string(), "");
    else
        hooks.start("create", "", "", "");
}

// Reads the code and key from the field again, so it does not depend on _code_changed() having
// tidied the text. Without a code it shows an error and starts nothing.
void MpLobby::press_join() {
    const std::string text = _code ? _code->text() : std::string();
    const std::string code = MultiplayerClient::code_from(text);
    if (code.empty()) {
        say(Lang::t(BAD_CODE), true);
        return;
    }
    join_room(code, MultiplayerClient::key_from(text));
}

// Shared by the cards, which pass no key, and by press_join(), which passes whatever key the text
// held.
void MpLobby::join_room(const std::string& code, const std::string& key) {
    say(strf("Joining %s…", code.c_str()));
    if (hooks.start) hooks.start("join", code, "", key);
}

} // namespace hv
