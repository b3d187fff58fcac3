/*
 * Shapes a label's text into lines, measures them for layout and paints them aligned within the
 * control. Measuring and drawing both go through lines(), which reshapes only when the shown text,
 * font, size or wrap width differs from the last call.
 */
#include "engine/ui/Label.h"

#include <algorithm>

#include "engine/ui/TextShaper.h"
#include "engine/ui/Translation.h"
#include "engine/ui/Utf8.h"

namespace hv {

Label::Label(std::string name, std::string t) : Control(std::move(name)), text(std::move(t)) {
    mouse_filter = MouseFilter::IGNORE;
}

std::string Label::shown_text() const { return Utf8::sanitize(auto_translate ? Translation::tr(text) : text); }

const Font& Label::used_font() const { return font ? *font : *Font::default_font(); }

// Without autowrap the width is stored as 0, so resizing does not reshape. There is one memo slot:
// a later call with another wrap width replaces the lines behind an earlier reference.
const std::vector<ShapedLine>& Label::lines(float width) const {
    const Font& f = used_font();
    const float w = autowrap ? std::max(width, 1.0f) : 0.0f;
    // Translated before comparing, so a changed translation also renews the lines.
    std::string shown = shown_text();
    if (_memo.text != shown || _memo.font_uid != f.uid() || _memo.font_rev != f.revision() || _memo.size != font_size ||
        _memo.width != w) {
        _memo.lines = TextShaper::wrap(f, shown, font_size, w);
        _memo.text = std::move(shown);
        _memo.font_uid = f.uid();
        _memo.font_rev = f.revision();
        _memo.size = font_size;
        _memo.width = w;
    }
    return _memo.lines;
}

glm::vec2 Label::get_minimum_size() const {
    // A label is never laid out narrower than its own minimum width, so a new
    // one (no size yet) wraps at that width from its first layout on.
    const auto& ls = lines(std::max(size().x, custom_minimum_size.x));
    float w = 0.0f, h = 0.0f;
    for (size_t i = 0; i < ls.size(); ++i) {
        w = std::max(w, ls[i].width);
        // Spacing goes between lines only: three lines of 20 with spacing 4 make 68.
        h += ls[i].height() + (i > 0 ? line_spacing : 0.0f);
    }
    // Wrapped or clipped text can be given less width than its longest line, so it asks for none
    // beyond the outline.
    if (autowrap || clip_text) w = 0.0f;
    const float pad = static_cast<float>(look.outline_size);
    return {w + 2 * pad, h + 2 * pad};
}

void Label::draw(UiPainter& p) {
    const auto& ls = lines(size().x);
    if (ls.empty()) return;
    float total = 0.0f;
    for (size_t i = 0; i < ls.size(); ++i)
        total += ls[i].height() + (i > 0 ? line_spacing : 0.0f);
    float y = 0.0f;
    // Text taller than the control gives a negative y here and overflows equally above and below.
    if (vertical_alignment == VAlign::CENTER)
        y = (size().y - total) * 0.5f;
    else if (vertical_alignment == VAlign::BOTTOM)
        y = size().y - total;
    if (clip_text) p.push_clip({0, 0, size().x, size().y});
    for (const auto& line : ls) {
        float x = 0.0f;
        if (horizontal_alignment == HAlign::CENTER)
            x = (size().x - line.width) * 0.5f;
        else if (horizontal_alignment == HAlign::RIGHT)
            x = size().x - line.width;
        // A clipped text keeps its start in view.
        if (clip_text) x = std::max(x, 0.0f);
        p.text(line, {x, y + line.ascent}, look);
        y += line.height() + line_spacing;
    }
    if (clip_text) p.pop_clip();
}

} // namespace hv
