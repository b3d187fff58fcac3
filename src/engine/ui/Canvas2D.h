#pragma once
#include <functional>

#include "engine/ui/Control.h"
#include "engine/ui/UiPainter.h"

namespace hv {

// Immediate drawing: the handler paints the control each frame in its own units
// (gradients, circles, polygons, rounded rectangles, lines, pictures, text).
class Canvas2D : public Control {
public:
    explicit Canvas2D(std::string name = "Canvas2D") : Control(std::move(name)) { mouse_filter = MouseFilter::IGNORE; }
    std::function<void(UiPainter&, glm::vec2 size)> on_draw;
    void draw(UiPainter& p) override {
        if (on_draw) on_draw(p, size());
    }
};

} // namespace hv
