#pragma once
// Draws short texts into an Image for the board atlas and the preview map. Texts
// are shaped with HarfBuzz and rasterised with FreeType by glyph index, so Hindi
// conjuncts and vowel signs come out right; a text with any Devanagari letter is
// set in the Devanagari face, anything else in the Latin one. Without the fonts
// it falls back to a small built-in stroke font (Latin only).
#include <string>

#include "Image.h"

namespace hv {

class TextRaster {
public:
    TextRaster() = default;
    ~TextRaster();
    TextRaster(const TextRaster&) = delete;
    TextRaster& operator=(const TextRaster&) = delete;

    // Loads both faces; false (and the fallback font) when either is missing.
    bool load(const std::string& latin_font, const std::string& devanagari_font);
    bool has_fonts() const { return _latin && _deva; }

    // Width in pixels of the text at the given pixel size.
    double width(const std::string& text, double px);
    // Draws with the left end of the baseline at (x, y); answers the advance.
    double draw(Image& img, const std::string& text, double x, double y, double px, Rgba colour);

    static bool is_devanagari(const std::string& text);

private:
    double run(Image* img, const std::string& text, double x, double y, double px, Rgba colour);
    double fallback(Image* img, const std::string& text, double x, double y, double px, Rgba colour);
    void* _lib = nullptr; // FT_Library
    void* _latin = nullptr;
    void* _deva = nullptr; // FT_Face
};

} // namespace hv
