#pragma once
#include <string>

#include "engine/ui/Button.h"

namespace hv {

class TextureRect;

// A button made by the widget kit. It carries the kit's per-button values and
// keeps an inline icon ("Ico" child) beside its text as the text, the language or
// the size change; a tile draws its icon above its caption.
class KitButton : public Button {
public:
    explicit KitButton(std::string name = "Button", std::string text = "") : Button(std::move(name), std::move(text)) {}

    float pad = 18.0f;
    std::string icon_name;
    int icon_px = 18;
    HAlign icon_side = HAlign::LEFT; // LEFT or RIGHT
    bool tile = false;
    std::string words;

    TextureRect* ico() const;
    // Where the inline icon stands now (left, top), for tests and screens that line up with it.
    glm::vec2 ico_position() const;

    glm::vec2 get_minimum_size() const override;
    void layout_children() override;
    void draw(UiPainter& p) override;

private:
    glm::vec4 _ico_tint{-1.0f};
};

} // namespace hv
