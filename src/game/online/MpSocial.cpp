/*
 * Runs the social side of a shared room: chat log and entry line, mic and invite buttons, rider
 * list, minimap friends, and the sky guests copy from the host. setup() stores the hooks, builds
 * the controls and then connects the client's signals, so it must run before the rest does
 * anything useful. From then on signals add chat lines or apply room data, while process() ages
 * the lines, lets the host share its sky and refreshes the rider list. Nearly everything is gated
 * by in_room(), and rider numbers and colours both come from the one slot table.
 */
#include "game/online/MpSocial.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/platform/PageScript.h"
#include "engine/core/InputEvent.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Label.h"
#include "engine/ui/LineEdit.h"
#include "engine/ui/VBoxContainer.h"
#include "game/core/KitButton.h"
#include "game/core/UiKit.h"
#include "game/nature/Weather.h"
#include "game/online/MpVoice.h"
#include "game/online/MultiplayerClient.h"
#include "game/vehicles/Vehicle.h"
#include "game/core/Lang.h"

namespace hv {

// Picked by slot number modulo the table's size, so the order matters: games with a different
// order would show the same rider in different colours.
const std::array<glm::vec3, 10> MpSocial::COLOURS = {glm::vec3(1.0f, 0.8f, 0.2f),   glm::vec3(0.35f, 0.8f, 1.0f),
                                                     glm::vec3(1.0f, 0.45f, 0.55f), glm::vec3(0.55f, 0.95f, 0.5f),
                                                     glm::vec3(0.85f, 0.6f, 1.0f),  glm::vec3(1.0f, 0.62f, 0.25f),
                                                     glm::vec3(0.45f, 1.0f, 0.9f),  glm::vec3(1.0f, 0.95f, 0.6f),
                                                     glm::vec3(0.7f, 0.75f, 1.0f),  glm::vec3(1.0f, 0.7f, 0.85f)};
const glm::vec3 MpSocial::SYSTEM_COLOUR{0.8f, 0.86f, 0.9f};

namespace {

// The chat line: Escape closes it and goes no further, and losing the focus closes it.
class ChatEntry : public LineEdit {
public:
    // on_close runs close_chat(), which releases the focus and so can bring focus_changed(false)
    // back here while the close is still under way; the _closing flag there ends that loop.
    explicit ChatEntry(std::string name) : LineEdit(std::move(name)) {}
    std::function<void()> on_close;
    bool gui_input(const InputEvent& ev) override {
        if (ev.type == InputEvent::Type::KEY && ev.pressed && ev.keycode == Key::ESCAPE) {
            if (on_close) on_close();
            // Returning true without calling the base marks Escape as handled, so LineEdit never
            // sees it.
            return true;
        }
        return LineEdit::gui_input(ev);
    }
    void focus_changed(bool now) override {
        LineEdit::focus_changed(now);
        if (!now && on_close) on_close();
    }
};

// True for the first press only: releases and the repeats of a held key are refused.
bool key_press(const InputEvent& ev) { return ev.type == InputEvent::Type::KEY && ev.pressed && !ev.echo; }

// Strips blanks, tabs and line ends from both ends. Text of nothing else gives an empty string,
// which send_chat_line takes as nothing to send. For " hi " the first kept index is 1 and the last
// 2, so the length is 2 - 1 + 1 = 2.
std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// Offsets are left, top, right and bottom edges measured from the parent's top left corner, hence
// x + w and y + h rather than a size.
void place(Control* c, float x, float y, float w, float h) {
    c->set_anchors_preset(Control::Preset::TOP_LEFT);
    c->set_offsets({x, y, x + w, y + h});
}

// A JSON string literal that holds no single quote, so it sits safely in any script.
std::string js_string(const std::string& s) {
    // The third argument escapes all non-ASCII characters, and the replace handler swaps broken
    // UTF-8 for a substitute character where the default would throw.
    std::string out = json(s).dump(-1, ' ', true, json::error_handler_t::replace);
    std::string safe;
    safe.reserve(out.size());
    for (char c : out) {
        if (c == '\'')
            safe += "\\u0027";
        else
            safe += c;
    }
    return safe;
}

} // namespace

MpSocial::MpSocial() : Control("MpSocial") {
    set_process_mode(ProcessMode::ALWAYS);
    mouse_filter = MouseFilter::IGNORE;
}

// Below 950 m the fraction is cut off, so 12.9 reads as 12 m; from there on it is kilometres with
// one decimal, 1240 giving 1.2 km. A distance that is not finite is shown as 0 m.
std::string MpSocial::distance_text(float metres) {
    if (!std::isfinite(metres)) metres = 0.0f;
    if (metres < 950.0f) return Lang::tf("%d m", {static_cast<int>(metres)});
    return Lang::tf("%.1f km", {metres / 1000.0f});
}

// Builds a script that copies the link and, on phones and tablets, also opens the share sheet. The
// inner try keeps a clipboard that throws from stopping the share, and the empty catch handlers
// swallow refused promises. Link and code go in through js_string, so quotes in them cannot end
// the literal.
std::string MpSocial::share_js(const std::string& link, const std::string& code) {
    return "(function(){try{var l=" + js_string(link) + ",c=" + js_string(code) +
           ";try{if(navigator.clipboard&&navigator.clipboard.writeText)navigator.clipboard.writeText(l)"
           ".catch(function(){});}catch(e){}"
           "if(/android|iphone|ipad/i.test(navigator.userAgent||'')&&navigator.share)"
           "navigator.share({title:'Hillvane Drive',text:'Ride with me - room '+c,url:l}).catch(function(){});"
           "}catch(e){}})();";
}

void MpSocial::_toast(const std::string& msg, bool coin_pictures) {
    if (hooks.toast) hooks.toast(msg, coin_pictures);
}

// An unset hook counts as no touch controls, which also makes layout() and refresh() use the
// desktop arrangement.
bool MpSocial::_touch_on() const { return hooks.touch_shown && hooks.touch_shown(); }

Weather* MpSocial::_weather() const { return hooks.weather ? hooks.weather() : nullptr; }

MinimapView* MpSocial::_minimap() const { return hooks.minimap ? hooks.minimap() : nullptr; }

// The hooks are stored first because the button builder below reads hud_style at once. A null
// client is allowed: the controls are still built, no signals are connected and in_room() stays
// false.
void MpSocial::setup(Hooks h, MultiplayerClient* client) {
    hooks = std::move(h);
    mp = client;
    set_full_rect();

    auto log = std::make_unique<VBoxContainer>("ChatLog");
    log->separation = 2.0f;
    log->alignment = BoxContainer::Align::END;
    log->mouse_filter = MouseFilter::IGNORE;
    _log = static_cast<VBoxContainer*>(add_child(std::move(log)));

    auto people = std::make_unique<Label>("People");
    people->font_size = 13.0f;
    people->auto_translate = false;
    people->look.color = UiKit::TEXT;
    people->look.shadow_color = {0.0f, 0.0f, 0.0f, 0.7f};
    people->look.shadow_offset = {1.0f, 1.0f};
    people->vertical_alignment = VAlign::BOTTOM;
    people->mouse_filter = MouseFilter::IGNORE;
    _people = static_cast<Label*>(add_child(std::move(people)));

    auto bar = std::make_unique<Control>("RoomBar");
    bar->mouse_filter = MouseFilter::IGNORE;
    _bar = static_cast<Control*>(add_child(std::move(bar)));
    auto bar_button = [this](const char* name, const std::string& caption, std::function<void()> action) {
        auto b = UiKit::button(caption, "glass", 14);
        b->set_name(name);
        if (hooks.hud_style) hooks.hud_style(b.get());
        UiKit::icon_only(b.get(), 20);
        b->tooltip_text = caption;
        b->pad = 4.0f;
        // The click hook runs before the action, and is looked up at each press rather than when
        // the button is made.
        b->pressed.connect(
            [this, action = std::move(action)]() {
                if (hooks.click) hooks.click();
                action();
            },
            life());
        return static_cast<KitButton*>(_bar->add_child(std::move(b)));
    };
    _chat_btn = bar_button("ChatButton", "Chat", [this]() { open_chat(); });
    _mic_btn = bar_button("MicButton", "Mic off", [this]() { toggle_mic(); });
    _invite_btn = bar_button("InviteButton", "Invite", [this]() { copy_invite(); });

    auto entry = std::make_unique<ChatEntry>("ChatEntry");
    entry->font_size = 15.0f;
    entry->max_length = CHAT_MAX;
    entry->placeholder = "Say something…  (Enter sends, Esc closes)";
    entry->style_normal = UiKit::box({0.04f, 0.06f, 0.08f, 0.82f}, 10, 12.0f, {1.0f, 1.0f, 1.0f, 0.2f});
    entry->style_focus = UiKit::box({0.04f, 0.06f, 0.08f, 0.9f}, 10, 12.0f, UiKit::GOLD);
    entry->focus_mode = FocusMode::CLICK;
    entry->on_close = [this]() { close_chat(); };
    // Enter arrives here; send_chat_line closes the entry itself, even when the text is blank.
    entry->text_submitted.connect([this](const std::string& t) { send_chat_line(t); }, life());
    entry->hide();
    _entry = static_cast<LineEdit*>(add_child(std::move(entry)));

    auto v = std::make_unique<MpVoice>("Voice");
    voice = static_cast<MpVoice*>(add_child(std::move(v)));
    voice->setup(mp);
    voice->mic_lost.connect(
        [this]() {
            _toast(voice->mic_error);
            refresh();
        },
        life());

    if (mp) {
        mp->chat_received.connect(
            [this](int id, const std::string& name, const std::string& text) {
                add_line(strf("%s: %s", name.c_str(), text.c_str()), colour_of(id));
            },
            life());
        mp->room_joined.connect(
            [this](const std::string&) {
                // Old slots must go before anyone is numbered, since slot_of hands out the lowest
                // free one. A join order of 7, 3, 9 then gives slots 0, 1, 2, shown as riders 1, 2
                // and 3.
                _slots.clear();
                _order.clear();
                // Numbered in the order the riders came in, so every game in the room
                // gives each rider the same number and colour.
                for (int id : mp->join_order)
                    slot_of(id);
                lines.clear();
                // A new room's guests get the host's sky at once, even if it never changes.
                _last_sent = json();
                // A full timer makes the next process() in the room call share_sky without
                // waiting, and the null _last_sent above makes that call send whatever the sky is.
                _share_t = SHARE_SEC;
                _redraw_log();
                apply_room_data(true);
                refresh();
            },
            life());
        // Both signals lead to the same call because it checks anew who is host: a guest who
        // becomes host stops following there.
        mp->room_data_changed.connect([this]() { apply_room_data(false); }, life());
        mp->room_changed.connect([this]() { apply_room_data(false); }, life());
        mp->player_joined.connect(
            [this](const json& p) {
                std::string name = Json::str(p, "name", "Player");
                if (name.empty()) name = "Player";
                say_system(strf("%s joined", name.c_str()));
            },
            life());
        // Frees the number for the next newcomer while the others keep theirs. If slots 0, 1 and 2
        // are held and 1 leaves, the next new rider gets 1.
        mp->player_left.connect([this](int id) { _slots.erase(id); }, life());
        mp->reconnecting.connect(
            [this](int attempt) {
                // Silent at the title screen, and also when no at_title hook is set.
                if (!hooks.at_title || hooks.at_title()) return;
                if (attempt <= 1)
                    _toast("Connection lost — getting back into the room…");
                else
                    _toast(strf("Still trying to get back into the room (%d)…", attempt), false);
            },
            life());
        mp->disconnected.connect(
            [this]() {
                // The microphone goes off and the chat closes first, so the key locks are lifted
                // and the final refresh() paints the buttons in their new state.
                if (voice) voice->set_mic(false);
                close_chat();
                give_sky_back();
                refresh();
            },
            life());
    }
    layout();
    refresh();
}

// In a room and away from the title screen. A missing at_title hook counts as not in a room. A
// true result also proves mp is set, and callers rely on that to use it unchecked.
bool MpSocial::in_room() const { return mp && mp->in_room() && hooks.at_title && !hooks.at_title(); }

bool MpSocial::mic_on() const { return voice && voice->mic_on; }

// Places everything from the view size, or the design size when there is no Gui yet. It only moves
// and sizes controls; what is visible is decided in refresh().
void MpSocial::layout() {
    Gui* gui = tree() ? Gui::of(tree()) : nullptr;
    const glm::vec2 v = gui ? gui->view_size() : glm::vec2(Gui::DESIGN_W, Gui::DESIGN_H);
    const float w = v.x, h = v.y;
    const bool touch_on = _touch_on();
    const glm::vec2 strip = hooks.strip ? hooks.strip() : glm::vec2(38.0f, 300.0f);
    const float s = strip.x;
    const float y0 = strip.y;
    const float x0 = touch_on && hooks.touch_side ? hooks.touch_side() + 8.0f : 14.0f;
    // About a third of the width, held between 240 and 420: a view 1000 wide gives 340, one 1280
    // wide would give 435 and is cut to 420.
    const float lw = std::clamp(0.34f * w, 240.0f, 420.0f);
    if (_log) place(_log, x0, 0.34f * h, lw, 0.26f * h);
    // Ends 4 units above the log (96 up, 92 high). The label is bottom-aligned, so a short list
    // sits next to the chat and grows upwards.
    if (_people) place(_people, x0, 0.34f * h - 96.0f, lw, 92.0f);
    if (_bar) {
        const bool short_screen = h < UiKit::COMPACT_H;
        float x = w - 12.0f - s;
        if (short_screen) x -= s + 6.0f;
        // On a tall view the bar starts four button rows below the strip's top: with the default
        // strip of 38 and 300 that is 300 + 4 * 44 = 476. A short view has no room for that, so
        // the bar moves one column left and starts one row down.
        const float y = short_screen ? y0 + s + 6.0f : y0 + 4.0f * (s + 6.0f);
        // Three buttons and the two gaps of 6 between them.
        place(_bar, x, y, s, 3.0f * s + 12.0f);
        float top = 0.0f;
        for (KitButton* b : {_chat_btn, _mic_btn, _invite_btn}) {
            if (!b) continue;
            place(b, 0.0f, top, s, s);
            b->custom_minimum_size = {s, s};
            top += s + 6.0f;
        }
    }
    if (_entry) {
        // At most 560 wide with at least 12 free on either side, so a view 400 wide gives 376.
        // With touch controls the line sits near the top instead of the lower half.
        const float ew = std::min(w - 24.0f, 560.0f);
        place(_entry, (w - ew) * 0.5f, (touch_on ? 0.16f : 0.62f) * h, ew, 46.0f);
    }
}

// Brings visibility and button looks in line with the current state; it stores nothing, so it can
// be called after any change. Outside a room it also closes the chat, which lifts the key locks.
// The button bar stays hidden while touch controls are shown.
void MpSocial::refresh() {
    const bool in = in_room();
    const bool touch_on = _touch_on();
    if (_log) _log->set_visible(in);
    if (_people) _people->set_visible(in);
    if (_bar) _bar->set_visible(in && !touch_on);
    if (!in) close_chat();
    const bool on = mic_on();
    auto paint = [](KitButton* b, const std::string& caption, const char* kind, const char* icon) {
        if (!b) return;
        // The buttons show an icon only, so the caption goes to the tooltip and to words instead
        // of the visible text.
        b->text.clear();
        b->tooltip_text = caption;
        b->words = caption;
        UiKit::paint(b, kind);
        UiKit::set_icon(b, icon, 20);
        b->focus_mode = FocusMode::NONE;
    };
    paint(_chat_btn, "Chat", "glass", "chat");
    paint(_mic_btn, on ? "Mic on" : "Mic off", on ? "primary" : "glass", on ? "mic" : "mic_off");
    paint(_invite_btn, "Invite", "glass", "share");
}

// Vehicle::keys_locked is static and so shared by all vehicles. Each lock must be matched by an
// unlock, which is why only open_chat and close_chat call this.
void MpSocial::_set_locks(bool on) {
    Vehicle::keys_locked = on;
    if (hooks.lock_walker) hooks.lock_walker(on);
}

void MpSocial::open_chat() {
    if (!in_room() || !_entry) return;
    // Set before the redraw below, which then brings back expired lines and draws them all at full
    // strength.
    chat_open = true;
    _entry->set_text("");
    _entry->show();
    _entry->grab_focus();
    _set_locks(true);
    _redraw_log();
}

// Reached from Escape, loss of focus, sending, disconnecting and refresh(), often when nothing is
// open, so it must be harmless to repeat.
void MpSocial::close_chat() {
    // Releasing the focus below can call back into this method through the entry's on_close; the
    // inner call returns here.
    if (_closing) return;
    _closing = true;
    const bool was = chat_open;
    chat_open = false;
    if (_entry) {
        _entry->hide();
        if (_entry->has_focus()) _entry->release_focus();
    }
    // Locks are lifted only if the chat really was open, so a stray close does not touch them.
    if (was) {
        _set_locks(false);
        _redraw_log();
    }
    _closing = false;
}

// The rider's own line is added to the log here, cut to CHAT_MAX, without waiting for
// chat_received. Blank text sends nothing but still closes the chat.
void MpSocial::send_chat_line(const std::string& text) {
    const std::string t = trimmed(text);
    if (!t.empty() && mp && in_room()) {
        mp->send_chat(t);
        const std::string who = mp->player_name.empty() ? std::string("Player") : mp->player_name;
        add_line(strf("%s: %s", who.c_str(), MultiplayerClient::cut(t, CHAT_MAX).c_str()), colour_of(mp->my_id));
    }
    close_chat();
}

// Returns true when the key is used up. The open-chat test comes before the press test, so
// releases and repeats are held back from the game too.
bool MpSocial::handle_key(const InputEvent& ev) {
    if (!in_room()) return false;
    // While the chat line is open, no key of the game acts.
    if (chat_open && ev.type == InputEvent::Type::KEY) return true;
    // Past this point only fresh presses count, so holding N switches the microphone once instead
    // of flickering.
    if (!key_press(ev)) return false;
    if (ev.keycode == Key::ENTER || ev.keycode == Key::KP_ENTER) {
        open_chat();
        return true;
    }
    if (ev.keycode == Key::N) {
        toggle_mic();
        return true;
    }
    return false;
}

void MpSocial::toggle_mic() {
    if (!in_room() || !voice) return;
    const bool on = !voice->mic_on;
    // A false result means the switch failed; the voice's own error is shown, or the general
    // message when it gave none.
    if (!voice->set_mic(on)) {
        _toast(voice->mic_error.empty() ? std::string(MpVoice::CANNOT_RECORD) : voice->mic_error);
        refresh();
        return;
    }
    _toast(on ? "Microphone ON — your room can hear you" : "Microphone off");
    refresh();
}

// Asks the client directly instead of in_room(), so the link is also available at the title screen
// while the room lasts.
std::string MpSocial::invite_text() const {
    if (!mp || !mp->in_room()) return "";
    return mp->invite_link(mp->room_code, mp->room_key);
}

void MpSocial::copy_invite() {
    if (!in_room()) return;
    const std::string link = invite_text();
    if (link.empty()) return;
    const std::string code = mp->share_code();
    if (Platform* p = Platform::current()) p->set_clipboard(link);
    // Where page scripts can run, the script copies the link as well and may offer the share
    // sheet, in addition to the platform clipboard above.
    if (PageScript::available()) PageScript::run(share_js(link, code));
    say_system(strf("Invite link copied: %s   (code %s)", link.c_str(), code.c_str()));
    _toast(Lang::tf("Invite link copied — code %s", {code}), false);
}

void MpSocial::say_system(const std::string& text) { add_line(text, SYSTEM_COLOUR); }

// New lines go to the back and the oldest drop off the front once HISTORY is passed. Each starts
// with LINE_SHOW_SEC to live, which process() counts down.
void MpSocial::add_line(const std::string& text, glm::vec3 col) {
    lines.push_back({text, col, LINE_SHOW_SEC});
    while (lines.size() > HISTORY)
        lines.erase(lines.begin());
    _redraw_log();
}

// Reads the labels back from the log, top to bottom, so it reports what is on screen rather than
// the whole history in lines.
std::vector<std::string> MpSocial::shown_lines() const {
    std::vector<std::string> out;
    if (!_log) return out;
    for (const auto& ch : _log->children())
        if (auto* l = dynamic_cast<const Label*>(ch.get()); l && l->visible()) out.push_back(l->text);
    return out;
}

// Throws all labels away and builds them again from lines, so any change to the lines, their age
// or chat_open needs a call to show.
void MpSocial::_redraw_log() {
    if (!_log) return;
    while (_log->child_count() > 0)
        _log->remove_child(_log->children().back().get());
    std::vector<const Line*> shown;
    // Walks from the newest line back to pick at most LOG_LINES, passing over expired ones while
    // the chat is closed. The second loop reverses the pick so the newest ends up at the bottom.
    for (auto it = lines.rbegin(); it != lines.rend() && shown.size() < size_t(LOG_LINES); ++it) {
        if (!chat_open && it->left <= 0.0) continue;
        shown.push_back(&*it);
    }
    // The width comes from the offsets layout() set, so text wraps to a new width only at the next
    // redraw.
    const float width = _log->offsets().z - _log->offsets().x;
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        const Line& ln = **it;
        auto l = std::make_unique<Label>("Line", ln.text);
        // Another rider's words: shown as written, never looked up nor read as markup.
        l->auto_translate = false;
        l->font_size = 14.0f;
        l->autowrap = true;
        l->custom_minimum_size.x = std::max(width, 1.0f);
        // Full strength until the last FADE_SEC, then falling evenly: with half of FADE_SEC left
        // the alpha is 0.5. Outline and shadow are scaled by it so they fade along.
        const float a = chat_open ? 1.0f : static_cast<float>(std::clamp(ln.left / FADE_SEC, 0.0, 1.0));
        l->look.color = glm::vec4(ln.col, a);
        l->look.outline_size = 1;
        l->look.outline_color = {0.0f, 0.0f, 0.0f, 0.75f * a};
        l->look.shadow_color = {0.0f, 0.0f, 0.0f, 0.6f * a};
        l->look.shadow_offset = {1.0f, 1.0f};
        l->mouse_filter = MouseFilter::IGNORE;
        _log->add_child(std::move(l));
    }
}

