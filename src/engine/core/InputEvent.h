#pragma once
#include <cstdint>
#include <string>

#include <glm/vec2.hpp>

namespace hv {

// Key codes: printable keys use their upper-case ASCII code, the rest live above
// KEY_SPECIAL so they never clash with text.
namespace Key {
constexpr int32_t NONE = 0;
constexpr int32_t SPACE = 32;
constexpr int32_t APOSTROPHE = 39;
constexpr int32_t COMMA = 44;
constexpr int32_t MINUS = 45;
constexpr int32_t PERIOD = 46;
constexpr int32_t SLASH = 47;
constexpr int32_t K0 = 48;
constexpr int32_t K1 = 49;
constexpr int32_t K2 = 50;
constexpr int32_t K3 = 51;
constexpr int32_t K4 = 52;
constexpr int32_t K5 = 53;
constexpr int32_t K6 = 54;
constexpr int32_t K7 = 55;
constexpr int32_t K8 = 56;
constexpr int32_t K9 = 57;
constexpr int32_t SEMICOLON = 59;
constexpr int32_t EQUAL = 61;
constexpr int32_t A = 65;
constexpr int32_t B = 66;
constexpr int32_t C = 67;
constexpr int32_t D = 68;
constexpr int32_t E = 69;
constexpr int32_t F = 70;
constexpr int32_t G = 71;
constexpr int32_t H = 72;
constexpr int32_t I = 73;
constexpr int32_t J = 74;
constexpr int32_t K = 75;
constexpr int32_t L = 76;
constexpr int32_t M = 77;
constexpr int32_t N = 78;
constexpr int32_t O = 79;
constexpr int32_t P = 80;
constexpr int32_t Q = 81;
constexpr int32_t R = 82;
constexpr int32_t S = 83;
constexpr int32_t T = 84;
constexpr int32_t U = 85;
constexpr int32_t V = 86;
constexpr int32_t W = 87;
constexpr int32_t X = 88;
constexpr int32_t Y = 89;
constexpr int32_t Z = 90;
constexpr int32_t BRACKET_LEFT = 91;
constexpr int32_t BACKSLASH = 92;
constexpr int32_t BRACKET_RIGHT = 93;
constexpr int32_t GRAVE = 96;
constexpr int32_t SPECIAL = 0x400000;
constexpr int32_t ESCAPE = SPECIAL | 1;
constexpr int32_t TAB = SPECIAL | 2;
constexpr int32_t BACKSPACE = SPECIAL | 4;
constexpr int32_t ENTER = SPECIAL | 5;
constexpr int32_t KP_ENTER = SPECIAL | 6;
constexpr int32_t INSERT = SPECIAL | 7;
constexpr int32_t DELETE = SPECIAL | 8;
constexpr int32_t PAUSE = SPECIAL | 9;
constexpr int32_t PRINT = SPECIAL | 10;
constexpr int32_t HOME = SPECIAL | 13;
constexpr int32_t END = SPECIAL | 14;
constexpr int32_t LEFT = SPECIAL | 15;
constexpr int32_t UP = SPECIAL | 16;
constexpr int32_t RIGHT = SPECIAL | 17;
constexpr int32_t DOWN = SPECIAL | 18;
constexpr int32_t PAGEUP = SPECIAL | 19;
constexpr int32_t PAGEDOWN = SPECIAL | 20;
constexpr int32_t SHIFT = SPECIAL | 21;
constexpr int32_t CTRL = SPECIAL | 22;
constexpr int32_t META = SPECIAL | 23;
constexpr int32_t ALT = SPECIAL | 24;
constexpr int32_t CAPSLOCK = SPECIAL | 25;
constexpr int32_t KP_ADD = SPECIAL | 26;
constexpr int32_t KP_SUBTRACT = SPECIAL | 27;
constexpr int32_t F1 = SPECIAL | 0x30; // F1 .. F12 follow
inline constexpr int32_t letter(char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
inline constexpr int32_t f(int n) { return F1 + (n - 1); }
} // namespace Key

namespace MouseButton {
constexpr int LEFT = 1;
constexpr int RIGHT = 2;
constexpr int MIDDLE = 3;
constexpr int WHEEL_UP = 4;
constexpr int WHEEL_DOWN = 5;
constexpr int WHEEL_LEFT = 6;
constexpr int WHEEL_RIGHT = 7;
} // namespace MouseButton

// One input event as the game routes it. Positions are in window pixels.
struct InputEvent {
    enum class Type { NONE, KEY, MOUSE_BUTTON, MOUSE_MOTION, TOUCH, DRAG, ACTION, TEXT };
    Type type = Type::NONE;

    bool pressed = false;
    bool echo = false;            // key repeat
    int32_t keycode = 0;          // Key:: code after the layout
    int32_t physical_keycode = 0; // Key:: code of the key's place on a US keyboard
    uint32_t unicode = 0;         // character typed, 0 if none
    bool shift = false, ctrl = false, alt = false, meta = false;

    int button = 0; // MouseButton::
    bool double_click = false;
    float factor = 1.0f; // wheel amount
    int button_mask = 0; // buttons held during motion (bit b-1 for button b)

    int index = 0; // touch finger
    // A mouse event that stands for a touch (the platform's emulation, or the UI's
    // press made from a touch), so nothing acts on one touch twice.
    bool from_touch = false;
    glm::vec2 position{0.0f};
    glm::vec2 relative{0.0f};

    std::string action; // ACTION events
    float strength = 1.0f;
    std::string text; // TEXT events (UTF-8 from the platform's text input)

    bool is_wheel() const { return type == Type::MOUSE_BUTTON && button >= MouseButton::WHEEL_UP; }

    static InputEvent key(int32_t code, bool pressed, bool echo = false) {
        InputEvent e;
        e.type = Type::KEY;
        e.keycode = code;
        e.physical_keycode = code;
        e.pressed = pressed;
        e.echo = echo;
        return e;
    }
    static InputEvent mouse_button(int button, bool pressed, glm::vec2 pos = {}) {
        InputEvent e;
        e.type = Type::MOUSE_BUTTON;
        e.button = button;
        e.pressed = pressed;
        e.position = pos;
        return e;
    }
    static InputEvent motion(glm::vec2 pos, glm::vec2 rel) {
        InputEvent e;
        e.type = Type::MOUSE_MOTION;
        e.position = pos;
        e.relative = rel;
        return e;
    }
    static InputEvent touch(int index, bool pressed, glm::vec2 pos) {
        InputEvent e;
        e.type = Type::TOUCH;
        e.index = index;
        e.pressed = pressed;
        e.position = pos;
        return e;
    }
    static InputEvent drag(int index, glm::vec2 pos, glm::vec2 rel) {
        InputEvent e;
        e.type = Type::DRAG;
        e.index = index;
        e.position = pos;
        e.relative = rel;
        return e;
    }
    static InputEvent action_event(const std::string& name, bool pressed, float strength = 1.0f) {
        InputEvent e;
        e.type = Type::ACTION;
        e.action = name;
        e.pressed = pressed;
        e.strength = pressed ? strength : 0.0f;
        return e;
    }
};

} // namespace hv
