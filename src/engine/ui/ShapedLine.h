#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace hv {

class FontFace;

struct ShapedGlyph {
    const FontFace* face = nullptr;
    uint32_t glyph = 0;
    float x = 0.0f, y = 0.0f; // drawing position from the line's start on the baseline, units (y down)
    float advance = 0.0f;
    uint32_t cluster = 0; // index of the first character of the glyph's cluster
};

// One line of shaped text at one size, in design units.
struct ShapedLine {
    std::u32string text;
    std::vector<ShapedGlyph> glyphs;
    float size = 0.0f;
    float width = 0.0f;
    float ascent = 0.0f;  // above the baseline
    float descent = 0.0f; // below it
    float embolden = 0.0f;
    float height() const { return ascent + descent; }
    // Caret position before character `index` (0..text size).
    float caret_x(size_t index) const;
    // The character index whose caret is nearest to x.
    size_t index_at(float x) const;
};

} // namespace hv