// Gives a rider the lowest number nobody holds and keeps it until player_left erases it. Asking
// about an unknown id therefore reserves a slot, so the order of first calls decides the numbers.
int MpSocial::slot_of(int id) {
    auto it = _slots.find(id);
    if (it != _slots.end()) return it->second;
    int slot = 0;
    while (true) {
        bool taken = false;
        for (const auto& [other, s] : _slots)
            if (s == slot) taken = true;
        if (!taken) break;
        ++slot;
    }
    _slots[id] = slot;
    return slot;
}

// Colours repeat past the table's end: slot 10, the eleventh rider, gets the first colour again.
glm::vec3 MpSocial::colour_of(int id) { return COLOURS[size_t(slot_of(id)) % COLOURS.size()]; }

// Keeps the list steady between frames: riders who left are dropped, new ones go to the end, and
// the rest keep their places so rows do not jump about.
void MpSocial::_sync_order() {
    if (!mp) return;
    _order.erase(std::remove_if(_order.begin(), _order.end(), [this](int id) { return !mp->players.count(id); }),
                 _order.end());
    for (const auto& [id, rec] : mp->players)
        if (std::find(_order.begin(), _order.end(), id) == _order.end()) _order.push_back(id);
}

std::vector<MinimapView::Friend> MpSocial::friends() {
    std::vector<MinimapView::Friend> out;
    if (!in_room()) return out;
    // The local player is left out of the result but still holds a number, so nobody else is given
    // it.
    slot_of(mp->my_id);
    _sync_order();
    const glm::vec3 me = hooks.player_position ? hooks.player_position() : glm::vec3(0.0f);
    for (int id : _order) {
        if (id == mp->my_id) continue;
        auto st = mp->remote_states.find(id);
        // A rider whose position has not come in yet is skipped until it does.
        if (st == mp->remote_states.end()) continue;
        const MultiplayerClient::StateSample& s = st->second;
        MinimapView::Friend f;
        f.id = id;
        auto rec = mp->players.find(id);
        f.name = rec != mp->players.end() ? Json::str(rec->second, "name", "Player") : std::string("Player");
        if (f.name.empty()) f.name = "Player";
        f.pos = !s.mode.empty() && s.has_at ? s.at : s.pos;
        f.yaw = s.yaw;
        f.col = glm::vec4(colour_of(id), 1.0f);
        f.num = slot_of(id) + 1;
        f.talking = voice && voice->is_talking(id);
        // Measured across the ground only; a difference in height does not count.
        f.dist = glm::length(glm::vec2(f.pos.x - me.x, f.pos.z - me.z));
        out.push_back(f);
    }
    return out;
}

