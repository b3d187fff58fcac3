#pragma once
#include <glm/vec4.hpp>

namespace hv {

class UiPainter;

// A flat box: background, border, rounded corners and the margins that keep a
// control's content off its edges. Sizes in design units; vectors run left,
// top, right, bottom (corners: top-left, top-right, bottom-right, bottom-left).
struct StyleBoxFlat {
    glm::vec4 bg_color{0.6f, 0.6f, 0.6f, 1.0f};
    bool draw_center = true;
    glm::vec4 border_color{0.8f, 0.8f, 0.8f, 1.0f};
    glm::vec4 border_width{0.0f};
    glm::vec4 corner_radius{0.0f};
    glm::vec4 content_margin{0.0f};

    void set_border_width_all(float w) { border_width = glm::vec4(w); }
    void set_corner_radius_all(float r) { corner_radius = glm::vec4(r); }
    void set_content_margin_all(float m) { content_margin = glm::vec4(m); }
    float margin_width() const { return content_margin.x + content_margin.z; }
    float margin_height() const { return content_margin.y + content_margin.w; }
    void draw(UiPainter& p, glm::vec4 rect) const;
};

} // namespace hv
