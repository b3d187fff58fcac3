#pragma once
#include <memory>

#include "engine/render/Texture.h"
#include "engine/ui/Control.h"

namespace hv {

// A picture. By default it asks for its picture's size; with `expand` it takes
// whatever size it is given and fits the picture by the stretch mode.
class TextureRect : public Control {
public:
    enum class Stretch { SCALE, KEEP, KEEP_CENTERED, KEEP_ASPECT, KEEP_ASPECT_CENTERED, KEEP_ASPECT_COVERED };
    explicit TextureRect(std::string name = "TextureRect") : Control(std::move(name)) {
        mouse_filter = MouseFilter::PASS;
    }
    std::shared_ptr<Texture> texture;
    Stretch stretch = Stretch::SCALE;
    bool expand = false;
    bool flip_h = false, flip_v = false;
    glm::vec2 get_minimum_size() const override;
    // Where the picture lands inside the control, and which part of it is shown.
    void placement(glm::vec4& rect, glm::vec4& uv) const;
    void draw(UiPainter& p) override;
};

} // namespace hv
