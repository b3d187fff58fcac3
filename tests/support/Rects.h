#pragma once
// Rectangles of laid-out controls, as (x, y, width, height) in design units.
#include <glm/glm.hpp>

namespace hvtest {

// Inside the view, allowing for float rounding.
inline bool inside(glm::vec4 r, glm::vec2 view) {
    return r.x >= -0.01f && r.y >= -0.01f && r.x + r.z <= view.x + 0.01f && r.y + r.w <= view.y + 0.01f;
}
inline bool overlap(glm::vec4 a, glm::vec4 b) {
    return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
}

} // namespace hvtest
