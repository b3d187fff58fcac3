#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "engine/render/Texture.h"

namespace hv {

class FontFace;

// Rasterised glyphs packed into RGBA pages (white, coverage in alpha), keyed by
// face, glyph index and pixel size, plus the look (embolden, outline width).
// Pages stay on the CPU; the renderer uploads them when their version moves.
class GlyphAtlas {
public:
    static constexpr int PAGE_SIZE = 1024;

    struct Entry {
        int page = -1; // -1: nothing to draw (a blank)
        int x = 0, y = 0, w = 0, h = 0;
        int left = 0, top = 0; // bitmap offset from the pen, top is up from the baseline
    };

    static GlyphAtlas& main();

    const Entry& get(const FontFace& face, uint32_t glyph, int px, float embolden = 0.0f, int outline_px = 0);
    // A page: one byte of coverage a texel (`Texture::coverage`).
    const std::shared_ptr<Texture>& page(int i) const { return _pages[static_cast<size_t>(i)]; }
    // The coverage at (x, y) of page `page`, 0 outside it.
    uint8_t coverage(int page, int x, int y) const;
    int page_count() const { return static_cast<int>(_pages.size()); }
    void clear();

private:
    bool place(int w, int h, int& page, int& x, int& y);
    using Key = std::tuple<uint32_t, uint32_t, int, int, int>;
    std::map<Key, Entry> _entries;
    std::vector<std::shared_ptr<Texture>> _pages;
    int _shelf_x = 0, _shelf_y = 0, _shelf_h = 0;
};

} // namespace hv
