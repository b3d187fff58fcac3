#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/ui/Control.h"
#include "engine/ui/Font.h"
#include "engine/ui/UiPainter.h"

namespace hv {

// One line of text with inline markup, just the tags the game writes:
//   [color=#rrggbb]…[/color] (also #rrggbbaa and a few colour names),
//   [img=WxH]assets/…png[/img] and [img]…[/img] for a picture in the line,
//   [lb] and [rb] for a literal "[" and "]".
// Anything else in brackets is shown as written. Filled-in values go through
// escape() first, so a name like "[img]x[/img]" shows as text.
class RichTextLine : public Control {
public:
    struct Item {
        std::string text; // empty for a picture
        glm::vec4 color{1.0f};
        std::shared_ptr<Texture> image;
        std::string image_path;
        glm::vec2 image_size{0.0f};
    };

    explicit RichTextLine(std::string name = "RichTextLine");

    std::string text;
    bool auto_translate = true;
    std::shared_ptr<Font> font;
    float font_size = 16.0f;
    TextLook look; // look.color is the default colour
    HAlign horizontal_alignment = HAlign::LEFT;

    static std::string escape(const std::string& plain);
    // The line cut into text runs and pictures (pictures are loaded on first use
    // through the game's file system and kept).
    std::vector<Item> items() const;
    float content_width() const;
    glm::vec2 get_minimum_size() const override;
    void draw(UiPainter& p) override;

private:
    const Font& used_font() const { return font ? *font : *Font::default_font(); }
};

} // namespace hv
