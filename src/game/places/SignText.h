#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"

namespace hv {

class MeshInstance;

// Painted letters on a roadside board: the text shaped with the game's font,
// each glyph a quad of the shared glyph atlas, outlined, facing +z. The letter
// size is worked out from the text actually shown, so a longer translation
// gets smaller letters and never runs off its board.
class SignText : public Node3D {
public:
    static constexpr float FONT_PX = 72.0f;
    static constexpr float OUTLINE_PX = 10.0f;
    static constexpr const char* GROUP = "roadside_signs";

    explicit SignText(std::string name = "SignText") : Node3D(std::move(name)) {}

    // The English text (the translation key), the board's width for the letters,
    // the fill and outline colours and the draw range.
    void setup(const std::string& english, float width, const glm::vec3& fill, const glm::vec3& outline,
               float visible_to);
    // A painted board that is not translated and not fitted: the text as it
    // stands, `letter_px` font pixels at `pixel` metres each, without outline.
    void setup_plain(const std::string& text, float letter_px, float pixel, const glm::vec3& fill, float visible_to);
    // Shows `text` (a translation of the English text), sized to the width.
    void show(const std::string& text);

    // The width the text takes on the board in font pixels (shaped, else a
    // per-character estimate when no font is loaded).
    static float text_px(const std::string& text);

    std::string english;
    std::string shown;
    float width = 2.0f;
    float pixel_size = 0.01f; // metres per font pixel
    float shown_width() const { return text_px(shown) * pixel_size; }

private:
    void _rebuild();
    glm::vec3 _fill{1.0f}, _outline{0.0f};
    bool _outlined = true;
    bool _fitted = true;
    float _range = 140.0f;
    std::vector<MeshInstance*> _parts;
};

} // namespace hv
