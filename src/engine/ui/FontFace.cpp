/*
 * Opens a font from memory for FreeType and HarfBuzz together. Both loaders read the bytes and
 * pass them to from_bytes, which builds the face or returns null after a warning.
 */
#include "engine/ui/FontFace.h"

#include <set>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Vfs.h"

namespace hv {

namespace {
// The result of the first call is kept, a failure included, so later loads then return null too.
FT_Library ft_library() {
    // One library for the whole run; FreeType has no per-thread state we need.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            Log::error("ui: FreeType could not start");
            return static_cast<FT_Library>(nullptr);
        }
        return l;
    }();
    return lib;
}

void warn_once(const std::string& what, const std::string& why) {
    static std::set<std::string> told;
    // Told by name alone: a font already reported missing is not reported again for another
    // reason.
    if (told.insert(what).second) Log::warning("ui: font " + what + " " + why + " — using the fallback fonts");
}
} // namespace

// Both handles read _bytes, which as a member outlives this body.
FontFace::~FontFace() {
    if (_hb) hb_font_destroy(_hb);
    if (_ft) FT_Done_Face(_ft);
}

std::shared_ptr<FontFace> FontFace::load(const std::string& game_path) {
    std::string bytes;
    if (!Vfs::main().read(game_path, bytes)) {
        warn_once(game_path, "missing");
        return nullptr;
    }
    return from_bytes(std::move(bytes), game_path);
}

std::shared_ptr<FontFace> FontFace::load_file(const std::string& real_path) {
    std::string bytes;
    if (!Files::read(real_path, bytes)) {
        warn_once(Files::basename(real_path), "missing");
        return nullptr;
    }
    return from_bytes(std::move(bytes), Files::basename(real_path));
}

std::shared_ptr<FontFace> FontFace::from_bytes(std::string bytes, const std::string& what) {
    FT_Library lib = ft_library();
    if (!lib || bytes.empty()) {
        warn_once(what, "is empty");
        return nullptr;
    }
    std::shared_ptr<FontFace> f(new FontFace());
    // The bytes move in before either library sees them, because both keep pointers to this memory
    // instead of copying it.
    f->_bytes = std::move(bytes);
    f->_name = what;
    if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(f->_bytes.data()),
                           static_cast<FT_Long>(f->_bytes.size()), 0, &f->_ft) != 0 ||
        !FT_IS_SCALABLE(f->_ft)) {
        warn_once(what, "could not be read");
        return nullptr;
    }
    hb_blob_t* blob = hb_blob_create(f->_bytes.data(), static_cast<unsigned>(f->_bytes.size()), HB_MEMORY_MODE_READONLY,
                                     nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    // HarfBuzz counts references: the face keeps the blob and the font keeps the face, so the
    // local ones are given up at once.
    hb_blob_destroy(blob);
    f->_hb = hb_font_create(face);
    hb_face_destroy(face);
    f->_upem = f->_ft->units_per_EM > 0 ? f->_ft->units_per_EM : 1000;
    // A scale equal to the units per em makes HarfBuzz report advances in font units.
    hb_font_set_scale(f->_hb, f->_upem, f->_upem);
    hb_ot_font_set_funcs(f->_hb);
    // FreeType gives the descender as a negative number, so it is turned positive. Unusable values
    // fall back to four fifths and one fifth: 800 and 200 for 1000 units.
    f->_ascent = f->_ft->ascender > 0 ? f->_ft->ascender : f->_upem * 4 / 5;
    f->_descent = f->_ft->descender < 0 ? -f->_ft->descender : f->_upem / 5;
    static uint32_t next_id = 0;
    f->_id = ++next_id;
    return f;
}

bool FontFace::has_char(uint32_t cp) const { return glyph_of(cp) != 0; }

// Glyph 0 stands for a missing character, which is what has_char tests for.
uint32_t FontFace::glyph_of(uint32_t cp) const { return _ft ? FT_Get_Char_Index(_ft, cp) : 0; }

} // namespace hv
