#pragma once
#include <cstdint>
#include <memory>
#include <string>

struct FT_FaceRec_;
struct hb_font_t;

namespace hv {

// One font file in memory: a FreeType face for rasterising and a HarfBuzz font
// for shaping, both over the same bytes. Shaping runs at the font's own units so
// advances are exact and independent of the size drawn.
class FontFace {
public:
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // From the game's file system ("assets/fonts/NotoSans-Regular.ttf"). A missing
    // or broken file logs once per path and gives null.
    static std::shared_ptr<FontFace> load(const std::string& game_path);
    // From a real file (tests and tools reading system fonts); null when unusable.
    static std::shared_ptr<FontFace> load_file(const std::string& real_path);
    static std::shared_ptr<FontFace> from_bytes(std::string bytes, const std::string& what);

    bool has_char(uint32_t cp) const;
    uint32_t glyph_of(uint32_t cp) const;
    int units_per_em() const { return _upem; }
    // Ascent and descent (positive, below the baseline) in font units.
    int ascent() const { return _ascent; }
    int descent() const { return _descent; }
    const std::string& name() const { return _name; }
    // A process-wide id, part of the glyph atlas key.
    uint32_t id() const { return _id; }

    FT_FaceRec_* ft_face() const { return _ft; }
    hb_font_t* hb_font() const { return _hb; }

private:
    FontFace() = default;
    std::string _bytes;
    std::string _name;
    FT_FaceRec_* _ft = nullptr;
    hb_font_t* _hb = nullptr;
    int _upem = 1000;
    int _ascent = 800, _descent = 200;
    uint32_t _id = 0;
};

} // namespace hv
