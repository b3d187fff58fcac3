/*
 * Works out a target rectangle and a texture region from the stretch mode, then paints the picture
 * with them. Without a texture nothing is drawn and the minimum size is zero.
 */
#include "engine/ui/TextureRect.h"

#include <algorithm>

#include "engine/ui/UiPainter.h"

namespace hv {

glm::vec2 TextureRect::get_minimum_size() const {
    if (expand || !texture) return {0, 0};
    return {static_cast<float>(texture->width()), static_cast<float>(texture->height())};
}

void TextureRect::placement(glm::vec4& r, glm::vec4& uv) const {
    const glm::vec2 s = size();
    uv = {0, 0, 1, 1};
    r = {0, 0, s.x, s.y};
    // The aspect modes divide by the picture's size, so an empty one leaves with the full
    // rectangle and region.
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return;
    const glm::vec2 t{static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    switch (stretch) {
    case Stretch::SCALE:
        break;
    case Stretch::KEEP:
        r = {0, 0, t.x, t.y};
        break;
    case Stretch::KEEP_CENTERED:
        r = {(s.x - t.x) * 0.5f, (s.y - t.y) * 0.5f, t.x, t.y};
        break;
    case Stretch::KEEP_ASPECT:
    case Stretch::KEEP_ASPECT_CENTERED: {
        // The smaller ratio fits the whole picture: 200 by 100 in a box of 100 by 100 gives k =
        // 0.5, drawn 100 by 50.
        const float k = std::min(s.x / t.x, s.y / t.y);
        const glm::vec2 d = t * k;
        r = stretch == Stretch::KEEP_ASPECT ? glm::vec4(0, 0, d.x, d.y)
                                            : glm::vec4((s.x - d.x) * 0.5f, (s.y - d.y) * 0.5f, d.x, d.y);
        break;
    }
    case Stretch::KEEP_ASPECT_COVERED: {
        // The larger ratio fills the box and the overflow is cropped through uv: the same picture
        // gives k = 1, half its width in view, and u from 0.25 to 0.75.
        const float k = std::max(s.x / t.x, s.y / t.y);
        const glm::vec2 shown = s / (t * k); // fraction of the picture in view
        uv = {(1 - shown.x) * 0.5f, (1 - shown.y) * 0.5f, (1 + shown.x) * 0.5f, (1 + shown.y) * 0.5f};
        break;
    }
    }
    // Swapping the region's edges mirrors the picture without moving its rectangle.
    if (flip_h) std::swap(uv.x, uv.z);
    if (flip_v) std::swap(uv.y, uv.w);
}

void TextureRect::draw(UiPainter& p) {
    if (!texture) return;
    glm::vec4 r, uv;
    placement(r, uv);
    p.texture_rect(texture, r, glm::vec4(1.0f), uv);
}

} // namespace hv
