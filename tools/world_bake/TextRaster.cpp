/*
 * Measures and draws a single line of text. With both fonts loaded, HarfBuzz turns the string into
 * placed glyphs and FreeType renders them; otherwise the built-in stb_easy_font draws ASCII as
 * rectangles. Measuring runs the same code as drawing but with a null image, so the two agree on
 * the advance.
 */
#include "TextRaster.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop

namespace hv {

// The faces go before the library, since FT_Done_FreeType also destroys any faces still open.
TextRaster::~TextRaster() {
    if (_latin) FT_Done_Face((FT_Face)_latin);
    if (_deva) FT_Done_Face((FT_Face)_deva);
    if (_lib) FT_Done_FreeType((FT_Library)_lib);
}

// Both fonts or neither: if one fails to open, the other is closed and the members stay as they
// were. The library is kept, so a later call can reuse it.
bool TextRaster::load(const std::string& latin_font, const std::string& devanagari_font) {
    if (!_lib) {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib)) return false;
        _lib = lib;
    }
    FT_Face a = nullptr, b = nullptr;
    if (FT_New_Face((FT_Library)_lib, latin_font.c_str(), 0, &a)) a = nullptr;
    if (FT_New_Face((FT_Library)_lib, devanagari_font.c_str(), 0, &b)) b = nullptr;
    if (!a || !b) {
        if (a) FT_Done_Face(a);
        if (b) FT_Done_Face(b);
        return false;
    }
    _latin = a;
    _deva = b;
    return true;
}

// One matching byte pair is enough, and run then shapes the whole string with the Devanagari face,
// Latin letters included.
bool TextRaster::is_devanagari(const std::string& text) {
    // U+0900..U+097F encode as E0 A4 xx and E0 A5 xx.
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if ((uint8_t)text[i] == 0xE0 && ((uint8_t)text[i + 1] == 0xA4 || (uint8_t)text[i + 1] == 0xA5)) return true;
    return false;
}

double TextRaster::width(const std::string& text, double px) {
    return has_fonts() ? run(nullptr, text, 0, 0, px, {}) : fallback(nullptr, text, 0, 0, px, {});
}

double TextRaster::draw(Image& img, const std::string& text, double x, double y, double px, Rgba colour) {
    return has_fonts() ? run(&img, text, x, y, px, colour) : fallback(&img, text, x, y, px, colour);
}

double TextRaster::run(Image* img, const std::string& text, double x, double y, double px, Rgba colour) {
    bool deva = is_devanagari(text);
    FT_Face face = (FT_Face)(deva ? _deva : _latin);
    // The size is set before the HarfBuzz font is created, because that font takes its scale from
    // the face.
    FT_Set_Pixel_Sizes(face, 0, (FT_UInt)std::max(1.0, std::round(px)));
    hb_font_t* font = hb_ft_font_create_referenced(face);
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf8(buf, text.c_str(), (int)text.size(), 0, (int)text.size());
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    hb_buffer_set_script(buf, deva ? HB_SCRIPT_DEVANAGARI : HB_SCRIPT_LATIN);
    hb_buffer_set_language(buf, hb_language_from_string(deva ? "hi" : "en", -1));
    hb_shape(font, buf, nullptr, 0);
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    double pen = 0;
    for (unsigned i = 0; i < n; ++i) {
        // After shaping, codepoint holds a glyph index, not a character. A glyph that fails to
        // load is skipped but still advances the pen.
        if (img && !FT_Load_Glyph(face, info[i].codepoint, FT_LOAD_RENDER)) {
            FT_GlyphSlot g = face->glyph;
            // HarfBuzz positions are in 64ths of a pixel here, so 96 means 1.5. Font y runs upward
            // and image y downward, hence the subtractions below.
            int ox = (int)std::lround(x + pen + pos[i].x_offset / 64.0) + g->bitmap_left;
            int oy = (int)std::lround(y - pos[i].y_offset / 64.0) - g->bitmap_top;
            for (unsigned r = 0; r < g->bitmap.rows; ++r)
                for (unsigned c = 0; c < g->bitmap.width; ++c) {
                    uint8_t v = g->bitmap.buffer[r * g->bitmap.pitch + c];
                    if (v) img->blend(ox + (int)c, oy + (int)r, colour, v / 255.0);
                }
        }
        pen += pos[i].x_advance / 64.0;
    }
    hb_buffer_destroy(buf);
    hb_font_destroy(font);
    return pen;
}

// Bytes outside ASCII are dropped, so a purely Devanagari string has no width and draws nothing.
double TextRaster::fallback(Image* img, const std::string& text, double x, double y, double px, Rgba colour) {
    std::string ascii;
    for (char c : text)
        if ((uint8_t)c < 128) ascii += c;
    double scale = px / 9.0;
    if (!img) return stb_easy_font_width(const_cast<char*>(ascii.c_str())) * scale;
    std::vector<char> quads(ascii.size() * 300 + 1000);
    int nq = stb_easy_font_print(0, 0, const_cast<char*>(ascii.c_str()), nullptr, quads.data(), (int)quads.size());
    const float* v = reinterpret_cast<const float*>(quads.data());
    for (int q = 0; q < nq; ++q) {
        const float* a = v + q * 16; // 4 vertices of x, y, z, colour
        // The first and third vertices are opposite corners of the quad.
        double x0 = a[0], y0 = a[1], x1 = a[8], y1 = a[9];
        // The built-in font places text from its top, so it is raised 7 units to make y the
        // baseline, as in run.
        img->fill_rect((int)std::lround(x + x0 * scale), (int)std::lround(y - 7 * scale + y0 * scale),
                       (int)std::lround(x + x1 * scale), (int)std::lround(y - 7 * scale + y1 * scale), colour);
    }
    return stb_easy_font_width(const_cast<char*>(ascii.c_str())) * scale;
}

} // namespace hv
