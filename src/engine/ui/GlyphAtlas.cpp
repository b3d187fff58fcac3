/*
 * Rasterises glyphs through FreeType on first request and caches where each one landed. On a miss,
 * get() loads the outline, thickens or strokes it, renders it to 8-bit grey, asks place() for room
 * and copies the rows in. The shelf cursor describes the last page alone, so pages and cursor must
 * be reset together, as clear() does.
 */
#include "engine/ui/GlyphAtlas.h"

#include <algorithm>
#include <cmath>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include "engine/ui/FontFace.h"

namespace hv {

GlyphAtlas& GlyphAtlas::main() {
    static GlyphAtlas a;
    return a;
}

void GlyphAtlas::clear() {
    _entries.clear();
    _pages.clear();
    _shelf_x = _shelf_y = _shelf_h = 0;
}

uint8_t GlyphAtlas::coverage(int page, int x, int y) const {
    if (page < 0 || page >= page_count() || x < 0 || y < 0 || x >= PAGE_SIZE || y >= PAGE_SIZE) return 0;
    const std::vector<uint8_t>& bytes = _pages[static_cast<size_t>(page)]->packed_bytes();
    const size_t i = static_cast<size_t>(y) * PAGE_SIZE + static_cast<size_t>(x);
    return i < bytes.size() ? bytes[i] : 0;
}

// Fills rows left to right with a one-texel gap between glyphs. A 10x12 glyph on a fresh page
// lands at (1, 1) and moves the cursor to x = 12; if it is the tallest in its row, the next row
// starts at y = 1 + 12 + 1 = 14. Earlier pages are not revisited.
bool GlyphAtlas::place(int w, int h, int& page, int& x, int& y) {
    if (w + 2 > PAGE_SIZE || h + 2 > PAGE_SIZE) return false;
    if (_pages.empty() || _shelf_x + w + 1 > PAGE_SIZE) {
        _shelf_x = 1;
        _shelf_y += _shelf_h + 1;
        _shelf_h = 0;
    }
    if (_pages.empty() || _shelf_y + h + 1 > PAGE_SIZE) {
        // A byte of coverage a texel: drawn as white with that alpha.
        _pages.push_back(Texture::coverage(PAGE_SIZE, PAGE_SIZE));
        _shelf_x = 1;
        _shelf_y = 1;
        _shelf_h = 0;
    }
    page = static_cast<int>(_pages.size()) - 1;
    x = _shelf_x;
    y = _shelf_y;
    _shelf_x += w + 1;
    _shelf_h = std::max(_shelf_h, h);
    return true;
}

const GlyphAtlas::Entry& GlyphAtlas::get(const FontFace& face, uint32_t glyph, int px, float embolden, int outline_px) {
    px = std::clamp(px, 1, 512);
    outline_px = std::clamp(outline_px, 0, 64);
    // Hundredths give an exact integer key: 0.333 becomes 33, and the emboldening below uses the
    // same rounded value.
    const int emb_q = static_cast<int>(std::lround(std::clamp(embolden, 0.0f, 4.0f) * 100.0f));
    Key key{face.id(), glyph, px, emb_q, outline_px};
    auto it = _entries.find(key);
    if (it != _entries.end()) return it->second;
    // Inserted before rasterising, so a glyph that fails or is blank stays cached with page -1 and
    // is not tried again. Map nodes do not move, so the returned reference survives later
    // insertions, but not clear().
    Entry& e = _entries[key];

    FT_Face ft = face.ft_face();
    if (!ft || FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(px)) != 0) return e;
    // Unhinted outlines keep the drawn glyphs where the shaper's advances put them.
    if (FT_Load_Glyph(ft, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) return e;
    if (ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return e;
    // The strength is in 1/64 pixel and grows with the size: embolden 1.0 gives 64 (one pixel) at
    // 24 px and 128 at 48 px.
    if (emb_q > 0) FT_Outline_Embolden(&ft->glyph->outline, static_cast<FT_Pos>(emb_q / 100.0f * px * 64 / 24));

    FT_Glyph g = nullptr;
    if (FT_Get_Glyph(ft->glyph, &g) != 0) return e;
    if (outline_px > 0) {
        FT_Stroker stroker = nullptr;
        FT_Library lib = ft->glyph->library;
        if (FT_Stroker_New(lib, &stroker) == 0) {
            FT_Stroker_Set(stroker, outline_px * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
            FT_Glyph_Stroke(&g, stroker, 1);
            FT_Stroker_Done(stroker);
        }
    }
    // Success swaps g for a bitmap glyph and frees the outline; failure leaves g as it was. Either
    // way one FT_Done_Glyph is still owed.
    if (FT_Glyph_To_Bitmap(&g, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        FT_Done_Glyph(g);
        return e;
    }
    auto* bg = reinterpret_cast<FT_BitmapGlyph>(g);
    const FT_Bitmap& bm = bg->bitmap;
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    if (w > 0 && h > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
        int page = -1, x = 0, y = 0;
        if (place(w, h, page, x, y)) {
            std::vector<uint8_t>& bytes = _pages[static_cast<size_t>(page)]->edit_packed_bytes();
            for (int r = 0; r < h; ++r) {
                const unsigned char* src = bm.buffer + r * bm.pitch;
                std::copy(src, src + w, &bytes[static_cast<size_t>(y + r) * PAGE_SIZE + static_cast<size_t>(x)]);
            }
            e.page = page;
            e.x = x;
            e.y = y;
            e.w = w;
            e.h = h;
            e.left = bg->left;
            e.top = bg->top;
        }
    }
    FT_Done_Glyph(g);
    return e;
}

} // namespace hv
