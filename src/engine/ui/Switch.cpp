/*
 * Flips a stored state on a completed click or tap, or on a key press, and draws a track with a
 * knob at one end. Input goes through set_on(), so toggled fires once per real change.
 */
#include "engine/ui/Switch.h"

#include <algorithm>

#include "engine/ui/UiPainter.h"

namespace hv {

Switch::Switch(std::string name) : Control(std::move(name)) {
    focus_mode = FocusMode::ALL;
    cursor_shape = CursorShape::POINTING_HAND;
}

void Switch::set_on(bool on) {
    if (on == _on) return;
    _on = on;
    toggled.emit(on);
}

bool Switch::gui_input(const InputEvent& ev) {
    using T = InputEvent::Type;
    if (disabled) return ev.type == T::MOUSE_BUTTON && !ev.is_wheel();
    if ((ev.type == T::MOUSE_BUTTON && ev.button == MouseButton::LEFT) || ev.type == T::TOUCH) {
        if (ev.pressed) {
            // The press only arms the switch; the flip waits for the release.
            _held = true;
        } else if (_held) {
            _held = false;
            // Releasing outside the control cancels the flip.
            if (has_point(ev.position)) set_on(!_on);
        }
        return true;
    }
    // Key repeats are ignored, or a held key would keep flipping the state.
    if (ev.type == T::KEY && ev.pressed && !ev.echo &&
        (ev.keycode == Key::ENTER || ev.keycode == Key::KP_ENTER || ev.keycode == Key::SPACE)) {
        set_on(!_on);
        return true;
    }
    return false;
}

void Switch::draw(UiPainter& p) {
    const glm::vec2 s = size();
    // The track keeps its own shape inside whatever room the row gives it.
    const float h = std::min(s.y, 30.0f), w = std::min(s.x, 52.0f);
    const glm::vec4 r{s.x - w, (s.y - h) * 0.5f, w, h};
    const glm::vec4 dim = disabled ? glm::vec4(1.0f, 1.0f, 1.0f, 0.45f) : glm::vec4(1.0f);
    p.rounded_rect(r, glm::vec4(h * 0.5f), (_on ? on_color : off_color) * dim);
    const float kr = h * 0.5f - 3.0f;
    // The knob's centre sits half the track's height from the end: 15 or 37 along a track of 52 by
    // 30.
    const float kx = _on ? r.x + w - h * 0.5f : r.x + h * 0.5f;
    p.circle({kx, r.y + h * 0.5f}, kr, knob_color * dim);
    if (has_focus()) p.rounded_border({r.x - 3, r.y - 3, w + 6, h + 6}, glm::vec4(h * 0.5f + 3), 2.0f, {1, 1, 1, 0.9f});
}

} // namespace hv
