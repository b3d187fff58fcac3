/*
 * Wraps visible child controls into lines, using flow both to measure and to place them.
 * get_minimum_size runs it without touching the children, and layout_children runs it again to set
 * their rectangles. The minimum height therefore depends on the container's current width.
 */
#include "engine/ui/FlowContainer.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace hv {

float FlowContainer::flow(float width, bool apply) const {
    std::vector<std::pair<Control*, glm::vec2>> line;
    float y = 0.0f, line_w = 0.0f, line_h = 0.0f;
    bool any_line = false;
    // A line is placed once it is known whole, so it can be shifted as one.
    auto finish_line = [&]() {
        if (line.empty()) return;
        if (apply) {
            float x = 0.0f;
            if (alignment == Align::CENTER)
                x = std::floor((width - line_w) * 0.5f);
            else if (alignment == Align::END)
                x = width - line_w;
            // A line wider than the container starts at the left edge instead of at a negative x.
            x = std::max(x, 0.0f);
            for (auto& [c, m] : line) {
                c->set_layout_rect({x, y}, m);
                x += m.x + h_separation;
            }
        }
        y += line_h + v_separation;
        any_line = true;
        line.clear();
        line_w = line_h = 0.0f;
    };
    for (auto& ch : children()) {
        auto* c = dynamic_cast<Control*>(ch.get());
        if (!c || !c->visible()) continue;
        const glm::vec2 m = c->combined_minimum_size();
        // With width 100 and gap 4, children of 40 and 50 fill 94, so one of 30 wraps. The first
        // child of a line never wraps, however wide.
        if (!line.empty() && line_w + h_separation + m.x > width) finish_line();
        line_w += (line.empty() ? 0.0f : h_separation) + m.x;
        line_h = std::max(line_h, m.y);
        line.emplace_back(c, m);
    }
    finish_line();
    // The gap added after the last line is taken off again.
    return any_line ? y - v_separation : 0.0f;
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
