/*
 * Declares a progress bar whose range, styles and text settings are plain members, while the value
 * goes through set_value().
 */
#pragma once
#include <memory>

#include "engine/ui/Control.h"
#include "engine/ui/Font.h"
#include "engine/ui/StyleBoxFlat.h"
#include "engine/ui/UiPainter.h"

namespace hv {

class ProgressBar : public Control {
public:
    explicit ProgressBar(std::string name = "ProgressBar");
    float min_value = 0.0f, max_value = 100.0f;
    void set_value(float v);
    float value() const { return _value; }
    // 0..1 of the way from min to max.
    float ratio() const;
    StyleBoxFlat background;
    StyleBoxFlat fill;
    bool show_percentage = false;
    float font_size = 14.0f;
    glm::vec4 font_color{0.94f, 0.95f, 0.93f, 1.0f};
    glm::vec2 get_minimum_size() const override;
    void draw(UiPainter& p) override;

private:
    // Not clamped again when min_value or max_value change later, so set the range first, then the
    // value.
    float _value = 0.0f;
};

} // namespace hv
