#pragma once
// The game's UI fonts for tests: the baked assets folder when it has them,
// else the system's copy of the same Noto files.
#include <map>
#include <memory>
#include <string>

#include "engine/core/Files.h"
#include "engine/ui/Font.h"
#include "engine/ui/FontFace.h"

namespace hvtest {

inline std::string font_path(const std::string& file) {
    const std::string baked = std::string(HV_BUILD_DIR) + "/assets/fonts/" + file;
    if (hv::Files::exists(baked)) return baked;
    return "/usr/share/fonts/truetype/noto/" + file;
}

inline std::shared_ptr<hv::FontFace> face(const std::string& file) {
    static std::map<std::string, std::shared_ptr<hv::FontFace>> cache;
    auto& f = cache[file];
    if (!f) f = hv::FontFace::load_file(font_path(file));
    return f;
}

// The default font as the game sets it up: Latin, Devanagari, symbols.
inline void use_game_fonts() {
    auto def = hv::Font::default_font();
    for (const char* file : {"NotoSans-Regular.ttf", "NotoSansDevanagari-Regular.ttf", "NotoSansSymbols2-Regular.ttf"})
        def->add_fallback(face(file));
}

} // namespace hvtest
