#pragma once
#include <string>

#include <glm/vec4.hpp>

#include "engine/core/Signal.h"
#include "engine/ui/Control.h"

namespace hv {

// An on/off switch: a click, a tap, Enter or Space flips it and says `toggled`.
class Switch : public Control {
public:
    explicit Switch(std::string name = "Switch");

    glm::vec4 on_color{0.96f, 0.74f, 0.2f, 1.0f};
    glm::vec4 off_color{1.0f, 1.0f, 1.0f, 0.18f};
    glm::vec4 knob_color{0.96f, 0.95f, 0.93f, 1.0f};
    bool disabled = false;

    bool is_on() const { return _on; }
    void set_on(bool on);
    // Shows a stored state without a word.
    void set_on_no_signal(bool on) { _on = on; }

    Signal<bool> toggled;

    glm::vec2 get_minimum_size() const override { return {52.0f, 30.0f}; }
    bool gui_input(const InputEvent& ev) override;
    void draw(UiPainter& p) override;

private:
    bool _on = false;
    bool _held = false;
};

} // namespace hv