// Makes a guest's sky follow the room's data. The host, or anyone outside a room, gets their own
// sky back instead. Each field is checked for presence and type, so a partial record changes only
// the weather or hour it carries.
void MpSocial::apply_room_data(bool instant) {
    if (!in_room() || mp->am_host()) {
        give_sky_back();
        return;
    }
    const json& d = mp->room_data;
    if (!d.is_object() || d.empty()) return;
    Weather* wx = _weather();
    if (wx && d.contains("weather") && d["weather"].is_number()) {
        // Switched off so that the room decides the weather; give_sky_back turns it on again.
        wx->auto_enabled = false;
        const double raw = d["weather"].get<double>();
        const int top = static_cast<int>(Weather::NAMES.size()) - 1;
        // Limits the index to the names that exist, and a value that is not finite becomes 0.
        const int s = std::isfinite(raw) ? std::clamp(static_cast<int>(raw), 0, top) : 0;
        if (s != wx->state) wx->set_state(s, instant);
    }
    if (d.contains("hour") && d["hour"].is_number()) {
        double h = d["hour"].get<double>();
        if (std::isfinite(h)) {
            // Wraps any hour into the day: 25.5 becomes 1.5, and -1 becomes 23.
            h = std::fmod(h, 24.0);
            if (h < 0.0) h += 24.0;
            double gap = std::fabs(h - double(hooks.hour ? hooks.hour() : 0.0f));
            // The shorter way round the clock: 23.9 against 0.1 differs by 23.8, which becomes
            // 0.2.
            gap = std::min(gap, 24.0 - gap);
            // Differences up to 0.06 hours, 3.6 minutes, are left alone so the guest's clock is
            // not nudged at every update.
            if (gap > 0.06 && hooks.set_hour) hooks.set_hour(static_cast<float>(h));
        }
    }
    if (hooks.pause_clock) hooks.pause_clock(Json::boolean(d, "tpause", false));
    _following = true;
}

