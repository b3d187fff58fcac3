/*
 * Turns pointer positions and arrow keys into a snapped value and draws the track, fill and
 * grabber from it. Pointer input goes through value_at() and then set_value(), while ratio() maps
 * the stored value back for drawing. Both directions inset the track by the grabber's radius, so
 * the grabber stays under the pointer.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/UiPainter.h"

namespace hv {

namespace {
constexpr float GRAB_R = 9.0f;
}

Slider::Slider(std::string name) : Control(std::move(name)) {
    focus_mode = FocusMode::ALL;
    cursor_shape = CursorShape::POINTING_HAND;
}

float Slider::snapped(float v) const {
    // The range may be given reversed, and std::clamp needs its bounds in order.
    const float lo = std::min(min_value, max_value), hi = std::max(min_value, max_value);
    // NaN or infinity keeps the current value.
    if (!std::isfinite(v)) return _value;
    // Steps count from min_value, not from zero. Clamping comes after, since rounding can
    // overshoot: with 0 to 100 and a step of 40, 100 becomes 120 and is held to 100.
    if (step > 0.0f) v = min_value + std::round((v - min_value) / step) * step;
    return std::clamp(v, lo, hi);
}

void Slider::set_value_no_signal(float v) { _value = snapped(v); }

void Slider::set_value(float v) {
    const float s = snapped(v);
    if (s == _value) return;
    _value = s;
    value_changed.emit(_value);
}

float Slider::ratio() const {
    const float span = max_value - min_value;
    // An empty range would divide by zero, and the negated test catches a NaN span as well.
    if (!(std::fabs(span) > 0.0f)) return 0.0f;
    return std::clamp((_value - min_value) / span, 0.0f, 1.0f);
}

float Slider::value_at(float x) const {
    // A control 118 wide has 100 units of travel, so x = 59 is halfway. The floor of 1 keeps the
    // division valid when the control is narrower than the grabber.
    const float w = std::max(size().x - 2.0f * GRAB_R, 1.0f);
    const float u = std::clamp((x - GRAB_R) / w, 0.0f, 1.0f);
    return min_value + u * (max_value - min_value);
}

bool Slider::gui_input(const InputEvent& ev) {
    using T = InputEvent::Type;
    // A slider that is not editable still swallows clicks, but lets the wheel through.
    if (!editable) return ev.type == T::MOUSE_BUTTON && !ev.is_wheel();
    if ((ev.type == T::MOUSE_BUTTON && ev.button == MouseButton::LEFT) || ev.type == T::TOUCH) {
        if (ev.pressed) {
            _dragging = true;
            set_value(value_at(ev.position.x));
        } else if (_dragging) {
            // Only a release that follows a press here ends a drag, so drag_ended is not sent for
            // a stray release.
            _dragging = false;
            drag_ended.emit();
        }
        return true;
    }
    if ((ev.type == T::MOUSE_MOTION || ev.type == T::DRAG) && _dragging) {
        set_value(value_at(ev.position.x));
        return true;
    }
    if (ev.type == T::KEY && ev.pressed && (ev.keycode == Key::LEFT || ev.keycode == Key::RIGHT)) {
        // Without a step, one key press moves a twentieth of the range.
        const float by = (step > 0.0f ? step : (max_value - min_value) / 20.0f) * (ev.keycode == Key::LEFT ? -1 : 1);
        set_value(_value + by);
        drag_ended.emit();
        return true;
    }
    return false;
}

void Slider::draw(UiPainter& p) {
    const glm::vec2 s = size();
    const float cy = s.y * 0.5f, h = 6.0f;
    const float x0 = GRAB_R, w = std::max(s.x - 2.0f * GRAB_R, 0.0f);
    const glm::vec4 dim = editable ? glm::vec4(1.0f) : glm::vec4(1.0f, 1.0f, 1.0f, 0.45f);
    p.rounded_rect({x0, cy - h * 0.5f, w, h}, glm::vec4(h * 0.5f), track_color * dim);
    const float gx = x0 + w * ratio();
    if (gx > x0) p.rounded_rect({x0, cy - h * 0.5f, gx - x0, h}, glm::vec4(h * 0.5f), fill_color * dim);
    p.circle({gx, cy}, GRAB_R, grabber_color * dim);
    if (has_focus()) p.rounded_border({0, 0, s.x, s.y}, glm::vec4(8.0f), 2.0f, {1, 1, 1, 0.9f});
}

} // namespace hv
