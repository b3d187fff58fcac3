/*
 * Turns pointer and key events into presses and toggles, and draws the style box, icon and caption
 * for the state that results. Input changes only the held and toggled flags; draw_state() derives
 * the look from them together with hover and the disabled flag, and the style and colour choices
 * all go through it. Captions run from shown_text() through a one-entry memo of the shaped line,
 * which measuring and drawing share. A grouped button reports being turned on to its group, which
 * releases the others.
 */
#include "engine/ui/Button.h"

#include <algorithm>

#include "engine/ui/TextShaper.h"
#include "engine/ui/Translation.h"
#include "engine/ui/Utf8.h"

namespace hv {

Button::Button(std::string name, std::string t) : Control(std::move(name)), text(std::move(t)) {
    focus_mode = FocusMode::ALL;
    cursor_shape = CursorShape::POINTING_HAND;
    StyleBoxFlat base;
    base.bg_color = {1.0f, 1.0f, 1.0f, 0.09f};
    base.set_corner_radius_all(4.0f);
    base.content_margin = {8.0f, 4.0f, 8.0f, 4.0f};
    style_normal = style_hover = style_pressed = style_disabled = base;
    style_hover.bg_color.a = 0.18f;
    style_pressed.bg_color.a = 0.05f;
    style_focus = base;
    style_focus.draw_center = false;
    style_focus.set_border_width_all(2.0f);
    style_focus.border_color = {1.0f, 1.0f, 1.0f, 0.9f};
}

Button::~Button() {
    // The group keeps a plain pointer to this button, so it has to be dropped before the button
    // goes.
    if (_group) _group->remove(this);
}

void Button::set_disabled(bool d) {
    _disabled = d;
    // Dropping the hold means that a release arriving after the button is enabled again does not
    // count as a press.
    if (d) _held = false;
}

void Button::set_pressed(bool on) {
    // Setting the current state again stops here, so `toggled` is emitted only on a real change.
    if (!toggle_mode || on == _toggled) return;
    _toggled = on;
    // The flag is already set when the group hears of it. The other buttons emit their `toggled`
    // first, then the group its `pressed`, and last this button its own `toggled`.
    if (on && _group) _group->turned_on(this);
    toggled.emit(on);
}

void Button::set_button_group(std::shared_ptr<ButtonGroup> g) {
    if (_group) _group->remove(this);
    _group = std::move(g);
    if (_group) {
        toggle_mode = true;
        _group->add(this);
    }
}

std::string Button::shown_text() const { return Utf8::sanitize(auto_translate ? Translation::tr(text) : text); }

Button::State Button::draw_state() const {
    if (_disabled) return State::DISABLED;
    // A held button looks down only while the pointer is over it, so dragging off shows that a
    // release there will not count; a toggled one looks down regardless.
    const bool down = (_held && is_hovered()) || _toggled;
    if (down) return is_hovered() ? State::HOVER_PRESSED : State::PRESSED;
    return is_hovered() ? State::HOVER : State::NORMAL;
}

const StyleBoxFlat& Button::style_for(State s) const {
    switch (s) {
    case State::DISABLED:
        return style_disabled;
    case State::PRESSED:
    case State::HOVER_PRESSED:
        return style_pressed;
    case State::HOVER:
        return style_hover;
    default:
        return style_normal;
    }
}

glm::vec4 Button::text_color() const {
    switch (draw_state()) {
    case State::DISABLED:
        return font_disabled_color;
    case State::PRESSED:
        return font_pressed_color;
    case State::HOVER_PRESSED:
        return font_hover_pressed_color;
    case State::HOVER:
        return font_hover_color;
    default:
        return has_focus() ? font_focus_color : font_color;
    }
}

glm::vec4 Button::icon_color() const {
    switch (draw_state()) {
    case State::DISABLED:
        return icon_disabled_color;
    case State::PRESSED:
        return icon_pressed_color;
    case State::HOVER_PRESSED:
        return icon_hover_pressed_color;
    case State::HOVER:
        return icon_hover_color;
    default:
        return has_focus() ? icon_focus_color : icon_normal_color;
    }
}

const ShapedLine& Button::caption(const std::string& shown) const {
    const Font& f = used_font();
    // Font uid and revision are compared as well as text and size, so replacing or changing the
    // font reshapes the line. The returned reference points into the memo, and a later call with
    // other text overwrites it.
    if (_memo.text != shown || _memo.font_uid != f.uid() || _memo.font_rev != f.revision() || _memo.size != font_size) {
        _memo.line = TextShaper::shape(f, shown, font_size);
        _memo.text = shown;
        _memo.font_uid = f.uid();
        _memo.font_rev = f.revision();
        _memo.size = font_size;
    }
    return _memo.line;
}

glm::vec2 Button::get_minimum_size() const {
    // The normal style is measured whatever the state, so hovering or pressing does not alter the
    // minimum size.
    const StyleBoxFlat& sb = style_normal;
    const std::string t = shown_text();
    glm::vec2 m{0.0f};
    if (!t.empty()) {
        const ShapedLine& line = caption(t);
        // A clipped caption asks for no width but still for its line height, so the button can be
        // narrower than its text.
        m = {clip_text ? 0.0f : line.width, line.height()};
    }
    if (icon && !expand_icon) {
        float iw = static_cast<float>(icon->width()), ih = static_cast<float>(icon->height());
        if (icon_max_width > 0.0f && iw > icon_max_width) {
            // Height follows the width limit: a 64 by 32 icon limited to 16 wide counts as 16 by
            // 8.
            ih *= icon_max_width / iw;
            iw = icon_max_width;
        }
        m.x += iw + (t.empty() ? 0.0f : icon_separation);
        m.y = std::max(m.y, ih);
    }
    return m + glm::vec2(sb.margin_width(), sb.margin_height());
}

void Button::activate() {
    if (toggle_mode) {
        // Pressing the lit button of a group leaves it on unless allow_unpress is set, but
        // `pressed` is still emitted below.
        if (_toggled && _group && !_group->allow_unpress) {
            // The one that is down in a group stays down.
        } else {
            set_pressed(!_toggled);
        }
    }
    pressed.emit();
}

bool Button::gui_input(const InputEvent& ev) {
    // A disabled button consumes clicks, while wheel events return false.
    if (_disabled) return ev.type == InputEvent::Type::MOUSE_BUTTON && !ev.is_wheel();
    if (ev.type == InputEvent::Type::MOUSE_BUTTON && ev.button == MouseButton::LEFT) {
        if (ev.pressed) {
            _held = true;
            button_down.emit();
        } else if (_held) {
            _held = false;
            button_up.emit();
            if (has_point(ev.position)) activate();
        }
        return true;
    }
    // Key echoes are ignored, so holding Enter or Space activates once.
    if (ev.type == InputEvent::Type::KEY && ev.pressed && !ev.echo &&
        (ev.keycode == Key::ENTER || ev.keycode == Key::KP_ENTER || ev.keycode == Key::SPACE)) {
        activate();
        return true;
    }
    return false;
}

float Button::_fitted_size(const std::string& shown, float room) const {
    if (!clip_text || !shrink_to_fit || shown.empty() || room <= 0.0f) return font_size;
    const float w = caption(shown).width;
    if (w <= room) return font_size;
    // Text 200 wide in room 150 at size 16 is drawn at 12. At 400 wide the ratio 0.375 is raised
    // to MIN_SHRINK, giving 8.8, and the rest is clipped. Measuring is done at the full font_size,
    // so the memo is not displaced by shrunk lines.
    return font_size * std::max(room / w, MIN_SHRINK);
}

float Button::fitted_font_size() const {
    const StyleBoxFlat& sb = style_for(draw_state());
    float room = size().x - sb.margin_width();
    // A centred icon shares the caption's area, so it takes no room away.
    if (icon && icon->width() > 0 && icon_alignment != HAlign::CENTER && !shown_text().empty()) {
        float iw = static_cast<float>(icon->width());
        if (icon_max_width > 0.0f && iw > icon_max_width) iw = icon_max_width;
        room -= iw + icon_separation;
    }
    return _fitted_size(shown_text(), room);
}

void Button::draw(UiPainter& p) {
    const glm::vec2 s = size();
    const StyleBoxFlat& sb = style_for(draw_state());
    sb.draw(p, {0, 0, s.x, s.y});
    const glm::vec4 content{sb.content_margin.x, sb.content_margin.y, s.x - sb.margin_width(),
                            s.y - sb.margin_height()};
    const std::string t = shown_text();
    float icon_w = 0.0f;
    if (icon && icon->width() > 0 && icon->height() > 0) {
        float iw = static_cast<float>(icon->width()), ih = static_cast<float>(icon->height());
        if (expand_icon || (icon_max_width > 0.0f && iw > icon_max_width) || ih > content.w) {
            // One factor for both sides keeps the proportions: a 32 by 32 icon in a content box
            // 100 by 16 gets 0.5 and becomes 16 by 16.
            float k = std::min(content.w / ih, (icon_max_width > 0.0f ? icon_max_width : content.z) / iw);
            // Without a caption an expanding icon fits the whole content box, and icon_max_width
            // is not applied.
            if (expand_icon && t.empty()) k = std::min(content.z / iw, content.w / ih);
            iw *= k;
            ih *= k;
        }
        float x = content.x;
        if (t.empty() || icon_alignment == HAlign::CENTER)
            x = content.x + (content.z - iw) * 0.5f;
        else if (icon_alignment == HAlign::RIGHT)
            x = content.x + content.z - iw;
        float y = content.y + (content.w - ih) * 0.5f;
        if (icon_vertical_alignment == VAlign::TOP)
            y = content.y;
        else if (icon_vertical_alignment == VAlign::BOTTOM)
            y = content.y + content.w - ih;
        p.texture_rect(icon, {x, y, iw, ih}, icon_color());
        icon_w = iw + icon_separation;
    }
    if (!t.empty()) {
        glm::vec4 area = content;
        // An icon on the left moves the caption's start and shortens its area; one on the right
        // only shortens it.
        if (icon_w > 0.0f && icon_alignment == HAlign::LEFT) area.x += icon_w;
        if (icon_w > 0.0f && icon_alignment != HAlign::CENTER) area.z -= icon_w;
        const float fitted = _fitted_size(t, area.z);
        const ShapedLine& line = fitted == font_size ? caption(t) : TextShaper::shape(used_font(), t, fitted);
        float x = area.x;
        if (alignment == HAlign::CENTER)
            x = area.x + (area.z - line.width) * 0.5f;
        else if (alignment == HAlign::RIGHT)
            x = area.x + area.z - line.width;
        if (clip_text) {
            // A centred or right-aligned line wider than its area would begin left of it, so the
            // start is held at the edge and the overflow is cut at the end.
            x = std::max(x, area.x);
            p.push_clip(area);
        }
        TextLook look;
        look.color = text_color();
        look.outline_size = font_outline_size;
        look.outline_color = font_outline_color;
        // The line box is centred in height, and adding the ascent turns its top into the
        // baseline.
        p.text(line, {x, area.y + (area.w - line.height()) * 0.5f + line.ascent}, look);
        if (clip_text) p.pop_clip();
    }
    if (draw_focus && has_focus() && !_disabled) style_focus.draw(p, {0, 0, s.x, s.y});
}

} // namespace hv
