#pragma once
#include <string>
#include <vector>

#include "engine/ui/Font.h"
#include "engine/ui/ShapedLine.h"

namespace hv {

// Shapes text with HarfBuzz, run by run: each run goes to the first face of the
// font's chain that has its letters, and spaces, digits and punctuation stay in
// the run they stand in, so a Hindi phrase is shaped as one piece. Glyphs are
// never picked per code point.
class TextShaper {
public:
    static ShapedLine shape(const Font& font, const std::string& utf8, float size);
    static ShapedLine shape(const Font& font, const std::u32string& text, float size);
    // Lines no wider than max_width (breaking at blanks, and inside a word only
    // when the word alone is too wide); "\n" always breaks.
    static std::vector<ShapedLine> wrap(const Font& font, const std::string& utf8, float size, float max_width);
    static void clear_cache();
};

} // namespace hv
