/*
 * Holds one line of text as code points in _chars, with its UTF-8 form in _text; _caret and
 * _sel_from index _chars, and the span between them, in either order, is the selection. Typed and
 * pasted text goes through insert_text(), which filters it, cuts it to length and ends in
 * changed(), where text_changed is emitted. gui_input() turns clicks, drags and keys into caret
 * moves and edits. draw() adjusts _scroll_x to keep the caret in view, and gui_input() reads it
 * back to turn a mouse position into an index.
 */
#include "engine/ui/LineEdit.h"

#include <algorithm>

#include "engine/core/SceneTree.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Gui.h"
#include "engine/ui/TextShaper.h"
#include "engine/ui/Translation.h"
#include "engine/ui/Utf8.h"

namespace hv {

namespace {
// Control characters never enter a field: a pasted line break or tab would
// end up in names and chat lines.
std::u32string printable(const std::u32string& in) {
    std::u32string out;
    for (char32_t c : in)
        if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) out.push_back(c);
    return out;
}
} // namespace

LineEdit::LineEdit(std::string name) : Control(std::move(name)) {
    focus_mode = FocusMode::ALL;
    cursor_shape = CursorShape::IBEAM;
    style_normal.bg_color = {0.0f, 0.0f, 0.0f, 0.35f};
    style_normal.set_corner_radius_all(6.0f);
    style_normal.set_content_margin_all(8.0f);
    style_normal.set_border_width_all(1.0f);
    style_normal.border_color = {1.0f, 1.0f, 1.0f, 0.28f};
    // Copied after the setup so both styles start with the same margins: gui_input() measures with
    // those of style_normal, while a focused field is drawn with style_focus.
    style_focus = style_normal;
    style_focus.border_color = {0.96f, 0.74f, 0.2f, 1.0f};
}

// Emits no text_changed. The cut comes before the encoding so that _text and _chars agree, and
// both indexes move because the old ones could lie past the new end.
void LineEdit::set_text(const std::string& t) {
    _chars = printable(Utf8::decode(t));
    if (max_length > 0 && _chars.size() > static_cast<size_t>(max_length))
        _chars.resize(static_cast<size_t>(max_length));
    _text = Utf8::encode(_chars);
    _caret = _sel_from = _chars.size();
}

void LineEdit::set_caret(size_t i) { _caret = _sel_from = std::min(i, _chars.size()); }

std::string LineEdit::selected_text() const {
    // The caret may lie left of the anchor, so the ends are sorted first: _sel_from 5 and _caret 2
    // give characters 2, 3 and 4.
    const size_t a = std::min(_caret, _sel_from), b = std::max(_caret, _sel_from);
    return Utf8::encode(_chars.substr(a, b - a));
}

void LineEdit::select_all() {
    _sel_from = 0;
    _caret = _chars.size();
}

void LineEdit::changed() {
    _text = Utf8::encode(_chars);
    text_changed.emit(_text);
}

// Leaves _text and the signal to the caller: insert_text() and the key handlers call changed()
// once, after the whole edit. Both indexes end at the left end of the gap, where insert_text()
// then inserts.
void LineEdit::delete_selection() {
    if (!has_selection()) return;
    const size_t a = std::min(_caret, _sel_from), b = std::max(_caret, _sel_from);
    _chars.erase(a, b - a);
    _caret = _sel_from = a;
}

void LineEdit::insert_text(const std::string& t) {
    if (!editable) return;
    std::u32string add = printable(Utf8::decode(t));
    // Noted before the deletion: replacing a selection with nothing printable still changes the
    // text and must be reported.
    const bool had = has_selection();
    delete_selection();
    if (max_length > 0) {
        // Counted after the selection is gone: with max_length 10 and 3 of 8 characters selected,
        // 5 remain and 5 may be added. The comparison keeps the unsigned subtraction from wrapping
        // when the text is already over the limit.
        const size_t room = static_cast<size_t>(max_length) > _chars.size() ? max_length - _chars.size() : 0;
        if (add.size() > room) add.resize(room);
    }
    if (add.empty() && !had) return;
    _chars.insert(_caret, add);
    _caret += add.size();
    _sel_from = _caret;
    changed();
}

void LineEdit::copy_selection() {
    Gui* g = gui();
    // A secret field never hands its text to the clipboard.
    if (secret || !has_selection() || !g || !g->platform()) return;
    g->platform()->set_clipboard(selected_text());
}

// One dot per code point, so caret indexes mean the same in the shown line as in _chars.
std::u32string LineEdit::shown() const { return secret ? std::u32string(_chars.size(), U'\u2022') : _chars; }

glm::vec2 LineEdit::get_minimum_size() const {
    ShapedLine line = TextShaper::shape(used_font(), std::string("M"), font_size);
    // The width does not follow the text: at font size 16 it is 64 plus the margins, and longer
    // text scrolls.
    return {style_normal.margin_width() + font_size * 4.0f, style_normal.margin_height() + line.height()};
}

void LineEdit::focus_changed(bool now) {
    Gui* g = gui();
    // A read-only field can still have the focus, for selecting and copying, but does not turn
    // text input on.
    if (g && g->platform()) g->platform()->set_text_input(now && editable);
    if (!now) deselect();
}

