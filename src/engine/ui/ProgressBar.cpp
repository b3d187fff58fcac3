/*
 * Draws a background, a fill as wide as ratio() of the control, and optionally the rounded
 * percentage in the middle. The value is clamped when set and the ratio again when read.
 */
#include "engine/ui/ProgressBar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/ui/TextShaper.h"

namespace hv {

ProgressBar::ProgressBar(std::string name) : Control(std::move(name)) {
    mouse_filter = MouseFilter::IGNORE;
    background.bg_color = {0.115f, 0.13f, 0.15f, 1.0f};
    fill.bg_color = {0.96f, 0.74f, 0.2f, 1.0f};
}

void ProgressBar::set_value(float v) {
    if (!std::isfinite(v)) return;
    // The bounds are sorted because min_value may be above max_value, and std::clamp needs them in
    // order.
    _value = std::clamp(v, std::min(min_value, max_value), std::max(min_value, max_value));
}

float ProgressBar::ratio() const {
    const float span = max_value - min_value;
    // An empty range would divide by zero. Reversed ranges work: from 100 to 0, a value of 25
    // gives -75 / -100 = 0.75.
    if (!(std::fabs(span) > 0.0f)) return 0.0f;
    return std::clamp((_value - min_value) / span, 0.0f, 1.0f);
}

glm::vec2 ProgressBar::get_minimum_size() const {
    glm::vec2 m{background.margin_width(), background.margin_height()};
    if (show_percentage) m.y = std::max(m.y, font_size * 1.3f);
    return m;
}

void ProgressBar::draw(UiPainter& p) {
    const glm::vec2 s = size();
    background.draw(p, {0, 0, s.x, s.y});
    const float w = s.x * ratio();
    if (w > 0.0f) fill.draw(p, {0, 0, w, s.y});
    if (show_percentage) {
        ShapedLine line = TextShaper::shape(*Font::default_font(),
                                            strf("%d%%", static_cast<int>(std::lround(ratio() * 100))), font_size);
        TextLook look;
        look.color = font_color;
        p.text(line, {(s.x - line.width) * 0.5f, (s.y - line.height()) * 0.5f + line.ascent}, look);
    }
}

} // namespace hv
