/*
 * Stacks its visible children over one another, so its minimum is the largest child's on each
 * axis.
 */
#include "engine/ui/CenterContainer.h"

namespace hv {

glm::vec2 CenterContainer::get_minimum_size() const {
    glm::vec2 m{0.0f};
    for (auto& ch : children())
        if (auto* c = dynamic_cast<Control*>(ch.get()))
            if (c->visible()) m = glm::max(m, c->combined_minimum_size());
    return m;
}

void CenterContainer::layout_children() {
    for (auto& ch : children())
        if (auto* c = dynamic_cast<Control*>(ch.get())) {
            if (!c->visible()) continue;
            const glm::vec2 m = c->combined_minimum_size();
            // Flooring keeps positions whole: 50 in 101 starts at 25. An oversized child overhangs
            // both sides.
            c->set_layout_rect(glm::floor((size() - m) * 0.5f), m);
        }
}

} // namespace hv