bool LineEdit::gui_input(const InputEvent& ev) {
    if (ev.type == InputEvent::Type::MOUSE_BUTTON && ev.button == MouseButton::LEFT && ev.pressed) {
        ShapedLine line = TextShaper::shape(used_font(), shown(), font_size);
        // From the control's x to the line's x: with a margin of 8 and a scroll of 30, a click at
        // 20 looks up 42.
        set_caret(line.index_at(ev.position.x - style_normal.content_margin.x + _scroll_x));
        return true;
    }
    if (ev.type == InputEvent::Type::MOUSE_MOTION && (ev.button_mask & 1) && !ev.from_touch) {
        ShapedLine line = TextShaper::shape(used_font(), shown(), font_size);
        // Only the caret follows the drag; _sel_from stays where the press put it, which makes the
        // selection.
        _caret = line.index_at(ev.position.x - style_normal.content_margin.x + _scroll_x);
        return true;
    }
    if (ev.type == InputEvent::Type::TEXT) {
        if (!editable) return true;
        insert_text(ev.text);
        return true;
    }
    if (ev.type != InputEvent::Type::KEY || !ev.pressed) return false;
    const bool cmd = ev.ctrl || ev.meta;
    const size_t n = _chars.size();
    auto move = [&](size_t to) {
        // Clamping here lets RIGHT pass _caret + 1 at the end of the text. With Shift the anchor
        // stays, so the selection grows or shrinks.
        _caret = std::min(to, n);
        if (!ev.shift) _sel_from = _caret;
    };
    switch (ev.keycode) {
    case Key::LEFT:
        // Without Shift an arrow collapses the selection to its own side: with 1 to 3 selected,
        // LEFT goes to 1 and RIGHT to 3.
        if (has_selection() && !ev.shift)
            move(std::min(_caret, _sel_from));
        else
            move(_caret > 0 ? _caret - 1 : 0);
        return true;
    case Key::RIGHT:
        if (has_selection() && !ev.shift)
            move(std::max(_caret, _sel_from));
        else
            move(_caret + 1);
        return true;
    case Key::HOME:
        move(0);
        return true;
    case Key::END:
        move(n);
        return true;
    case Key::BACKSPACE:
        if (!editable) return true;
        if (has_selection())
            delete_selection();
        else if (_caret > 0) {
            _chars.erase(_caret - 1, 1);
            _sel_from = --_caret;
        } else
            return true;
        // Reached only when something was removed; the return above keeps text_changed quiet at
        // the start of the text.
        changed();
        return true;
    case Key::DELETE:
        if (!editable) return true;
        if (has_selection())
            delete_selection();
        else if (_caret < n)
            _chars.erase(_caret, 1);
        else
            return true;
        changed();
        return true;
    case Key::ENTER:
    case Key::KP_ENTER:
        text_submitted.emit(_text);
        return true;
    default:
        break;
    }
    if (cmd && ev.keycode == Key::A) {
        select_all();
        return true;
    }
    if (cmd && ev.keycode == Key::C) {
        copy_selection();
        return true;
    }
    if (cmd && ev.keycode == Key::X) {
        copy_selection();
        // copy_selection() refuses a secret field, so cutting there would delete text that was
        // never copied.
        if (editable && has_selection() && !secret) {
            delete_selection();
            changed();
        }
        return true;
    }
    if (cmd && ev.keycode == Key::V) {
        Gui* g = gui();
        if (g && g->platform()) insert_text(g->platform()->clipboard());
        return true;
    }
    // Plain typing comes as text events; the key presses behind it are still ours,
    // so typing "w" in a field does not also drive the car.
    return !cmd && !ev.alt && (ev.unicode >= 0x20 || (ev.keycode > 0 && ev.keycode < Key::SPECIAL));
}

void LineEdit::draw(UiPainter& p) {
    const glm::vec2 s = size();
    const StyleBoxFlat& sb = has_focus() ? style_focus : style_normal;
    sb.draw(p, {0, 0, s.x, s.y});
    const glm::vec4 area{sb.content_margin.x, sb.content_margin.y, s.x - sb.margin_width(), s.y - sb.margin_height()};
    TextLook look;
    p.push_clip(area);
    if (_chars.empty()) {
        const std::string ph = Utf8::sanitize(auto_translate ? Translation::tr(placeholder) : placeholder);
        if (!ph.empty()) {
            ShapedLine line = TextShaper::shape(used_font(), ph, font_size);
            look.color = placeholder_color;
            p.text(line, {area.x, area.y + (area.w - line.height()) * 0.5f + line.ascent}, look);
        }
        // No return here: an empty field still needs its caret drawn below.
        _scroll_x = 0.0f;
    }
    ShapedLine line = TextShaper::shape(used_font(), shown(), font_size);
    const float cx = line.caret_x(_caret);
    // Keep the caret in view.
    if (cx - _scroll_x > area.z - 2.0f) _scroll_x = cx - area.z + 2.0f;
    if (cx - _scroll_x < 0.0f) _scroll_x = cx;
    // Pulls the scroll back when the text got shorter. The extra 2 leaves room for the 1.5 wide
    // caret: text 150 wide in an area of 100 scrolls by 52 at most, with the end caret at 98.
    _scroll_x = std::max(0.0f, std::min(_scroll_x, std::max(0.0f, line.width - area.z + 2.0f)));
    const float base_y = area.y + (area.w - line.height()) * 0.5f;
    // Drawn before the text so that the glyphs lie on top of the highlight.
    if (has_selection()) {
        const float a = line.caret_x(std::min(_caret, _sel_from)), b = line.caret_x(std::max(_caret, _sel_from));
        p.rect({area.x + a - _scroll_x, base_y, b - a, line.height()}, selection_color);
    }
    if (!_chars.empty()) {
        look.color = font_color;
        p.text(line, {area.x - _scroll_x, base_y + line.ascent}, look);
    }
    if (has_focus() && editable) p.rect({area.x + cx - _scroll_x, base_y, 1.5f, line.height()}, caret_color);
    p.pop_clip();
}

} // namespace hv
