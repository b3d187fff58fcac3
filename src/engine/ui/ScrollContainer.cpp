/*
 * Shows one child at a vertical offset and turns wheel steps and touch drags into changes of that
 * offset. layout_children() measures the child and stores the content height, from which
 * max_scroll() gets the range that input and the bar rely on. Changing the offset only stores it;
 * the child takes its new place when layout_children() runs.
 */
#include "engine/ui/ScrollContainer.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/UiPainter.h"

namespace hv {

ScrollContainer::ScrollContainer(std::string name) : Container(std::move(name)) {
    clip_contents = true;
    mouse_filter = MouseFilter::PASS;
}

Control* ScrollContainer::content() const {
    for (auto& ch : children())
        if (auto* c = dynamic_cast<Control*>(ch.get()))
            if (c->visible()) return c;
    return nullptr;
}

float ScrollContainer::max_scroll() const { return std::max(0.0f, _content_h - size().y); }

void ScrollContainer::set_scroll(float s) { _scroll = std::clamp(s, 0.0f, max_scroll()); }

void ScrollContainer::layout_children() {
    Control* c = content();
    if (!c) {
        _content_h = 0.0f;
        _scroll = 0.0f;
        return;
    }
    const glm::vec2 m = c->combined_minimum_size();
    _content_h = std::max(m.y, size().y);
    // Content may have shrunk or the box grown since the last layout: at offset 300, content of
    // 350 in a box of 200 pulls the offset back to 150.
    _scroll = std::clamp(_scroll, 0.0f, max_scroll());
    c->set_layout_rect({0.0f, -_scroll}, {size().x, _content_h});
}

bool ScrollContainer::gui_input(const InputEvent& ev) {
    if (ev.type == InputEvent::Type::MOUSE_BUTTON && ev.pressed &&
        (ev.button == MouseButton::WHEEL_UP || ev.button == MouseButton::WHEEL_DOWN)) {
        const float before = _scroll;
        const float dir = ev.button == MouseButton::WHEEL_UP ? -1.0f : 1.0f;
        set_scroll(_scroll + dir * scroll_step * std::max(ev.factor, 0.1f));
        // The wheel counts as used even at either end, as long as there is something to scroll.
        return _scroll != before || max_scroll() > 0.0f;
    }
    if (ev.type == InputEvent::Type::MOUSE_MOTION && ev.from_touch && (ev.button_mask & 1) && max_scroll() > 0.0f) {
        if (!_dragging) {
            // A little jitter of a tapping finger is not a scroll.
            _drag_travel += ev.relative.y;
            if (std::fabs(_drag_travel) < drag_threshold) return false;
            _dragging = true;
            // Applies the whole travel held back so far, so the content catches up with the
            // finger: moves of 5 and 4 pass a threshold of 8 and scroll by 9.
            set_scroll(_scroll - _drag_travel);
            return true;
        }
        set_scroll(_scroll - ev.relative.y);
        return true;
    }
    return false;
}

void ScrollContainer::draw(UiPainter& p) {
    const float ms = max_scroll();
    if (ms <= 0.0f) return;
    const glm::vec2 s = size();
    // The bar's share of the box equals the box's share of the content: a box of 200 over content
    // of 800 gives 50. The floor of 24 keeps it visible on long content.
    const float bar_h = std::max(24.0f, s.y * s.y / _content_h);
    const float y = (s.y - bar_h) * (_scroll / ms);
    p.rounded_rect({s.x - 6.0f, y, 4.0f, bar_h}, glm::vec4(2.0f), {1.0f, 1.0f, 1.0f, 0.35f});
}

} // namespace hv
