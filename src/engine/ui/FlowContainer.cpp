#include "engine/ui/FlowContainer.h"

#include <algorithm>

namespace hv {

float FlowContainer::flow(float width, bool apply) const {
    float x = 0.0f, y = 0.0f, line_h = 0.0f;
    bool first_in_line = true;
    for (auto& ch : children()) {
        auto* c = dynamic_cast<Control*>(ch.get());
        if (!c || !c->visible()) continue;
        const glm::vec2 m = c->combined_minimum_size();
        if (!first_in_line && x + h_separation + m.x > width) {
            y += line_h + v_separation;
            x = 0.0f;
            line_h = 0.0f;
            first_in_line = true;
        }
        if (!first_in_line) x += h_separation;
        if (apply) c->set_layout_rect({x, y}, m);
        x += m.x;
        line_h = std::max(line_h, m.y);
        first_in_line = false;
    }
    return y + line_h;
}

glm::vec2 FlowContainer::get_minimum_size() const {
    float widest = 0.0f;
    for (auto& ch : children())
        if (auto* c = dynamic_cast<Control*>(ch.get()))
            if (c->visible()) widest = std::max(widest, c->combined_minimum_size().x);
    // Wide enough for its widest child, tall enough for the lines at the current width.
    return {widest, flow(std::max(size().x, widest), false)};
}

void FlowContainer::layout_children() { flow(size().x, true); }

} // namespace hv