void MpSocial::give_sky_back() {
    // Does nothing unless this game was following, so process() can call it each frame outside a
    // room without overriding an auto_enabled set elsewhere.
    if (!_following) return;
    _following = false;
    if (Weather* wx = _weather()) wx->auto_enabled = true;
}

void MpSocial::share_sky() {
    Weather* wx = _weather();
    if (!in_room() || !mp->am_host() || !wx) return;
    // Rounded to hundredths of an hour, so 13.4567 is sent as 13.46.
    const double hour = std::round(double(hooks.hour ? hooks.hour() : 0.0f) * 100.0) / 100.0;
    const bool paused = hooks.clock_paused && hooks.clock_paused();
    const json rec = {{"weather", wx->state}, {"hour", hour}, {"tpause", paused}};
    bool send = !_last_sent.is_object();
    if (!send) {
        // Sends on a change of weather or pause, or once the hour has moved by more than 0.12,
        // about 7 minutes. After 13.40 was sent, 13.50 waits and 13.53 goes out. The defaults -1
        // and -100 make a missing field count as changed.
        send = Json::integer(_last_sent, "weather", -1) != wx->state ||
               Json::boolean(_last_sent, "tpause", false) != paused ||
               std::fabs(Json::num(_last_sent, "hour", -100.0) - hour) > 0.12;
    }
    if (!send) return;
    mp->set_room_data(rec);
    // Updated only when something was sent, so slow drift adds up against the last shared hour and
    // is not lost between checks.
    _last_sent = rec;
}

