#pragma once
#include "engine/ui/Container.h"

namespace hv {

// Scrolls its content vertically: the mouse wheel, or a finger dragged over it.
// The content takes the full width and at least the box's height.
class ScrollContainer : public Container {
public:
    explicit ScrollContainer(std::string name = "ScrollContainer");
    float scroll_step = 40.0f;
    float scroll() const { return _scroll; }
    void set_scroll(float s);
    float max_scroll() const;
    glm::vec2 get_minimum_size() const override { return {0.0f, 0.0f}; }
    void layout_children() override;
    bool gui_input(const InputEvent& ev) override;
    void draw(UiPainter& p) override;
    void touch_began() override {
        _dragging = false;
        _drag_travel = 0.0f;
    }
    // How far a finger moves before it scrolls rather than taps.
    float drag_threshold = 8.0f;

private:
    bool _dragging = false;
    float _drag_travel = 0.0f;
    Control* content() const;
    float _scroll = 0.0f;
    float _content_h = 0.0f;
};

} // namespace hv
