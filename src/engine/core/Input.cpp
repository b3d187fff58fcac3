/*
 * Two maps keyed by action name drive this code: one lists the keys and buttons that trigger an
 * action, the other holds its live state. parse_input_event matches an event against the bindings
 * and passes the result to set_state, where direct presses, releases and release_all end up too.
 * The just-pressed and just-released queries compare the frame or step stored there with the
 * current one, so they depend on begin_process_frame and the physics step calls being made in
 * turn. Several bindings can hold one action together, and a count of them decides when it ends.
 */
#include "engine/core/Input.h"

#include <algorithm>

namespace hv {

// For a name that already exists this changes the deadzone and keeps the bindings.
void Input::add_action(const std::string& name, float deadzone) {
    auto& a = _actions[name];
    a.deadzone = deadzone;
}

bool Input::has_action(const std::string& name) const { return _actions.count(name) > 0; }

// The state goes with the bindings, so a held action reads as not pressed at once and no
// just-released is reported.
void Input::erase_action(const std::string& name) {
    _actions.erase(name);
    _states.erase(name);
}

// A new name is created here with the default deadzone. Adding the same key twice stores two
// bindings, but parse_input_event still counts one event once per action.
void Input::action_add_key(const std::string& name, int32_t keycode) {
    _actions[name].bindings.push_back({Binding::Kind::KEY, keycode});
}

void Input::action_add_physical_key(const std::string& name, int32_t keycode) {
    _actions[name].bindings.push_back({Binding::Kind::PHYSICAL_KEY, keycode});
}

void Input::action_add_mouse_button(const std::string& name, int button) {
    _actions[name].bindings.push_back({Binding::Kind::MOUSE_BUTTON, button});
}

void Input::action_erase_events(const std::string& name) {
    auto it = _actions.find(name);
    if (it != _actions.end()) it->second.bindings.clear();
}

std::vector<Input::Binding> Input::action_bindings(const std::string& name) const {
    auto it = _actions.find(name);
    return it == _actions.end() ? std::vector<Binding>{} : it->second.bindings;
}

std::vector<std::string> Input::actions() const {
    std::vector<std::string> out;
    for (auto& kv : _actions)
        out.push_back(kv.first);
    return out;
}

bool Input::binding_matches(const Binding& b, const InputEvent& ev) const {
    switch (b.kind) {
    case Binding::Kind::KEY:
        return ev.type == InputEvent::Type::KEY && ev.keycode == b.code;
    case Binding::Kind::PHYSICAL_KEY:
        return ev.type == InputEvent::Type::KEY && ev.physical_keycode == b.code;
    case Binding::Kind::MOUSE_BUTTON:
        return ev.type == InputEvent::Type::MOUSE_BUTTON && ev.button == b.code;
    }
    return false;
}

// Tests the match only, not ev.pressed, so the release of a bound key matches too. An ACTION event
// needs no entry in the action map.
bool Input::event_is_action(const InputEvent& ev, const std::string& name) const {
    if (ev.type == InputEvent::Type::ACTION) return ev.action == name;
    auto it = _actions.find(name);
    if (it == _actions.end()) return false;
    for (auto& b : it->second.bindings)
        if (binding_matches(b, ev)) return true;
    return false;
}

bool Input::is_action_pressed(const std::string& name) const {
    auto it = _states.find(name);
    return it != _states.end() && it->second.pressed;
}

bool Input::is_action_just_pressed(const std::string& name) const {
    auto it = _states.find(name);
    if (it == _states.end() || !it->second.pressed) return false;
    // Inside a physics step the step number decides, elsewhere the frame number, because a frame
    // can hold several steps or none.
    return _in_physics ? it->second.pressed_step == _physics_step : it->second.pressed_frame == _process_frame;
}

bool Input::is_action_just_released(const std::string& name) const {
    auto it = _states.find(name);
    if (it == _states.end() || it->second.pressed) return false;
    return _in_physics ? it->second.released_step == _physics_step : it->second.released_frame == _process_frame;
}

float Input::get_action_strength(const std::string& name) const {
    auto it = _states.find(name);
    return (it != _states.end() && it->second.pressed) ? it->second.strength : 0.0f;
}

float Input::get_axis(const std::string& negative, const std::string& positive) const {
    // With both actions held at full strength the result is 1 - 1 = 0.
    return get_action_strength(positive) - get_action_strength(negative);
}

void Input::begin_process_frame(uint64_t frame) {
    // The new number must be stored first, since the held-over releases below take it as their
    // released_frame.
    _process_frame = frame;
    for (auto& kv : _states)
        if (kv.second.release_pending) {
            kv.second.release_pending = false;
            set_state(kv.first, false, 0.0f, false);
        }
}

// `counted` marks changes from bindings, which add to or take from `sources`; `from_event` allows
// a release to be held over. Take a tap within frame 10: the press stores pressed_frame 10, the
// release finds the same number and only sets release_pending, and begin_process_frame(11) then
// releases with released_frame 11.
void Input::set_state(const std::string& name, bool pressed, float strength, bool counted, bool from_event) {
    State& s = _states[name];
    // Pressed again before a held-over release acted: the action simply stays down.
    if (pressed) s.release_pending = false;
    if (counted) {
        // Two held keys give 2; letting one go leaves 1 and the action stays down, letting the
        // other go gives 0 and the release goes on. The floor of 0 covers a release that arrives
        // after an uncounted change has reset the count.
        s.sources = pressed ? s.sources + 1 : std::max(0, s.sources - 1);
        // Another binding still holds the action down.
        if (!pressed && s.sources > 0) return;
        if (pressed && s.pressed) {
            s.strength = std::max(s.strength, strength);
            return;
        }
    }
    if (!pressed && s.pressed && from_event && s.pressed_frame == _process_frame) {
        // Pressed and let go between two frames: nothing has seen the press yet.
        // Hold the release over to the next frame, so this frame's steps and
        // process see the tap once.
        s.release_pending = true;
        return;
    }
    if (!pressed) s.release_pending = false;
    if (pressed && !s.pressed) {
        // The next physics step is the one that should see the press.
        s.pressed_frame = _process_frame;
        // Between steps, _physics_step is the last step begun: after step 40 the press is stamped
        // 41 and is seen when step 41 runs.
        s.pressed_step = _in_physics ? _physics_step : _physics_step + 1;
    } else if (!pressed && s.pressed) {
        s.released_frame = _process_frame;
        s.released_step = _in_physics ? _physics_step : _physics_step + 1;
    }
    s.pressed = pressed;
    s.strength = pressed ? std::clamp(strength, 0.0f, 1.0f) : 0.0f;
    // A direct press or release overrides the bindings: the count starts again from 0, so after
    // action_press the next counted release can end the action.
    if (!counted) s.sources = 0;
}

void Input::action_press(const std::string& name, float strength) { set_state(name, true, strength, false); }

void Input::action_release(const std::string& name) { set_state(name, false, 0.0f, false); }

void Input::release_all() {
    // These releases act at once, even for a press made in this frame, because from_event is
    // false.
    for (auto& kv : _states)
        if (kv.second.pressed) set_state(kv.first, false, 0.0f, false);
    _keys.clear();
    _mouse_buttons.clear();
}

void Input::parse_input_event(const InputEvent& ev) {
    switch (ev.type) {
    case InputEvent::Type::KEY:
        if (ev.echo) return;
        if (ev.pressed) {
            // A repeated press of a held key would raise `sources` twice, and its single release
            // would then leave the action stuck down.
            if (_keys.count(ev.keycode)) return;
            _keys.insert(ev.keycode);
        } else {
            if (!_keys.count(ev.keycode)) return;
            _keys.erase(ev.keycode);
        }
        break;
    case InputEvent::Type::MOUSE_BUTTON:
        _mouse_pos = ev.position;
        if (ev.is_wheel()) {
            // Wheel "presses" have no release; they trigger the action for this frame only.
            break;
        }
        if (ev.pressed)
            _mouse_buttons.insert(ev.button);
        else
            _mouse_buttons.erase(ev.button);
        break;
    case InputEvent::Type::MOUSE_MOTION:
        _mouse_pos = ev.position;
        return;
    case InputEvent::Type::ACTION:
        if (_actions.count(ev.action) || !ev.action.empty()) set_state(ev.action, ev.pressed, ev.strength, false, true);
        return;
    default:
        return;
    }
    // The break makes one event count once per action, even if two of its bindings match, for
    // example a KEY and a PHYSICAL_KEY binding for the same key. Other actions bound to that key
    // still get the event.
    for (auto& kv : _actions) {
        for (auto& b : kv.second.bindings) {
            if (binding_matches(b, ev)) {
                set_state(kv.first, ev.pressed, 1.0f, true, true);
                break;
            }
        }
    }
}

} // namespace hv
