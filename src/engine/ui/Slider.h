#pragma once
#include <string>

#include <glm/vec4.hpp>

#include "engine/core/Signal.h"
#include "engine/ui/Control.h"

namespace hv {

// A horizontal slider from min to max in whole steps. Dragging (mouse or finger)
// or the arrow keys move it; every movement says `value_changed`, the end of a
// drag (or a key press) says `drag_ended` once.
class Slider : public Control {
public:
    explicit Slider(std::string name = "Slider");

    float min_value = 0.0f, max_value = 100.0f, step = 1.0f;
    // When false the slider shows its value but takes no input.
    bool editable = true;
    glm::vec4 track_color{1.0f, 1.0f, 1.0f, 0.16f};
    glm::vec4 fill_color{0.96f, 0.74f, 0.2f, 1.0f};
    glm::vec4 grabber_color{0.96f, 0.95f, 0.93f, 1.0f};

    float value() const { return _value; }
    // Snapped to the step and held to the range; says `value_changed` on a real change.
    void set_value(float v);
    // The same without a word: for showing a stored value.
    void set_value_no_signal(float v);
    // 0..1 of the way from min to max.
    float ratio() const;
    bool dragging() const { return _dragging; }

    Signal<float> value_changed;
    Signal<> drag_ended;

    glm::vec2 get_minimum_size() const override { return {60.0f, 24.0f}; }
    bool gui_input(const InputEvent& ev) override;
    void draw(UiPainter& p) override;

private:
    float snapped(float v) const;
    float value_at(float x) const;
    float _value = 0.0f;
    bool _dragging = false;
};

} // namespace hv
