/*
 * Converts shapes, pictures and shaped text from design units to pixels, tints their colours and
 * appends them to a draw list. Calls land in the list in the order they are made, which text()
 * relies on to stack its passes. Glyph images come from the shared atlas, requested at the final
 * pixel size rather than stretched.
 */
#include "engine/ui/UiPainter.h"

#include <cmath>

#include "engine/ui/FontFace.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/StyleBoxFlat.h"

namespace hv {

void UiPainter::rect(glm::vec4 r, glm::vec4 color) { _list.add_rect(to_px(r), tint(color)); }

void UiPainter::rounded_rect(glm::vec4 r, glm::vec4 radius, glm::vec4 color) {
    _list.add_rounded_rect(to_px(r), radius * _scale, tint(color));
}

void UiPainter::rounded_border(glm::vec4 r, glm::vec4 radius, float width, glm::vec4 color) {
    // A border never gets thinner than a pixel, or it flickers away when scaled down.
    _list.add_rounded_border(to_px(r), radius * _scale, std::max(1.0f, width * _scale), tint(color));
}

void UiPainter::style_box(const StyleBoxFlat& box, glm::vec4 r) { box.draw(*this, r); }

void UiPainter::gradient(glm::vec4 r, glm::vec4 tl, glm::vec4 tr, glm::vec4 br, glm::vec4 bl) {
    _list.add_gradient(to_px(r), tint(tl), tint(tr), tint(br), tint(bl));
}

void UiPainter::circle(glm::vec2 c, float radius, glm::vec4 color) {
    _list.add_circle(to_px(c), radius * _scale, tint(color));
}

void UiPainter::polygon(const std::vector<glm::vec2>& pts, glm::vec4 color) {
    std::vector<glm::vec2> px;
    px.reserve(pts.size());
    for (auto& p : pts)
        px.push_back(to_px(p));
    _list.add_polygon(px, tint(color));
}

void UiPainter::polyline(const std::vector<glm::vec2>& pts, float width, glm::vec4 color, bool closed) {
    std::vector<glm::vec2> px;
    px.reserve(pts.size());
    for (auto& p : pts)
        px.push_back(to_px(p));
    _list.add_polyline(px, std::max(1.0f, width * _scale), tint(color), closed);
}

void UiPainter::texture_rect(const std::shared_ptr<Texture>& tex, glm::vec4 r, glm::vec4 color, glm::vec4 uv) {
    if (!tex) return;
    _list.add_quad(to_px(r), uv, tint(color), tex);
}

// Draws one pass of a line in a single colour; pos is the line's start on the baseline. An
// outline_px of 0 asks the atlas for the plain glyph.
void UiPainter::glyphs(const ShapedLine& line, glm::vec2 pos, glm::vec4 color, int outline_px) {
    if (color.a <= 0.0f) return;
    GlyphAtlas& atlas = GlyphAtlas::main();
    // Size 16 at a scale of 1.5 asks for 24 pixel glyphs; tiny text is held to at least 1.
    const int px = std::max(1, static_cast<int>(std::lround(line.size * _scale)));
    const glm::vec2 base = to_px(pos);
    // The baseline and each glyph's offset are rounded separately, so the glyph images land on
    // whole pixels and stay sharp.
    const float bx = std::round(base.x), by = std::round(base.y);
    const float inv = 1.0f / GlyphAtlas::PAGE_SIZE;
    for (const auto& g : line.glyphs) {
        if (!g.face) continue;
        const auto& e = atlas.get(*g.face, g.glyph, px, line.embolden, outline_px);
        // A negative page means there is no image to draw; the other glyphs keep their places, as
        // positions come from the shaped line and not from a running pen.
        if (e.page < 0) continue;
        const float x = bx + std::round(g.x * _scale) + e.left;
        // y runs down, so the image's rise above the baseline is subtracted.
        const float y = by + std::round(g.y * _scale) - e.top;
        // The quad is in pixels, while the atlas region is divided by the page size to give 0..1
        // coordinates.
        _list.add_quad({x, y, static_cast<float>(e.w), static_cast<float>(e.h)},
                       {e.x * inv, e.y * inv, (e.x + e.w) * inv, (e.y + e.h) * inv}, tint(color), atlas.page(e.page));
    }
}

// Runs up to three passes, back to front: shadow, outline, then the fill, which has to come last
// to stay on top.
void UiPainter::text(const ShapedLine& line, glm::vec2 pos, const TextLook& look) {
    // A requested outline never rounds away: size 1 at a scale of 0.4 still gives 1 pixel, while 0
    // stays off.
    const int outline_px =
        look.outline_size > 0 ? std::max(1, static_cast<int>(std::lround(look.outline_size * _scale))) : 0;
    if (look.shadow_color.a > 0.0f) {
        const int sh = look.shadow_outline_size > 0
                           ? std::max(1, static_cast<int>(std::lround(look.shadow_outline_size * _scale)))
                           : 0;
        glyphs(line, pos + look.shadow_offset, look.shadow_color, sh);
    }
    if (outline_px > 0 && look.outline_color.a > 0.0f) glyphs(line, pos, look.outline_color, outline_px);
    glyphs(line, pos, look.color, 0);
}

} // namespace hv