void MpSocial::process(double dt) {
    const bool in = in_room();
    // The voice chat switches its microphone off by itself when the room ends.
    if (in != _was_in || mic_on() != _was_mic) {
        // Catches changes that no signal here reports, such as leaving the title screen, by
        // comparing with the last frame.
        _was_in = in;
        _was_mic = mic_on();
        refresh();
        layout();
    }
    if (!in) {
        // Also when the room came and went between two of the panel's frames.
        give_sky_back();
        if (MinimapView* map = _minimap(); map && !map->friends.empty()) map->friends.clear();
        return;
    }
    _share_t += dt;
    if (_share_t >= SHARE_SEC) {
        _share_t = 0.0;
        share_sky();
    }
    bool fading = false;
    for (Line& l : lines) {
        if (l.left <= 0.0) continue;
        l.left = std::max(0.0, l.left - dt);
        // Also true on the frame a line reaches zero, so one last redraw takes it off the log.
        // Lines age while the chat is open too, but are then drawn in full.
        if (l.left < FADE_SEC) fading = true;
    }
    if (fading && !chat_open) _redraw_log();

    const std::vector<MinimapView::Friend> fs = friends();
    std::vector<std::string> rows;
    for (const auto& f : fs)
        rows.push_back((f.talking ? ">> " : "") +
                       strf("%d  %s  •  %s", f.num, f.name.c_str(), distance_text(f.dist).c_str()));
    // One to ten strokes for the level: 0 gives one, 0.5 gives floor(4.5) + 1 = 5, and 1 gives
    // ten.
    if (mic_on())
        rows.push_back(
            "Your mic is on " +
            std::string(size_t(1 + static_cast<int>(std::floor(std::clamp(voice->level, 0.0f, 1.0f) * 9.0f))), '|'));
    std::string text;
    // When there are too many rows the first ones are dropped, which keeps the microphone row,
    // added last, in view. The minimap below still gets all the friends.
    const size_t from = rows.size() > size_t(PEOPLE_ROWS) ? rows.size() - PEOPLE_ROWS : 0;
    for (size_t i = from; i < rows.size(); ++i)
        text += (i > from ? "\n" : "") + rows[i];
    if (_people) _people->text = text;
    if (MinimapView* map = _minimap()) map->friends = fs;
}

} // namespace hv
