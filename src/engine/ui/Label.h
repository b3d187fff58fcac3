#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Control.h"
#include "engine/ui/Font.h"
#include "engine/ui/ShapedLine.h"
#include "engine/ui/UiPainter.h"

namespace hv {

// A text: shown through the translation hook, shaped, optionally wrapped at
// blanks or clipped to the control's width, with outline and shadow.
class Label : public Control {
public:
    explicit Label(std::string name = "Label", std::string text = "");

    std::string text;
    std::shared_ptr<Font> font; // null: the default font
    float font_size = 16.0f;
    TextLook look;
    HAlign horizontal_alignment = HAlign::LEFT;
    VAlign vertical_alignment = VAlign::TOP;
    bool autowrap = false;
    bool clip_text = false;
    bool auto_translate = true;
    // The space between lines, on top of the font's own line height.
    float line_spacing = 0.0f;

    // The text as shown: translated, with broken UTF-8 made safe.
    std::string shown_text() const;
    const Font& used_font() const;
    const std::vector<ShapedLine>& lines(float width) const;
    glm::vec2 get_minimum_size() const override;
    void draw(UiPainter& p) override;

private:
    // Layout asks for the lines many times a frame; they only change with these.
    struct Memo {
        std::string text;
        uint64_t font_uid = 0, font_rev = 0;
        float size = 0.0f, width = -1.0f;
        std::vector<ShapedLine> lines;
    };
    mutable Memo _memo;
};

} // namespace hv
