#include "engine/ui/TextShaper.h"

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include <hb.h>

#include "engine/ui/Utf8.h"

namespace hv {

namespace {

// Characters that belong to no script of their own: they join the run around them.
bool is_neutral(uint32_t cp) {
    if (cp < 0x80) return !((cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z'));
    return (cp >= 0x2000 && cp <= 0x206F) || (cp >= 0x0300 && cp <= 0x036F) || cp == 0x00A0 || cp == 0x25CC ||
           cp == 0x0964 || cp == 0x0965 || cp == 0x00D7 || cp == 0x2212;
}

// Scripts whose letters join along a headline (Devanagari's shirorekha): extra
// letter spacing between two of their clusters would cut the bar, so none is
// added there. The danda and the digits stand apart and keep the spacing.
bool is_joining(uint32_t cp) {
    return (cp >= 0x0900 && cp <= 0x0963) || (cp >= 0x0970 && cp <= 0x097F) || (cp >= 0xA8E0 && cp <= 0xA8FF) ||
           cp == 0x200C || cp == 0x200D;
}

using Key = std::tuple<uint64_t, uint64_t, int, float, float, std::u32string>;
std::map<Key, ShapedLine>& cache() {
    static std::map<Key, ShapedLine> c;
    return c;
}

void shape_run(const FontFace& face, const std::u32string& text, size_t start, size_t end, float size, float extra,
               ShapedLine& line, float& pen) {
    hb_buffer_t* buf = hb_buffer_create();
    // The whole text is context, so shaping at a run's edge sees its neighbours.
    hb_buffer_add_utf32(buf, reinterpret_cast<const uint32_t*>(text.data()), static_cast<int>(text.size()),
                        static_cast<unsigned>(start), static_cast<int>(end - start));
    hb_buffer_guess_segment_properties(buf);
    hb_shape(face.hb_font(), buf, nullptr, 0);
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    const float k = size / static_cast<float>(face.units_per_em());
    // Spacing goes once after each cluster (on its last glyph that moves the
    // pen), not after every glyph of a conjunct, and never between two joining
    // clusters.
    std::vector<bool> spaced(n, false);
    for (unsigned i = 0; i < n && extra != 0.0f;) {
        unsigned j = i;
        while (j < n && info[j].cluster == info[i].cluster)
            ++j;
        const size_t next = j < n ? info[j].cluster : end;
        const bool joined = next < text.size() && is_joining(text[info[i].cluster]) && is_joining(text[next]);
        if (!joined)
            for (unsigned m = j; m-- > i;)
                if (pos[m].x_advance > 0) {
                    spaced[m] = true;
                    break;
                }
        i = j;
    }
    for (unsigned i = 0; i < n; ++i) {
        ShapedGlyph g;
        g.face = &face;
        g.glyph = info[i].codepoint;
        g.cluster = info[i].cluster;
        g.x = pen + pos[i].x_offset * k;
        g.y = -pos[i].y_offset * k;
        g.advance = pos[i].x_advance * k;
        if (spaced[i]) g.advance += extra;
        pen += g.advance;
        line.glyphs.push_back(g);
    }
    hb_buffer_destroy(buf);
}

} // namespace

ShapedLine TextShaper::shape(const Font& font, const std::string& utf8, float size) {
    return shape(font, Utf8::decode(utf8), size);
}

ShapedLine TextShaper::shape(const Font& font, const std::u32string& text, float size) {
    Key key{font.uid(), font.revision(), font.spacing(), font.embolden(), size, text};
    auto& c = cache();
    auto it = c.find(key);
    if (it != c.end()) return it->second;

    ShapedLine line;
    line.text = text;
    line.size = size;
    line.embolden = font.embolden();
    const auto& faces = font.faces();
    if (!faces.empty()) {
        const FontFace& primary = *faces.front();
        line.ascent = primary.ascent() * size / primary.units_per_em();
        line.descent = primary.descent() * size / primary.units_per_em();
    } else {
        line.ascent = size * 0.8f;
        line.descent = size * 0.25f;
    }
    const float extra = font.spacing() + font.embolden() * size * 0.04f;
    float pen = 0.0f;
    if (!faces.empty()) {
        auto pick = [&](uint32_t cp, int current) {
            if (cp == '\n' || cp == '\r' || cp == '\t') return current >= 0 ? current : 0;
            if (current >= 0 && is_neutral(cp) && faces[current]->has_char(cp)) return current;
            for (size_t f = 0; f < faces.size(); ++f)
                if (faces[f]->has_char(cp)) return static_cast<int>(f);
            // Nothing has it: the current face draws its missing-glyph box.
            return current >= 0 ? current : 0;
        };
        size_t start = 0;
        int current = -1;
        for (size_t i = 0; i < text.size(); ++i) {
            int f = pick(text[i], current);
            if (current >= 0 && f != current) {
                shape_run(*faces[current], text, start, i, size, extra, line, pen);
                start = i;
            }
            current = f;
        }
        if (current >= 0) shape_run(*faces[current], text, start, text.size(), size, extra, line, pen);
    }
    line.width = pen;
    if (c.size() > 4096) c.clear();
    c.emplace(std::move(key), line);
    return line;
}

std::vector<ShapedLine> TextShaper::wrap(const Font& font, const std::string& utf8, float size, float max_width) {
    std::vector<ShapedLine> out;
    const std::u32string all = Utf8::decode(utf8);
    size_t para_start = 0;
    while (para_start <= all.size()) {
        size_t para_end = all.find(U'\n', para_start);
        if (para_end == std::u32string::npos) para_end = all.size();
        std::u32string para = all.substr(para_start, para_end - para_start);
        if (!para.empty() && para.back() == U'\r') para.pop_back();
        if (max_width <= 0.0f) {
            out.push_back(shape(font, para, size));
        } else {
            // Greedy filling by words; a word is shaped on its own, which keeps
            // every Devanagari cluster whole.
            std::u32string cur;
            size_t i = 0;
            bool any = false;
            while (i <= para.size()) {
                size_t sp = para.find(U' ', i);
                if (sp == std::u32string::npos) sp = para.size();
                std::u32string word = para.substr(i, sp - i);
                std::u32string trial = cur.empty() ? word : cur + U' ' + word;
                if (cur.empty() || shape(font, trial, size).width <= max_width) {
                    cur = trial;
                } else {
                    out.push_back(shape(font, cur, size));
                    any = true;
                    cur = word;
                }
                // A single word wider than the line is cut by characters.
                while (shape(font, cur, size).width > max_width && cur.size() > 1) {
                    size_t cut = cur.size() - 1;
                    while (cut > 1 && shape(font, cur.substr(0, cut), size).width > max_width)
                        --cut;
                    out.push_back(shape(font, cur.substr(0, cut), size));
                    any = true;
                    cur = cur.substr(cut);
                }
                i = sp + 1;
            }
            if (!cur.empty() || !any) out.push_back(shape(font, cur, size));
        }
        para_start = para_end + 1;
    }
    return out;
}

void TextShaper::clear_cache() { cache().clear(); }

} // namespace hv
