/*
 * Paints the optional background first and the border over it, with one width for all sides: the
 * mean of the four.
 */
#include "engine/ui/StyleBoxFlat.h"

#include "engine/ui/UiPainter.h"

namespace hv {

void StyleBoxFlat::draw(UiPainter& p, glm::vec4 rect) const {
    if (draw_center) p.rounded_rect(rect, corner_radius, bg_color);
    const float bw = (border_width.x + border_width.y + border_width.z + border_width.w) * 0.25f;
    if (bw > 0.0f && border_color.a > 0.0f) p.rounded_border(rect, corner_radius, bw, border_color);
}

} // namespace hv
