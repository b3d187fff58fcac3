/*
 * Turns a string into flat glyph quads that hang under a sign node. Both setup calls store the
 * colours and draw range and then go through show(), which fixes the metres per font pixel and has
 * the quads rebuilt from scratch. Shaping gives the glyph positions, the shared atlas gives their
 * pixels, and each atlas page in use becomes one mesh child. Text that is fitted gets its scale
 * from the board's width, while plain text keeps the scale it was set up with.
 */
#include "game/places/SignText.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshInstance.h"
#include "engine/ui/Font.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/TextShaper.h"
#include "engine/ui/Utf8.h"

namespace hv {

// A measured width of zero falls through to the estimate. That counts UTF-8 characters by skipping
// continuation bytes (top bits 10), at 0.62 * 72 = 44.64 pixels each.
float SignText::text_px(const std::string& text) {
    auto font = Font::default_font();
    if (font && !font->faces().empty()) {
        const float w = font->text_width(text, FONT_PX);
        if (w > 0.0f) return w;
    }
    // No font: a wide letter per character, counted in characters, not bytes.
    size_t chars = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++chars;
    return 0.62f * FONT_PX * static_cast<float>(chars);
}

void SignText::setup(const std::string& en, float w, const glm::vec3& fill, const glm::vec3& outline,
                     float visible_to) {
    english = en;
    width = w;
    _fill = fill;
    _outline = outline;
    _range = visible_to;
    add_to_group(GROUP);
    show(en);
}

// A 36 pixel letter at 0.01 m per pixel gives 0.01 * 36 / 72 = 0.005, and 72 * 0.005 is the same
// 0.36 m. The width is taken after show(), since shown_width() reads the text stored there.
void SignText::setup_plain(const std::string& text, float letter_px, float pixel, const glm::vec3& fill,
                           float visible_to) {
    english = text;
    _fill = fill;
    _outlined = false;
    _fitted = false;
    _range = visible_to;
    // The glyphs are drawn at FONT_PX; their pixels grow so the letters stand as tall.
    pixel_size = pixel * letter_px / FONT_PX;
    show(text);
    width = shown_width();
}

// On a 2 m board, text 440 pixels wide gives 2 / (440 + 20 + 40) = 0.004 m per pixel. The fixed 60
// pixels also keep the divisor above zero for empty text.
void SignText::show(const std::string& text) {
    shown = text;
    // Room for the outline and a margin of half a letter at each end.
    if (_fitted) pixel_size = width / (text_px(text) + 2.0f * OUTLINE_PX + 40.0f);
    _rebuild();
}

void SignText::_rebuild() {
    // The old letters go before the early returns below, so empty text or a missing font leaves a
    // bare board.
    for (MeshInstance* m : _parts)
        remove_child(m);
    _parts.clear();
    auto font = Font::default_font();
    if (!font || font->faces().empty() || shown.empty()) return;
    const ShapedLine line = TextShaper::shape(*font, shown, FONT_PX);
    if (line.glyphs.empty()) return;
    GlyphAtlas& atlas = GlyphAtlas::main();
    const float inv = 1.0f / GlyphAtlas::PAGE_SIZE;
    const float s = pixel_size;
    const float x0 = -line.width * 0.5f;
    const float y0 = -(line.ascent - line.descent) * 0.5f; // baseline, so the letters sit in the middle
    // A material holds one albedo texture, so glyphs are grouped by atlas page.
    std::map<int, std::shared_ptr<Mesh>> by_page;
    for (int pass = _outlined ? 0 : 1; pass < 2; ++pass) {
        const int outline = pass == 0 ? static_cast<int>(OUTLINE_PX) : 0;
        const glm::vec4 col = pass == 0 ? glm::vec4(_outline, 1.0f) : glm::vec4(_fill, 1.0f);
        // The fill stands 2 mm in front of its outline, so the two do not share a plane.
        const float z = pass == 0 ? 0.0f : 0.002f;
        for (const ShapedGlyph& g : line.glyphs) {
            if (!g.face) continue;
            const GlyphAtlas::Entry& e = atlas.get(*g.face, g.glyph, static_cast<int>(FONT_PX), line.embolden, outline);
            if (e.page < 0) continue;
            auto& mesh = by_page[e.page];
            if (!mesh) mesh = std::make_shared<Mesh>();
            // Pixels run right and down; the board's x runs right and y up.
            const float l = (x0 + g.x + e.left) * s, r = l + e.w * s;
            const float t = (y0 - g.y + e.top) * s, b = t - e.h * s;
            const float u0 = e.x * inv, v0 = e.y * inv, u1 = (e.x + e.w) * inv, v1 = (e.y + e.h) * inv;
            // Taken before the four corners are added: the second quad in a mesh starts at 4 and
            // uses 4, 5, 6 and 4, 6, 7.
            const uint32_t base = static_cast<uint32_t>(mesh->positions.size());
            const glm::vec3 p[4] = {{l, b, z}, {r, b, z}, {r, t, z}, {l, t, z}};
            const glm::vec2 uv[4] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
            for (int k = 0; k < 4; ++k) {
                mesh->positions.push_back(p[k]);
                mesh->normals.push_back({0.0f, 0.0f, 1.0f});
                mesh->uvs.push_back(uv[k]);
                mesh->colors.push_back(col);
            }
            for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u})
                mesh->indices.push_back(base + k);
        }
    }
    for (auto& [page, mesh] : by_page) {
        auto mat = Material::standard({1.0f, 1.0f, 1.0f, 1.0f});
        mat->name = "sign_letters";
        mat->albedo_texture = atlas.page(page);
        // Fill and outline quads can share a mesh, so their colours travel in the vertices.
        mat->vertex_color = true;
        mat->unshaded = true;
        mat->blend = Material::Blend::ALPHA;
        mat->cast_shadow = false;
        mesh->material = mat;
        mesh->name = "SignLetters";
        mesh->finalize();
        auto* mi = static_cast<MeshInstance*>(add_child(std::make_unique<MeshInstance>("Letters", mesh)));
        mi->set_cast_shadow(false);
        mi->set_visibility_range(0.0f, _range);
        _parts.push_back(mi);
    }
}

} // namespace hv
