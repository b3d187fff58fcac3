#include "engine/platform/PageScript.h"

#include <cstdio>
#include <utility>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace hv {

namespace {
PageScript::Page& stand_in() {
    static PageScript::Page page;
    return page;
}
} // namespace

bool PageScript::available() {
#ifdef __EMSCRIPTEN__
    return true;
#else
    return static_cast<bool>(stand_in());
#endif
}

void PageScript::run(const std::string& js) {
    if (stand_in()) {
        stand_in()(js);
        return;
    }
#ifdef __EMSCRIPTEN__
    // A throwing script must not take the game down with it.
    emscripten_run_script(("try{" + js + "\n}catch(e){}").c_str());
#endif
}

std::string PageScript::ask(const std::string& js) {
    if (stand_in()) return stand_in()(js);
#ifdef __EMSCRIPTEN__
    // js must be an expression, since it lands inside parentheses; the newline after it keeps a
    // trailing // comment from swallowing the closing part.
    const std::string wrapped =
        "(function(){try{var v=(" + js + "\n);return (v===undefined||v===null)?'':String(v);}catch(e){return '';}})()";
    const char* got = emscripten_run_script_string(wrapped.c_str());
    // Copied at once, because emscripten reuses the returned buffer on a later call.
    return got ? std::string(got) : std::string();
#else
    (void)js;
    return "";
#endif
}

void PageScript::set_stand_in(Page page) { stand_in() = std::move(page); }

std::string PageScript::json_string(const std::string& s) {
    std::string o = "\"";
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '"') {
            o += "\\\"";
        } else if (c == '\\') {
            o += "\\\\";
        } else if (c == '<') {
            o += "\\u003c"; // never closes a script element
        } else if (c < 0x20 || c == 0x7f) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", c);
            o += b;
        } else if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
            // Line and paragraph separators end a line in older script engines.
            o += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            // The loop's own ++i steps over the third byte, so E2 80 A8 is consumed whole and
            // yields one escape.
            i += 2;
        } else {
            o += static_cast<char>(c);
        }
    }
    return o + "\"";
}

} // namespace hv
