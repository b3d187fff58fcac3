/*
 * Keeps the chain of faces that text is drawn with. A font either owns its chain or, when it has a
 * base, passes every read and change of the chain to that base. Variations thus share faces and
 * revision number, and differ only in emboldening and spacing.
 */
#include "engine/ui/Font.h"

#include "engine/ui/TextShaper.h"

namespace hv {

std::shared_ptr<Font> Font::default_font() {
    static std::shared_ptr<Font> f = std::make_shared<Font>();
    return f;
}

void Font::load_default() {
    auto f = default_font();
    // Latin first, then Devanagari, then the symbols (★ ☆) neither of those has.
    static const char* FILES[] = {"assets/fonts/NotoSans-Regular.ttf", "assets/fonts/NotoSansDevanagari-Regular.ttf",
                                  "assets/fonts/NotoSansSymbols2-Regular.ttf"};
    for (const char* path : FILES) {
        bool have = false;
        // A face is named after the path it was loaded from, so a repeated call skips files
        // already in the chain and tries again those that failed.
        for (auto& face : f->faces())
            if (face->name() == path) have = true;
        if (have) continue;
        if (auto face = FontFace::load(path)) f->add_fallback(face);
    }
}

std::shared_ptr<Font> Font::variation(const std::shared_ptr<Font>& base, float embolden, int spacing) {
    auto f = std::make_shared<Font>();
    // Without a base the variation follows the default font, even one still empty, and picks up
    // its faces once they load.
    f->_base = base ? base : default_font();
    f->_embolden = embolden;
    f->_spacing = spacing;
    return f;
}

void Font::add_face(std::shared_ptr<FontFace> face) {
    if (_base) {
        _base->add_face(std::move(face));
        return;
    }
    if (!face) return;
    _faces.push_back(std::move(face));
    // The count rises only here, in the font that owns the chain.
    ++_revision;
}

void Font::add_fallback(std::shared_ptr<FontFace> face) {
    if (!face || has_fallback(face.get())) return;
    // The same file loaded twice (the game's start and the language switch both
    // ask for Devanagari) stays one link of the chain.
    for (auto& f : faces())
        if (f->name() == face->name()) return;
    add_face(std::move(face));
}

bool Font::has_fallback(const FontFace* face) const {
    for (auto& f : faces())
        if (f.get() == face) return true;
    return false;
}

const std::vector<std::shared_ptr<FontFace>>& Font::faces() const { return _base ? _base->faces() : _faces; }

uint64_t Font::revision() const { return _base ? _base->revision() : _revision; }

float Font::text_width(const std::string& text, float size) const { return TextShaper::shape(*this, text, size).width; }

} // namespace hv
