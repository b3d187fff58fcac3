/*
 * Fills the control's whole rectangle with one colour, starting from its own origin at the size
 * layout gave it.
 */
#pragma once
#include "engine/ui/Control.h"
#include "engine/ui/UiPainter.h"

namespace hv {

class ColorRect : public Control {
public:
    explicit ColorRect(std::string name = "ColorRect", glm::vec4 c = glm::vec4(1.0f))
        : Control(std::move(name)), color(c) {}
    glm::vec4 color;
    void draw(UiPainter& p) override { p.rect({0, 0, size().x, size().y}, color); }
};

} // namespace hv
