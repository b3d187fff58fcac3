/*
 * Measures, places and paints a button that carries an icon, in two forms. An ordinary button
 * leaves its painting to Button and keeps the icon as the child "Ico", which layout_children()
 * centres as one group with the text or sets against the left pad. A tile skips that child and is
 * painted here in full, icon above caption. get_minimum_size() and draw() shape the caption with
 * the same font and size and leave the same 2-pixel gap, so a change to one of them belongs in the
 * other too.
 */
#include "game/core/KitButton.h"

#include <algorithm>

#include "engine/ui/TextShaper.h"
#include "engine/ui/TextureRect.h"
#include "game/core/UiKit.h"

namespace hv {

TextureRect* KitButton::ico() const { return dynamic_cast<TextureRect*>(find_child("Ico", false)); }

glm::vec2 KitButton::ico_position() const {
    const TextureRect* ic = ico();
    return ic ? glm::vec2(ic->offsets().x, ic->offsets().y) : glm::vec2(0.0f);
}

glm::vec2 KitButton::get_minimum_size() const {
    if (!tile) return Button::get_minimum_size();
    const StyleBoxFlat& sb = style_normal;
    const std::string t = shown_text();
    glm::vec2 m{static_cast<float>(icon_px), static_cast<float>(icon_px)};
    if (!t.empty()) {
        const ShapedLine line = TextShaper::shape(used_font(), t, font_size);
        // A caption that may be clipped asks for no width of its own, so a long translation cannot
        // widen the tile.
        m.x = std::max(m.x, clip_text ? 0.0f : line.width);
        m.y += 2.0f + line.height();
    }
    return m + glm::vec2(sb.margin_width(), sb.margin_height());
}

// Runs on every layout pass, so the icon follows the shown (translated) text and
// the button's width; it is moved or re-tinted only when that changed.
void KitButton::layout_children() {
    TextureRect* ic = ico();
    if (!ic || tile) return;
    const std::string shown = shown_text();
    const bool want_visible = !shown.empty() && words.empty();
    if (ic->visible() != want_visible) ic->set_visible(want_visible);
    if (!want_visible) return;
    const float px = static_cast<float>(icon_px);
    const float w = size().x;
    // The floor of 0 keeps the text width from going negative on a button narrower than its pads
    // and icon.
    const float text_w =
        std::min(used_font().text_width(shown, font_size), std::max(w - 2.0f * pad - px - UiKit::ICON_GAP, 0.0f));
    const float group = px + UiKit::ICON_GAP + text_w;
    const float x0 = alignment == HAlign::LEFT ? pad : (w - group) * 0.5f;
    const float left = icon_side == HAlign::RIGHT ? x0 + text_w + UiKit::ICON_GAP : x0;
    const float top = (size().y - px) * 0.5f;
    const glm::vec4 off{left, top, left + px, top + px};
    if (ic->anchors() != glm::vec4(0.0f)) ic->set_anchors(glm::vec4(0.0f));
    if (ic->offsets() != off) ic->set_offsets(off);
    const glm::vec4 tint = disabled() ? font_disabled_color : font_color;
    if (tint != _ico_tint) {
        ic->self_modulate = tint;
        _ico_tint = tint;
    }
}

void KitButton::draw(UiPainter& p) {
    if (!tile) {
        Button::draw(p);
        return;
    }
    // A tile stacks its icon over its caption, both centred.
    const glm::vec2 s = size();
    const StyleBoxFlat& sb = style_for(draw_state());
    sb.draw(p, {0, 0, s.x, s.y});
    const glm::vec4 content{sb.content_margin.x, sb.content_margin.y, s.x - sb.margin_width(),
                            s.y - sb.margin_height()};
    float y = content.y;
    if (icon && icon->width() > 0 && icon->height() > 0) {
        // The smaller ratio fits the icon into the icon_px square without stretching it: a 64 by
        // 32 icon at 18 gives k = 0.28125 and is drawn 18 by 9.
        const float k =
            std::min(static_cast<float>(icon_px) / icon->width(), static_cast<float>(icon_px) / icon->height());
        const float iw = icon->width() * k, ih = icon->height() * k;
        p.texture_rect(icon, {content.x + (content.z - iw) * 0.5f, y, iw, ih}, icon_color());
        y += ih + 2.0f;
    }
    const std::string t = shown_text();
    if (!t.empty()) {
        const ShapedLine line = TextShaper::shape(used_font(), t, font_size);
        const glm::vec4 area{content.x, y, content.z, std::max(content.y + content.w - y, line.height())};
        // A caption wider than the area starts at its left edge, so clipping cuts the end and not
        // both sides.
        const float x = std::max(area.x + (area.z - line.width) * 0.5f, area.x);
        if (clip_text) p.push_clip(area);
        TextLook look;
        look.color = text_color();
        look.outline_size = font_outline_size;
        look.outline_color = font_outline_color;
        p.text(line, {x, area.y + (area.w - line.height()) * 0.5f + line.ascent}, look);
        if (clip_text) p.pop_clip();
    }
    if (draw_focus && has_focus() && !disabled()) style_focus.draw(p, {0, 0, s.x, s.y});
}

} // namespace hv
