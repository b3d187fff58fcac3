/*
 * Gives all visible child controls the same area inside the margins, so they overlap, and asks for
 * the largest child size plus the margins.
 */
#include "engine/ui/MarginContainer.h"

#include <algorithm>

namespace hv {

glm::vec2 MarginContainer::get_minimum_size() const {
    glm::vec2 m{0.0f};
    for (auto& ch : children())
        if (auto* c = dynamic_cast<Control*>(ch.get()))
            if (c->visible()) m = glm::max(m, c->combined_minimum_size());
    return m + glm::vec2(margins.x + margins.z, margins.y + margins.w);
}

void MarginContainer::layout_children() {
    // Clamped at zero, so margins wider than the control never give a negative size.
    const glm::vec4 area{margins.x, margins.y, std::max(0.0f, size().x - margins.x - margins.z),
                         std::max(0.0f, size().y - margins.y - margins.w)};
    for (auto& ch : children())
        if (auto* c = dynamic_cast<Control*>(ch.get()))
            if (c->visible()) fit_child(c, area);
}

} // namespace hv
