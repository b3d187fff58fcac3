/*
 * Draws the on-screen touch controls and turns fingers into driving, walking and camera input. One
 * button table says what exists; _shown filters it by mode, tray and room, _centre and _scaled_r
 * place it, and both _hit and draw read those same answers, so what is seen is what can be
 * pressed. Events enter through input, which passes them to touch_down, touch_move and touch_up;
 * these keep track of which finger holds a button, the stick or the view. Pedals, stick and turbo
 * are only stored there, and step must run regularly to hand them to the vehicle. Walking and hold
 * buttons go straight to the input actions instead.
 */
#include "game/menus/TouchControls.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Input.h"
#include "engine/core/InputEvent.h"
#include "engine/core/SceneTree.h"
#include "engine/core/Vfs.h"
#include "engine/render/Texture.h"
#include "engine/ui/Font.h"
#include "engine/ui/Gui.h"
#include "engine/ui/TextShaper.h"
#include "engine/ui/UiPainter.h"
#include "game/vehicles/ChaseCam.h"
#include "game/vehicles/Vehicle.h"
#include "game/core/Lang.h"

namespace hv {

namespace {

using B = TouchControls::ButtonDef;

// Position is measured inward from the corner named by the anchor, in units before scaling, so a
// larger pos moves the button up and away from its side edge.
B thumb(const char* id, const char* label, const char* group, const char* anchor, glm::vec2 pos, float r,
        const char* kind) {
    B b;
    b.id = id;
    b.label = label;
    b.group = group;
    b.anchor = anchor;
    b.pos = pos;
    b.r = r;
    b.kind = kind;
    return b;
}

// Icons carry no pos or anchor: _centre works out their place from the side column or from their
// turn in the tray. They share one radius of 22 before scaling.
B icon(const char* id, const char* label, const char* group, const char* kind, const char* act = "") {
    B b;
    b.id = id;
    b.label = label;
    b.group = group;
    b.r = 22.0f;
    b.kind = kind;
    b.action = act;
    return b;
}

// The order of entries matters: _hit takes the first match, the tray fills its cells in this
// order, and draw paints later entries over earlier ones. The kind picks the branch in _press and
// _release, and a kind unknown there does nothing.
std::vector<B> make_table() {
    std::vector<B> t;
    B gas = thumb("gas", "GAS", "drive", "br", {92, 92}, 54, "pedal");
    gas.value = 1.0f;
    gas.drawn = true;
    t.push_back(gas);
    B brake = thumb("brake", "BRAKE", "drive", "br", {210, 70}, 42, "pedal");
    brake.value = -1.0f;
    brake.drawn = true;
    t.push_back(brake);
    B wheel = thumb("tilt", "STRAIGHT", "drive", "bl", {104, 112}, 44, "recentre");
    wheel.drawn = true;
    t.push_back(wheel);
    t.push_back(thumb("turbo", "TURBO", "drive", "br", {70, 196}, 31, "toggle"));
    B horn = thumb("horn", "HORN", "drive", "br", {150, 170}, 30, "hold");
    horn.action = "horn";
    t.push_back(horn);
    B run = thumb("run", "RUN", "foot", "br", {92, 92}, 48, "hold");
    // The running button holds the "turbo" input action, while the TURBO button of the drive group
    // only flips turbo_on, which reaches the vehicle through step.
    run.action = "turbo";
    t.push_back(run);
    t.push_back(thumb("jump", "JUMP", "foot", "br", {210, 70}, 38, "emit"));
    t.push_back(thumb("f", "EXIT", "drive,foot,boat", "br", {224, 152}, 30, "emit"));
    t.push_back(icon("menu", "MENU", "side", "menu"));
    t.push_back(icon("settings", "SETTINGS", "side", "emit"));
    t.push_back(icon("shop", "SHOP", "side", "emit"));
    t.push_back(icon("more", "MORE", "side", "more"));
    // The returned pointer is good only until the next push_back, which may move the whole vector.
    // Finish setting an entry's flags before adding another.
    auto tray = [&](const char* id, const char* label, const char* kind, const char* act = "") {
        t.push_back(icon(id, label, "tray", kind, act));
        return &t.back();
    };
    tray("auto", "AUTO", "emit")->only = "drive";
    tray("taxi", "TAXI", "emit")->only = "drive";
    tray("change_view", "VIEW", "tap", "change_view");
    tray("toggle_lights", "LIGHT", "tap", "toggle_lights")->only = "drive";
    tray("switch_vehicle", "SWAP", "tap", "switch_vehicle")->only = "drive";
    tray("back_to_road", "ROAD", "tap", "back_to_road")->only = "drive";
    tray("interact", "LOOK", "tap", "interact");
    tray("zoom_in", "ZOOM +", "emit")->stay = true;
    tray("zoom_out", "ZOOM \u2212", "emit")->stay = true;
    tray("chat", "CHAT", "emit")->room = true;
    B* mic = tray("mic", "MIC", "emit");
    mic->room = true;
    mic->stay = true;
    tray("invite", "INVITE", "emit")->room = true;
    B* kl = tray("kick_left", "KICK L", "tap", "kick_left");
    kl->bike = true;
    kl->stay = true;
    B* kr = tray("kick_right", "KICK R", "tap", "kick_right");
    kr->bike = true;
    kr->stay = true;
    return t;
}

// Compares whole comma-separated parts, with no trimming of spaces. For "drive,foot,boat" and
// "foot" the first part fails, start moves to 6, and the second part matches; "foo" would match
// nothing.
bool in_group(const std::string& group, const std::string& mode) {
    size_t start = 0;
    while (start <= group.size()) {
        const size_t comma = group.find(',', start);
        const std::string part = group.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (part == mode) return true;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return false;
}

bool is_icon(const B& b) { return b.group == "side" || b.group == "tray"; }

// Gives the row in the side column, counted from the top. A new side button needs a row here, or
// -1 would put it one step above the first.
int side_index(const std::string& id) {
    if (id == "menu") return 0;
    if (id == "settings") return 1;
    if (id == "shop") return 2;
    if (id == "more") return 3;
    return -1;
}

const glm::vec4 WHITE{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 GREEN{0.45f, 0.95f, 0.55f, 1.0f};
const glm::vec4 RED{1.0f, 0.45f, 0.4f, 1.0f};
const glm::vec4 AMBER{1.0f, 0.78f, 0.25f, 1.0f};

glm::vec4 faint(glm::vec4 c) { return {c.r, c.g, c.b, c.a * 0.4f}; }

} // namespace

TouchControls::TouchControls(std::string name) : Control(std::move(name)) {
    // The control spans the whole view but takes no part in ordinary mouse picking; input and _hit
    // decide for themselves which touches belong to it.
    mouse_filter = MouseFilter::IGNORE;
    set_anchors_preset(Preset::FULL_RECT);
    // The two side icons with pictures of their own; a missing one draws a bare disc.
    for (const char* id : {"settings", "shop"}) {
        const std::string path = std::string("assets/ui/icon_") + id + ".png";
        if (Vfs::main().exists(path))
            if (auto tex = Texture::load(path)) _icons[id] = tex;
    }
}

// Built on the first call and never changed after, so pointers and references to its entries, such
// as the one _hit returns, stay valid while the program runs.
const std::vector<TouchControls::ButtonDef>& TouchControls::buttons() {
    static const std::vector<ButtonDef> table = make_table();
    return table;
}

// Without a hook the mode is "drive", so the controls still lay themselves out as for a vehicle.
std::string TouchControls::mode() const { return hooks.mode ? hooks.mode() : "drive"; }

// A canvas_size callback wins over the Gui, and the design size stands in when there is neither.
// Layout and hit tests both start from here, so touches must come in the same units.
glm::vec2 TouchControls::_canvas() const {
    if (canvas_size) return canvas_size();
    if (const Gui* gui = Gui::of(tree())) return gui->view_size();
    return {Gui::DESIGN_W, Gui::DESIGN_H};
}

// The tighter axis decides, so the buttons fit both ways: 1920x1080 gives 1.5, held to 1.3, and
// 800x450 gives 0.625, raised to 0.75. user_scale is applied after the limits and can therefore go
// past them.
float TouchControls::_layout_scale() const {
    const glm::vec2 c = _canvas();
    return std::clamp(std::min(c.x / 1280.0f, c.y / 720.0f), 0.75f, 1.3f) * user_scale;
}

// Same rule as _layout_scale but with a floor of 1.0, so on a small canvas the little icons keep
// their size while the thumb buttons shrink.
float TouchControls::_icon_scale() const {
    const glm::vec2 c = _canvas();
    return std::clamp(std::min(c.x / 1280.0f, c.y / 720.0f), 1.0f, 1.3f) * user_scale;
}

// Space taken by the side column. Left-anchored buttons and the resting stick start to the right
// of it, so it follows the icon scale and not the layout scale.
float TouchControls::side_width() const { return (SIDE_X + 28.0f) * _icon_scale(); }

bool TouchControls::v_auto() const {
    const Vehicle* v = _vehicle();
    return v && v->auto_drive;
}

// The first test that applies settles it: a room entry looks only at in_room, and an entry with a
// mode of its own never reaches the bike test. A missing in_room or bike hook counts as no.
bool TouchControls::_allowed_in_tray(const ButtonDef& b) const {
    if (b.room) return in_room && in_room();
    if (!b.only.empty()) return mode() == b.only;
    if (b.bike) {
        const Vehicle* bike = hooks.bike ? hooks.bike() : nullptr;
        // Having a bike is not enough: it must also be the vehicle being driven now.
        return mode() == "drive" && bike && _vehicle() == bike;
    }
    return true;
}

// The tilt button is tested before its group, because it belongs to "drive" and would otherwise
// appear with tilt steering off.
bool TouchControls::_shown(const ButtonDef& b) const {
    if (b.id == "tilt") return tilt_mode && mode() == "drive";
    if (b.group == "side") return true;
    if (b.group == "tray") return tray_open && _allowed_in_tray(b);
    return in_group(b.group, mode());
}

// Counts only the entries allowed now, so the tray closes up with no gaps when some are left out.
// An entry that is not allowed gets 0, the first cell, so check _shown before trusting its place.
int TouchControls::_tray_index(const ButtonDef& b) const {
    int i = 0;
    for (const ButtonDef& o : buttons()) {
        if (o.group != "tray" || !_allowed_in_tray(o)) continue;
        if (o.id == b.id) return i;
        ++i;
    }
    return 0;
}

int TouchControls::_tray_count() const {
    int n = 0;
    for (const ButtonDef& o : buttons())
        if (o.group == "tray" && _allowed_in_tray(o)) ++n;
    return n;
}

// Returned as x, y, width, height. The division rounds up, so one entry over a full row adds a
// whole row of 62 units; the cell steps here must agree with those in _centre.
glm::vec4 TouchControls::_tray_rect() const {
    const float s = _icon_scale();
    const int rows = (_tray_count() + TRAY_COLS - 1) / TRAY_COLS;
    return {62.0f * s, 48.0f * s, 244.0f * s, (62.0f * float(rows) + 10.0f) * s};
}

// Side and tray icons are placed from the top left with the icon scale, thumb buttons from a
// bottom corner with the layout scale. On a 1280x720 canvas with user_scale 1, the gas pedal at
// {92, 92} has its centre at (1188, 628).
glm::vec2 TouchControls::_centre(const ButtonDef& b) const {
    const float s = _icon_scale();
    if (b.group == "side") {
        const int k = side_index(b.id);
        return {SIDE_X * s, (SIDE_Y + SIDE_STEP * float(k)) * s};
    }
    if (b.group == "tray") {
        const int i = _tray_index(b);
        const int row = i / TRAY_COLS, col = i % TRAY_COLS;
        return {(96.0f + 58.0f * float(col)) * s, (78.0f + 62.0f * float(row)) * s};
    }
    const glm::vec2 c = _canvas();
    const glm::vec2 p = b.pos * _layout_scale();
    if (b.anchor == "bl") return {side_width() + p.x, c.y - p.y};
    return {c.x - p.x, c.y - p.y};
}

float TouchControls::_scaled_r(const ButtonDef& b) const {
    return b.r * (is_icon(b) ? _icon_scale() : _layout_scale());
}

// Answers for hidden buttons too, and gives the zero point for an unknown id.
glm::vec2 TouchControls::spot(const std::string& id) const {
    for (const ButtonDef& b : buttons())
        if (b.id == id) return _centre(b);
    return glm::vec2(0.0f);
}

float TouchControls::radius(const std::string& id) const {
    for (const ButtonDef& b : buttons())
        if (b.id == id) return _scaled_r(b);
    return 0.0f;
}

std::vector<std::string> TouchControls::shown_ids() const {
    std::vector<std::string> out;
    for (const ButtonDef& b : buttons())
        if (_shown(b)) out.push_back(b.id);
    return out;
}

bool TouchControls::is_shown(const std::string& id) const {
    for (const ButtonDef& b : buttons())
        if (b.id == id) return _shown(b);
    return false;
}

// The "f" button does a different thing in each mode, so its words follow the mode and not the
// table. The text is returned untranslated; draw passes it through Lang::t.
std::string TouchControls::caption(const std::string& id) const {
    if (id == "f") {
        const std::string m = mode();
        return m == "foot" ? "GET IN" : m == "boat" ? "ASHORE" : "EXIT";
    }
    for (const ButtonDef& b : buttons())
        if (b.id == id) return b.label;
    return "";
}

const TouchControls::ButtonDef* TouchControls::_hit(glm::vec2 at) const {
    for (const ButtonDef& b : buttons()) {
        if (!_shown(b)) continue;
        // The touch area reaches 15% past the drawn edge: a radius of 54 answers up to 62.1. When
        // moving buttons, keep these larger circles apart, since where two overlap the earlier
        // entry wins.
        if (glm::length(at - _centre(b)) <= 1.15f * _scaled_r(b)) return &b;
    }
    return nullptr;
}

// Takes x to the right and y upwards, and splits them into four one-way strengths in the order of
// MOVE_ACTIONS.
void TouchControls::_set_move(glm::vec2 v) {
    if (v == move) return;
    move = v;
    SceneTree* t = tree();
    if (!t) return;
    Input& in = t->input();
    // For v = (-0.5, 0.1) this gives {0.5, 0, 0.1, 0}: the first action is pressed at half
    // strength, and 0.1 is under the 0.12 threshold, so the third is not pressed.
    const float want[4] = {std::max(-v.x, 0.0f), std::max(v.x, 0.0f), std::max(v.y, 0.0f), std::max(-v.y, 0.0f)};
    for (size_t i = 0; i < MOVE_ACTIONS.size(); ++i) {
        if (want[i] > 0.12f)
            in.action_press(MOVE_ACTIONS[i], want[i]);
        else if (in.is_action_pressed(MOVE_ACTIONS[i]))
            in.action_release(MOVE_ACTIONS[i]);
    }
}

// Needs the control to be in a tree and the act to be non-empty; otherwise nothing is sent.
void TouchControls::_tap(const std::string& act) {
    SceneTree* t = tree();
    if (!t || act.empty()) return;
    // One press and one release in the game's own input stream, as a key would give.
    t->push_input(InputEvent::action_event(act, true));
    t->push_input(InputEvent::action_event(act, false));
}

// Runs once when a finger lands. Pedals and holds stay on until _release, while the other kinds
// finish their work here.
void TouchControls::_press(const ButtonDef& b) {
    if (b.kind == "pedal") {
        throttle = b.value;
    } else if (b.kind == "toggle") {
        turbo_on = !turbo_on;
    } else if (b.kind == "hold") {
        if (SceneTree* t = tree()) t->input().action_press(b.action);
    } else if (b.kind == "tap") {
        _tap(b.action);
    } else if (b.kind == "menu") {
        menu_pressed.emit();
    } else if (b.kind == "more") {
        tray_open = !tray_open;
    } else if (b.kind == "emit") {
        action.emit(b.id);
    } else if (b.kind == "recentre") {
        tilt.recentre();
    }
    // A tray entry marked stay leaves the tray open, so zoom or a kick can be pressed again and
    // again; the rest close it.
    if (b.group == "tray" && !b.stay) tray_open = false;
    // "more" is left out because it has just flipped tray_open above, and closing here would undo
    // every opening.
    if (b.group == "side" && b.id != "more") tray_open = false;
    _redraw();
}

// The caller must have taken the lifted finger out of _held first, since what remains there counts
// as still pressed. Toggles and one-shot kinds need nothing on release.
void TouchControls::_release(const ButtonDef& b) {
    if (b.kind == "pedal") {
        throttle = 0.0f;
        // The other pedal may still be held by another finger.
        for (const auto& [finger, id] : _held) {
            // With gas and brake both down, lifting the brake sets the throttle to 0 and then back
            // to 1.0 from the gas entry, so the rider needn't press again.
            if (id == b.id) continue;
            for (const ButtonDef& o : buttons())
                if (o.id == id && o.kind == "pedal") throttle = o.value;
        }
    } else if (b.kind == "hold") {
        if (SceneTree* t = tree()) t->input().action_release(b.action);
    }
}

// Lets go of everything at once, turbo and tray included. step calls it on a change of mode, so a
// pedal held while driving does not carry over to walking.
void TouchControls::release_all() {
    std::map<int, std::string> held;
    // The map is emptied before any release runs: _release searches _held for another pedal and
    // would otherwise turn the throttle back on. It also leaves the loop walking a copy that
    // nothing else changes.
    held.swap(_held);
    for (const auto& [finger, id] : held)
        for (const ButtonDef& b : buttons())
            if (b.id == id) _release(b);
    _stick_finger = -1;
    _look_finger = -1;
    _mouse_down = false;
    steer = 0.0f;
    throttle = 0.0f;
    turbo_on = false;
    tray_open = false;
    // Goes through _set_move and not a plain assignment, so that walking actions still pressed get
    // released.
    _set_move(glm::vec2(0.0f));
    _redraw();
}

void TouchControls::set_tilt(bool on, float sensitivity, bool invert) {
    // Only a real change of state resets the tilt reading and the steering. Calling again with
    // tilt already on just updates sensitivity and invert, without a jolt in the middle of a bend.
    if (on && !tilt_mode) {
        tilt.reset();
        steer = 0.0f;
        _stick_finger = -1;
    } else if (!on && tilt_mode) {
        steer = 0.0f;
    }
    tilt_mode = on;
    tilt.sensitivity = sensitivity;
    tilt.invert = invert;
    _redraw();
}

// Fades the whole control through its own modulate, so the colours in draw need not know about it.
void TouchControls::set_opacity(float a) {
    modulate.a = std::clamp(a, 0.0f, 1.0f);
    _redraw();
}

// Returns true when the touch is used up here. The order of the tests matters: buttons lie inside
// the stick's zone, so they are tried first, then the tray panel, then the stick, and what is left
// may turn the view.
bool TouchControls::touch_down(int finger, glm::vec2 at) {
    if (!is_visible_in_tree() || blocked) return false;
    if (const ButtonDef* b = _hit(at)) {
        // Remembered before _press runs, and by id, so touch_up releases this button even if the
        // finger has slid off it or it is no longer shown.
        _held[finger] = b->id;
        _press(*b);
        return true;
    }
    if (tray_open) {
        const glm::vec4 r = _tray_rect();
        // A touch between the tray's icons is swallowed, so a near miss neither closes the tray
        // nor starts the stick beneath it.
        if (at.x >= r.x && at.y >= r.y && at.x <= r.x + r.z && at.y <= r.y + r.w) return true;
    }
    const glm::vec2 c = _canvas();
    const bool tilt_on = tilt_mode && mode() == "drive";
    // The stick may start anywhere in the left 45% of the canvas below its top 35%: on 1280x720
    // that is x under 576 and y over 252. Only one finger can own it, and tilt steering turns it
    // off while driving.
    if (at.x < 0.45f * c.x && at.y > 0.35f * c.y && _stick_finger < 0 && !tilt_on) {
        tray_open = false;
        _stick_finger = finger;
        // The stick has no fixed centre: the spot first touched becomes its middle, so a thumb
        // resting there gives no steering until it moves.
        _stick_first = _stick_now = at;
        _redraw();
        return true;
    }
    tray_open = false;
    if (_look_finger < 0) _look_finger = finger;
    // The finger is noted for turning the camera, yet the touch is reported as unused, so others
    // may still act on it.
    return false;
}

void TouchControls::touch_up(int finger) {
    if (!is_visible_in_tree() || blocked) return;
    if (finger == _look_finger) _look_finger = -1;
    auto it = _held.find(finger);
    if (it != _held.end()) {
        // The id is copied because the erase destroys the string it came from. The erase has to
        // come before _release, which reads _held to see what other fingers still hold.
        const std::string id = it->second;
        _held.erase(it);
        for (const ButtonDef& b : buttons())
            if (b.id == id) _release(b);
    }
    if (finger == _stick_finger) {
        _stick_finger = -1;
        steer = 0.0f;
        _set_move(glm::vec2(0.0f));
    }
    _redraw();
}

void TouchControls::touch_move(int finger, glm::vec2 at, glm::vec2 rel) {
    if (!is_visible_in_tree() || blocked) return;
    const float L = _layout_scale();
    if (finger == _stick_finger) {
        _stick_now = at;
        // Scaled so that a length of 1 is a pull of the full stick radius, whatever the canvas
        // size.
        const glm::vec2 off = (_stick_now - _stick_first) / (STICK_R * L);
        if (mode() == "drive") {
            const float ax = std::fabs(off.x);
            // Past the dead zone the rest is stretched back over 0 to 1, so steering begins at
            // zero with no jump at the edge.
            const float m = ax < DEAD ? 0.0f : std::clamp((ax - DEAD) / (1.0f - DEAD), 0.0f, 1.0f);
            // Mixes a straight and a squared part for fine control near the middle: m = 0.5 gives
            // 0.225 + 0.1375 = 0.3625, while m = 1 still gives full lock. The sign of off.x is put
            // back at the end.
            steer = (0.45f * m + 0.55f * m * m) * (off.x > 0.0f ? 1.0f : (off.x < 0.0f ? -1.0f : 0.0f));
        } else {
            const float len = glm::length(off);
            // Walking uses the pull's length in any direction, with a dead zone twice as wide as
            // the one for steering.
            const float dead = 2.0f * DEAD;
            const float m = len < dead ? 0.0f : std::clamp((len - dead) / (1.0f - dead), 0.0f, 1.0f);
            // Keeps the division by len below away from zero. The y is flipped there because the
            // screen counts downwards and _set_move counts upwards.
            if (len <= 0.001f)
                _set_move(glm::vec2(0.0f));
            else
                _set_move(glm::vec2(off.x, -off.y) / len * m);
        }
        _redraw();
        return;
    }
    if (finger != _look_finger) return;
    // Divided by the layout scale, so the same share of a small and a large canvas turns the view
    // by a similar amount; the 0.5 floor bounds the factor when user_scale is tiny.
    if (ChaseCam* cam = hooks.camera ? hooks.camera() : nullptr)
        cam->handle_mouse_motion(rel * 1.6f / std::max(L, 0.5f));
}

// Returns true only for events that belong to a button, the stick or the tray panel. Mouse events
// marked as coming from touch are passed over, or one finger could act twice.
bool TouchControls::input(const InputEvent& ev) {
    const bool mouse_button =
        ev.type == InputEvent::Type::MOUSE_BUTTON && ev.button == MouseButton::LEFT && !ev.from_touch;
    const bool mouse_drag = ev.type == InputEvent::Type::MOUSE_MOTION && !ev.from_touch && _mouse_down;
    if (ev.type != InputEvent::Type::TOUCH && ev.type != InputEvent::Type::DRAG && !mouse_button && !mouse_drag)
        return false;
    if (!is_visible_in_tree() || blocked) {
        _mouse_down = false;
        return false;
    }
    const Gui* gui = Gui::of(tree());
    const float unit = gui ? gui->unit_px() : 1.0f;
    // Events come in pixels and the layout is in canvas units, so both the position and the
    // movement are divided by the unit; the small floor avoids dividing by zero.
    const glm::vec2 at = ev.position / std::max(unit, 1e-3f);
    // Shown on a desktop ("Always"), the controls answer the mouse as one finger,
    // so the setting can be used and tried without a touch screen.
    if (mouse_button) {
        if (ev.pressed) {
            _mouse_down = true;
            return touch_down(MOUSE_FINGER, at);
        }
        if (!_mouse_down) return false;
        _mouse_down = false;
        // Asked before touch_up, which clears both _held and _stick_finger and would make the
        // answer false each time.
        const bool mine = _held.count(MOUSE_FINGER) || MOUSE_FINGER == _stick_finger;
        touch_up(MOUSE_FINGER);
        return mine;
    }
    if (mouse_drag) {
        const bool stick = MOUSE_FINGER == _stick_finger || _held.count(MOUSE_FINGER);
        touch_move(MOUSE_FINGER, at, ev.relative / std::max(unit, 1e-3f));
        return stick;
    }
    if (ev.type == InputEvent::Type::TOUCH) {
        if (ev.pressed) return touch_down(ev.index, at);
        const bool mine = _held.count(ev.index) || ev.index == _stick_finger;
        touch_up(ev.index);
        return mine;
    }
    const bool stick = ev.index == _stick_finger || _held.count(ev.index);
    // Called for view fingers too, whose drags turn the camera but are still reported as unused.
    touch_move(ev.index, at, ev.relative / std::max(unit, 1e-3f));
    return stick;
}

// Must run each frame for the vehicle to follow the controls. With no vehicle it returns before
// the mode check, so a change of mode is noticed only once there is one again.
void TouchControls::step(float dt) {
    Vehicle* v = _vehicle();
    if (!v) return;
    const std::string m = mode();
    if (m != _last_mode) {
        // The first mode ever seen is only recorded: _last_mode starts empty and there is nothing
        // to let go of yet.
        if (!_last_mode.empty()) release_all();
        _last_mode = m;
        _redraw();
    }
    const bool live = is_visible_in_tree() && m == "drive" && !blocked;
    if (tilt_mode && m == "drive") {
        const float before = steer;
        // The tilt reading moves on only while the controls are live; hidden or blocked, steering
        // is held at zero.
        steer = live ? tilt.update(dt) : 0.0f;
        if (std::fabs(steer - before) > 0.004f) _redraw();
    }
    // Zeros are written when not live, and not merely skipped, because the vehicle would otherwise
    // go on with the last steering and throttle it was given.
    v->touch_steer = live ? steer : 0.0f;
    v->touch_throttle = live ? throttle : 0.0f;
    v->touch_turbo = turbo_on && live;
}

// Lit while a finger holds it; turbo, more, mic and auto also stay lit for as long as the state
// they switch is on.
bool TouchControls::_down(const ButtonDef& b) const {
    for (const auto& [finger, id] : _held)
        if (id == b.id) return true;
    if (b.id == "turbo") return turbo_on;
    if (b.id == "more") return tray_open;
    if (b.id == "mic") return mic_live && mic_live();
    if (b.id == "auto") return v_auto();
    return false;
}

// Draws line pictures around c, with size as the half-extent. Screen y points down, so angles grow
// clockwise and -1.57 is the top. An id with no branch draws nothing, which is why the settings
// and shop icons depend on their image files.
void TouchControls::_draw_picture(UiPainter& p, const std::string& id, glm::vec2 c, float size, glm::vec4 col) const {
    // Line width follows the size but never drops under 1.6, so small pictures don't thin out to
    // nothing.
    const float w = std::max(0.17f * size, 1.6f);
    const float s = size;
    auto ring = [&](glm::vec2 at, float r, float width) {
        std::vector<glm::vec2> pts;
        for (int i = 0; i < 24; ++i) {
            const float a = float(i) / 24.0f * 6.2831853f;
            pts.push_back(at + r * glm::vec2(std::cos(a), std::sin(a)));
        }
        p.polyline(pts, width, col, true);
    };
    auto arc = [&](glm::vec2 at, float r, float a0, float a1) {
        std::vector<glm::vec2> pts;
        for (int i = 0; i <= 10; ++i) {
            const float a = a0 + (a1 - a0) * float(i) / 10.0f;
            pts.push_back(at + r * glm::vec2(std::cos(a), std::sin(a)));
        }
        p.polyline(pts, w, col);
    };
    if (id == "gas") {
        p.line(c + glm::vec2(0, s * 0.8f), c - glm::vec2(0, s * 0.8f), w, col);
        p.polyline(
            {c + glm::vec2(-s * 0.55f, -s * 0.2f), c - glm::vec2(0, s * 0.8f), c + glm::vec2(s * 0.55f, -s * 0.2f)}, w,
            col);
    } else if (id == "brake") {
        ring(c - glm::vec2(0, s * 0.15f), s * 0.6f, w);
        p.circle(c - glm::vec2(0, s * 0.15f), s * 0.18f, col);
        arc(c - glm::vec2(0, s * 0.15f), s * 0.85f, 2.5f, 3.8f);
        arc(c - glm::vec2(0, s * 0.15f), s * 0.85f, -0.66f, 0.64f);
        p.polyline(
            {c + glm::vec2(-s * 0.25f, s * 0.7f), c + glm::vec2(0, s * 0.95f), c + glm::vec2(s * 0.25f, s * 0.7f)}, w,
            col);
    } else if (id == "tilt") {
        // The wheel turns with the steering, a quarter turn at full lock. At zero its spokes point
        // down, upper left and upper right, and the amber dot on the rim sits at the top.
        const float turn = steer * 1.5707963f;
        ring(c, s * 0.85f, w);
        p.circle(c, s * 0.2f, col);
        for (float base : {-1.5707963f, 0.5235988f, 2.6179939f}) {
            const float a = base + turn + 3.1415926f;
            p.line(c, c + s * 0.85f * glm::vec2(std::cos(a), std::sin(a)), w, col);
        }
        const float top = -1.5707963f + turn;
        p.circle(c + s * 0.85f * glm::vec2(std::cos(top), std::sin(top)), w * 1.2f, AMBER);
    } else if (id == "auto") {
        arc(c + glm::vec2(0, s * 0.2f), s * 0.8f, 3.3f, 6.1f);
        // The needle leans right while auto drive is on and left while it is off.
        const float a = v_auto() ? -0.5f : -2.4f;
        p.line(c + glm::vec2(0, s * 0.2f), c + glm::vec2(0, s * 0.2f) + s * 0.7f * glm::vec2(std::cos(a), std::sin(a)),
               w, col);
    } else if (id == "menu") {
        for (int i = -1; i <= 1; ++i)
            p.line(c + glm::vec2(-s * 0.7f, s * 0.5f * float(i)), c + glm::vec2(s * 0.7f, s * 0.5f * float(i)), w, col);
    } else if (id == "more") {
        if (tray_open) {
            p.line(c + glm::vec2(-s * 0.55f, -s * 0.55f), c + glm::vec2(s * 0.55f, s * 0.55f), w, col);
            p.line(c + glm::vec2(-s * 0.55f, s * 0.55f), c + glm::vec2(s * 0.55f, -s * 0.55f), w, col);
        } else {
            for (int i = -1; i <= 1; ++i)
                p.circle(c + glm::vec2(s * 0.55f * float(i), 0), w * 0.9f, col);
        }
    } else if (id == "taxi") {
        p.polyline({c + glm::vec2(-s * 0.9f, s * 0.3f), c + glm::vec2(-s * 0.9f, -s * 0.1f),
                    c + glm::vec2(-s * 0.45f, -s * 0.45f), c + glm::vec2(s * 0.45f, -s * 0.45f),
                    c + glm::vec2(s * 0.9f, -s * 0.1f), c + glm::vec2(s * 0.9f, s * 0.3f)},
                   w, col, true);
        // The roof sign keeps its own yellow and takes only the alpha from col.
        p.rect({c.x - s * 0.25f, c.y - s * 0.75f, s * 0.5f, s * 0.25f}, {1.0f, 0.85f, 0.2f, col.a});
        p.circle(c + glm::vec2(-s * 0.5f, s * 0.35f), s * 0.18f, col);
        p.circle(c + glm::vec2(s * 0.5f, s * 0.35f), s * 0.18f, col);
    } else if (id == "change_view") {
        p.polyline({c + glm::vec2(-s * 0.8f, -s * 0.45f), c + glm::vec2(s * 0.8f, -s * 0.45f),
                    c + glm::vec2(s * 0.8f, s * 0.5f), c + glm::vec2(-s * 0.8f, s * 0.5f)},
                   w, col, true);
        ring(c + glm::vec2(0, s * 0.02f), s * 0.3f, w);
        p.rect({c.x - s * 0.5f, c.y - s * 0.7f, s * 0.35f, s * 0.2f}, col);
    } else if (id == "toggle_lights") {
        arc(c + glm::vec2(-s * 0.2f, 0), s * 0.5f, 1.5707963f, 4.712389f);
        p.line(c + glm::vec2(-s * 0.2f, -s * 0.5f), c + glm::vec2(-s * 0.2f, s * 0.5f), w, col);
        for (int i = -1; i <= 1; ++i)
            p.line(c + glm::vec2(s * 0.1f, s * 0.35f * float(i)), c + glm::vec2(s * 0.85f, s * 0.45f * float(i)), w,
                   col);
    } else if (id == "switch_vehicle") {
        arc(c, s * 0.6f, 3.6f, 5.9f);
        arc(c, s * 0.6f, 0.46f, 2.75f);
        p.circle(c + s * 0.6f * glm::vec2(std::cos(5.9f), std::sin(5.9f)), w * 1.3f, col);
        p.circle(c + s * 0.6f * glm::vec2(std::cos(2.75f), std::sin(2.75f)), w * 1.3f, col);
    } else if (id == "back_to_road") {
        p.line(c + glm::vec2(-s * 0.25f, -s * 0.8f), c + glm::vec2(-s * 0.8f, s * 0.8f), w, col);
        p.line(c + glm::vec2(s * 0.25f, -s * 0.8f), c + glm::vec2(s * 0.8f, s * 0.8f), w, col);
        p.line(c + glm::vec2(0, -s * 0.6f), c + glm::vec2(0, -s * 0.25f), w, col);
        p.line(c + glm::vec2(0, s * 0.1f), c + glm::vec2(0, s * 0.6f), w, col);
    } else if (id == "interact") {
        // Two shallow arcs, one centred below and one above, meet at the sides to form the lids of
        // an eye.
        arc(c + glm::vec2(0, s * 0.5f), s * 0.95f, 3.75f, 5.67f);
        arc(c + glm::vec2(0, -s * 0.5f), s * 0.95f, 0.61f, 2.53f);
        p.circle(c, s * 0.25f, col);
    } else if (id == "zoom_in" || id == "zoom_out") {
        ring(c + glm::vec2(-s * 0.15f, -s * 0.15f), s * 0.5f, w);
        p.line(c + glm::vec2(s * 0.22f, s * 0.22f), c + glm::vec2(s * 0.8f, s * 0.8f), w, col);
        p.line(c + glm::vec2(-s * 0.4f, -s * 0.15f), c + glm::vec2(s * 0.1f, -s * 0.15f), w * 0.8f, col);
        if (id == "zoom_in")
            p.line(c + glm::vec2(-s * 0.15f, -s * 0.4f), c + glm::vec2(-s * 0.15f, s * 0.1f), w * 0.8f, col);
    } else if (id == "chat") {
        p.polyline({c + glm::vec2(-s * 0.8f, -s * 0.55f), c + glm::vec2(s * 0.8f, -s * 0.55f),
                    c + glm::vec2(s * 0.8f, s * 0.3f), c + glm::vec2(-s * 0.2f, s * 0.3f),
                    c + glm::vec2(-s * 0.55f, s * 0.7f), c + glm::vec2(-s * 0.5f, s * 0.3f),
                    c + glm::vec2(-s * 0.8f, s * 0.3f)},
                   w, col, true);
        for (int i = -1; i <= 1; ++i)
            p.circle(c + glm::vec2(s * 0.4f * float(i), -s * 0.12f), w * 0.7f, col);
    } else if (id == "mic") {
        p.rounded_border({c.x - s * 0.25f, c.y - s * 0.85f, s * 0.5f, s * 0.95f}, glm::vec4(s * 0.25f), w, col);
        arc(c + glm::vec2(0, -s * 0.2f), s * 0.5f, 0.0f, 3.1415926f);
        p.line(c + glm::vec2(0, s * 0.3f), c + glm::vec2(0, s * 0.75f), w, col);
        p.line(c + glm::vec2(-s * 0.35f, s * 0.8f), c + glm::vec2(s * 0.35f, s * 0.8f), w, col);
    } else if (id == "invite") {
        ring(c + glm::vec2(-s * 0.3f, 0), s * 0.42f, w);
        ring(c + glm::vec2(s * 0.3f, 0), s * 0.42f, w);
    } else if (id == "kick_left" || id == "kick_right") {
        // One boot shape serves both kicks: d mirrors every x, so the toe points to the side being
        // kicked.
        const float d = id == "kick_left" ? -1.0f : 1.0f;
        p.polyline({c + glm::vec2(-d * s * 0.2f, -s * 0.8f), c + glm::vec2(-d * s * 0.2f, s * 0.4f),
                    c + glm::vec2(d * s * 0.8f, s * 0.4f), c + glm::vec2(d * s * 0.8f, s * 0.05f),
                    c + glm::vec2(d * s * 0.15f, -s * 0.1f), c + glm::vec2(d * s * 0.15f, -s * 0.8f)},
                   w, col, true);
    }
}

// Paints the tray panel first, then the buttons over it, then the stick. Places and sizes are
// worked out afresh on each call, so a change of state needs only _redraw.
void TouchControls::draw(UiPainter& p) {
    const float L = _layout_scale(), S = _icon_scale();
    const std::shared_ptr<Font> font = Font::default_font();
    const bool have_font = font && !font->faces().empty();
    auto centred_text = [&](const std::string& text, glm::vec2 c, float fs, float baseline_dy) {
        // With no usable font the words are left out, while the discs and pictures are still
        // drawn.
        if (!have_font) return;
        const ShapedLine line = TextShaper::shape(*font, text, fs);
        TextLook look;
        look.color = WHITE;
        look.outline_size = 2;
        look.outline_color = {0, 0, 0, 0.7f};
        p.text(line, {c.x - line.width * 0.5f, c.y + baseline_dy}, look);
    };

    if (tray_open) {
        const glm::vec4 r = _tray_rect();
        p.rounded_rect(r, glm::vec4(14.0f), {0.04f, 0.06f, 0.08f, 0.72f});
        p.rounded_border(r, glm::vec4(14.0f), 1.0f, {1, 1, 1, 0.18f});
    }

    for (const ButtonDef& b : buttons()) {
        if (!_shown(b)) continue;
        const glm::vec2 c = _centre(b);
        const float r = _scaled_r(b);
        const bool icon_b = is_icon(b);
        glm::vec4 ring = WHITE;
        if (b.id == "gas" || b.id == "run") ring = GREEN;
        if (b.id == "brake") ring = RED;
        if (b.id == "turbo") ring = AMBER;
        if (b.id == "more") ring = tray_open ? AMBER : faint(AMBER);
        if (b.id == "auto") ring = v_auto() ? GREEN : faint(GREEN);
        p.circle(c, r, {0.02f, 0.03f, 0.04f, icon_b ? 0.55f : 0.4f});
        // The pressed tint uses the ring's colour but a fixed alpha, so a lit "more" or "auto"
        // shows clearly even when its ring is faint.
        if (_down(b)) p.circle(c, r, {ring.r, ring.g, ring.b, 0.45f});
        std::vector<glm::vec2> pts;
        for (int i = 0; i < 32; ++i) {
            const float a = float(i) / 32.0f * 6.2831853f;
            pts.push_back(c + r * glm::vec2(std::cos(a), std::sin(a)));
        }
        p.polyline(pts, icon_b ? 1.5f * L : 2.2f * L, ring, true);

        if (icon_b) {
            const float size = 0.56f * r;
            auto it = _icons.find(b.id);
            if (it != _icons.end() && it->second) {
                // An icon of radius 22 has size 12.32 and so a picture about 25.9 wide, which
                // stays inside its disc.
                const float side = 2.1f * size;
                p.texture_rect(it->second, {c.x - side * 0.5f, c.y - side * 0.5f, side, side}, WHITE);
            } else {
                _draw_picture(p, b.id, c, size, WHITE);
            }
            if (b.group == "tray") {
                const float fs = std::round(9.0f * S);
                centred_text(Lang::t(b.label), c, fs, r + 1.05f * fs);
            }
        } else if (b.drawn) {
            _draw_picture(p, b.id, c, 0.55f * r, WHITE);
        } else {
            // The size test uses the unscaled radius, so the choice of text size doesn't flip with
            // the canvas. The shift of 0.36 of the font size moves the baseline below the centre,
            // so the letters look centred.
            const float fs = b.r > 40.0f ? std::round(15.0f * L) : std::round(10.5f * L);
            centred_text(Lang::t(caption(b.id)), c, fs, fs * 0.36f);
        }
    }

    // Under tilt steering the recentre button takes the stick's place, so neither the stick nor
    // its resting mark is drawn.
    if (tilt_mode && mode() == "drive") return;
    const std::string m = mode();
    if (_stick_finger >= 0) {
        p.circle(_stick_first, STICK_R * L, {0.02f, 0.03f, 0.04f, 0.35f});
        glm::vec2 off = _stick_now - _stick_first;
        if (m == "drive") {
            // The knob slides only sideways when driving, since only x steers; on foot it may go
            // anywhere within the circle. Only the drawing is limited here, not _stick_now.
            off = {std::clamp(off.x, -STICK_R * L, STICK_R * L), 0.0f};
        } else if (glm::length(off) > STICK_R * L) {
            off = off / glm::length(off) * STICK_R * L;
        }
        p.circle(_stick_first + off, 28.0f * L, {1, 1, 1, 0.85f});
    } else {
        const glm::vec2 c = _canvas();
        // The resting mark stands where the recentre button would be, {104, 112} in from the left
        // corner. It is just a hint, as the stick starts wherever the finger lands in its zone.
        const glm::vec2 h{side_width() + 104.0f * L, c.y - 112.0f * L};
        const glm::vec4 col{1, 1, 1, 0.28f};
        std::vector<glm::vec2> pts;
        for (int i = 0; i < 32; ++i) {
            const float a = float(i) / 32.0f * 6.2831853f;
            pts.push_back(h + 0.78f * STICK_R * L * glm::vec2(std::cos(a), std::sin(a)));
        }
        p.polyline(pts, 2.0f * L, col, true);
        p.circle(h, 8.0f * L, col);
        const float d = 0.56f * STICK_R * L, k = 8.0f * L;
        p.polyline({h + glm::vec2(-d + k, -k), h + glm::vec2(-d, 0), h + glm::vec2(-d + k, k)}, 2.0f * L, col);
        p.polyline({h + glm::vec2(d - k, -k), h + glm::vec2(d, 0), h + glm::vec2(d - k, k)}, 2.0f * L, col);
        // The up and down arrows appear only outside driving, where the stick's y counts too.
        if (m != "drive") {
            p.polyline({h + glm::vec2(-k, -d + k), h + glm::vec2(0, -d), h + glm::vec2(k, -d + k)}, 2.0f * L, col);
            p.polyline({h + glm::vec2(-k, d - k), h + glm::vec2(0, d), h + glm::vec2(k, d - k)}, 2.0f * L, col);
        }
    }
}

} // namespace hv
