#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/InputEvent.h"

namespace hv {

// The action map and the live input state. Named actions are bound to keys and
// mouse buttons; events update the state before they are routed, and the game can
// press actions itself (touch buttons, auto drive) or inject action events.
class Input {
public:
    struct Binding {
        enum class Kind { KEY, PHYSICAL_KEY, MOUSE_BUTTON };
        Kind kind = Kind::KEY;
        int32_t code = 0;
    };

    // --- the action map
    void add_action(const std::string& name, float deadzone = 0.5f);
    bool has_action(const std::string& name) const;
    void erase_action(const std::string& name);
    void action_add_key(const std::string& name, int32_t keycode);
    void action_add_physical_key(const std::string& name, int32_t keycode);
    void action_add_mouse_button(const std::string& name, int button);
    void action_erase_events(const std::string& name);
    std::vector<Binding> action_bindings(const std::string& name) const;
    std::vector<std::string> actions() const;
    // Whether `ev` is one of the action's bindings (an ACTION event matches by name).
    bool event_is_action(const InputEvent& ev, const std::string& name) const;

    // --- state
    bool is_action_pressed(const std::string& name) const;
    bool is_action_just_pressed(const std::string& name) const;
    bool is_action_just_released(const std::string& name) const;
    float get_action_strength(const std::string& name) const;
    // -1..1 from two actions, e.g. get_axis("steer_left", "steer_right").
    float get_axis(const std::string& negative, const std::string& positive) const;
    void action_press(const std::string& name, float strength = 1.0f);
    void action_release(const std::string& name);
    void release_all();

    bool is_key_pressed(int32_t keycode) const { return _keys.count(keycode) > 0; }
    bool is_mouse_button_pressed(int button) const { return _mouse_buttons.count(button) > 0; }
    glm::vec2 mouse_position() const { return _mouse_pos; }

    // Updates the state from one event (called by the tree before routing it).
    void parse_input_event(const InputEvent& ev);

    // Frame bookkeeping, driven by the tree, so "just pressed" holds for exactly
    // one process frame and one physics step. A release that came in the same
    // batch of events as its press acts at the start of the next frame, so a tap
    // shorter than a frame is still seen once as a press.
    void begin_process_frame(uint64_t frame);
    void begin_physics_step(uint64_t step) {
        _physics_step = step;
        _in_physics = true;
    }
    void end_physics_step() { _in_physics = false; }

private:
    struct Action {
        float deadzone = 0.5f;
        std::vector<Binding> bindings;
    };
    struct State {
        bool pressed = false;
        float strength = 0.0f;
        uint64_t pressed_frame = UINT64_MAX, released_frame = UINT64_MAX;
        uint64_t pressed_step = UINT64_MAX, released_step = UINT64_MAX;
        int sources = 0; // bindings currently held
        bool release_pending = false;
    };
    void set_state(const std::string& name, bool pressed, float strength, bool counted, bool from_event = false);
    bool binding_matches(const Binding& b, const InputEvent& ev) const;

    std::map<std::string, Action> _actions;
    std::map<std::string, State> _states;
    std::set<int32_t> _keys;
    std::set<int> _mouse_buttons;
    glm::vec2 _mouse_pos{0.0f};
    uint64_t _process_frame = 0;
    uint64_t _physics_step = 0;
    bool _in_physics = false;
};

} // namespace hv
