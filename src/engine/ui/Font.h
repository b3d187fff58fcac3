#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/FontFace.h"

namespace hv {

// A font as controls use it: a chain of faces (the first that has a character
// draws it, so Latin text falls through to Devanagari and symbols) plus the
// look of the variation (emboldening, extra spacing). A variation made from a
// base font shares the base's chain, so a fallback added later reaches it too.
class Font {
public:
    Font() = default;
    explicit Font(std::vector<std::shared_ptr<FontFace>> faces) : _faces(std::move(faces)) {}

    // The font every control uses unless given another. Starts empty; load_default
    // fills it from the game's fonts.
    static std::shared_ptr<Font> default_font();
    // Loads the game's UI fonts into the default font (missing files log once and
    // are skipped, so the chain falls back to what there is).
    static void load_default();

    static std::shared_ptr<Font> variation(const std::shared_ptr<Font>& base, float embolden, int spacing);

    void add_face(std::shared_ptr<FontFace> face);
    // Appends a fallback unless the chain already holds that face (or one from the same file).
    void add_fallback(std::shared_ptr<FontFace> face);
    bool has_fallback(const FontFace* face) const;
    const std::vector<std::shared_ptr<FontFace>>& faces() const;

    float embolden() const { return _embolden; }
    int spacing() const { return _spacing; }
    void set_embolden(float e) { _embolden = e; }
    void set_spacing(int s) { _spacing = s; }
    // Width of a text drawn at `size` units, in units.
    float text_width(const std::string& text, float size) const;

    // Bumped on every change of the chain, so cached shapes know to go stale.
    uint64_t revision() const;
    // Unique for the run, so caches never mistake a new font for a freed one.
    uint64_t uid() const { return _uid; }

private:
    std::shared_ptr<Font> _base;
    std::vector<std::shared_ptr<FontFace>> _faces;
    float _embolden = 0.0f;
    int _spacing = 0;
    uint64_t _revision = 1;
    uint64_t _uid = next_uid();
    static uint64_t next_uid() {
        static uint64_t n = 0;
        return ++n;
    }
};

} // namespace hv
