/*
 * Places one child inside a given area, treating each axis separately by its size flags.
 */
#include "engine/ui/Container.h"

namespace hv {

void Container::fit_child(Control* c, glm::vec4 area) {
    const glm::vec2 min = c->combined_minimum_size();
    auto axis = [](int flags, float start, float len, float want, float& pos, float& size) {
        if (flags & SizeFlags::FILL) {
            pos = start;
            size = len;
            return;
        }
        // FILL has already returned, so it wins over the shrink flags. A child wanting 40 of 100
        // starts at 30 when centred and at 60 at the end.
        size = std::min(want, len);
        if (flags & SizeFlags::SHRINK_CENTER)
            pos = start + (len - size) * 0.5f;
        else if (flags & SizeFlags::SHRINK_END)
            pos = start + len - size;
        else
            pos = start;
    };
    float x, y, w, h;
    axis(c->size_flags_horizontal, area.x, area.z, min.x, x, w);
    axis(c->size_flags_vertical, area.y, area.w, min.y, y, h);
    c->set_layout_rect({x, y}, {w, h});
}

} // namespace hv
