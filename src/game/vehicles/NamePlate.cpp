/*
 * Builds a plate from two boxes and a flat text quad, then puts a name on the quad. Text passes
 * through trimming and capitals, line splitting, measuring and drawing, and ends as the letter
 * material's texture and the label's mesh. set_text may come before build, because the cleaned
 * text is kept and build ends by drawing it. set_style needs the materials that build makes, so it
 * has to come afterwards. It changes only colours and surface values, so the lettering is not
 * redrawn.
 */
#include "game/vehicles/NamePlate.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Image.h"
#include "engine/render/Material.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Primitives.h"
#include "engine/render/Texture.h"
#include "engine/ui/Font.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/ShapedLine.h"
#include "engine/ui/TextShaper.h"
#include "engine/ui/Utf8.h"

namespace hv {

namespace {

const glm::vec3 FACE_COLOR{0.93f, 0.93f, 0.9f};
const glm::vec3 RIM_COLOR{0.03f, 0.03f, 0.03f};
const glm::vec3 INK_COLOR{0.02f, 0.02f, 0.03f};

// Text that is empty or all blanks gives an empty string, which set_text turns into the default
// once the plate is built. For "  ravi k\n", a is 2 and b is 7, so six characters remain and
// become "RAVI K". Walking single bytes is fine in UTF-8, since the bytes of a multi-byte
// character lie outside a to z.
std::string trimmed_upper(const std::string& t) {
    const std::string blanks = " \t\r\n\v\f";
    const size_t a = t.find_first_not_of(blanks);
    if (a == std::string::npos) return "";
    const size_t b = t.find_last_not_of(blanks);
    std::string out = Utf8::sanitize(t.substr(a, b - a + 1));
    // Only Latin letters have capitals; Devanagari and the rest pass unchanged.
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

} // namespace

void NamePlate::build(const glm::vec2& size, float depth) {
    plate_size = size;
    const float w = size.x, h = size.y;
    // The rim's extra size is shared by both sides: a height of 0.2 gives 0.018, so 9 mm shows on
    // each edge.
    const float e = std::clamp(h * 0.09f, 0.006f, 0.03f);
    // Removing the old parts by name lets build run again without stacking a second plate on the
    // first.
    for (const char* old : {"Rim", "Face", "Name"})
        if (Node* n = find_child(old, false)) remove_child(n);

    _rim_mat = Material::standard(glm::vec4(RIM_COLOR, 1.0f));
    _rim_mat->name = "PlateRim";
    _rim_mat->roughness = 0.6f;
    auto* rim = add<MeshInstance>("Rim", Primitives::box({w + e, h + e, depth}));
    rim->set_material_override(_rim_mat);
    // The rim's front ends at z = -0.002 whatever its depth. The face, 0.012 thick around z = 0,
    // reaches from -0.006 to 0.006, so it is sunk into the rim and still stands out in front.
    rim->set_position({0.0f, 0.0f, -0.002f - depth / 2.0f});

    _face_mat = Material::standard(glm::vec4(FACE_COLOR, 1.0f));
    _face_mat->name = "PlateFace";
    _face_mat->roughness = 0.45f;
    auto* face = add<MeshInstance>("Face", Primitives::box({w, h, 0.012f}));
    face->set_material_override(_face_mat);

    _letter_mat = Material::standard(glm::vec4(INK_COLOR, 1.0f));
    _letter_mat->name = "PlateLetters";
    _letter_mat->blend = Material::Blend::ALPHA;
    _letter_mat->roughness = 0.45f;
    _letter_mat->cast_shadow = false;
    label = add<MeshInstance>("Name");
    label->set_material_override(_letter_mat);
    // The quad is made flat facing up; stood on edge it faces the plate's front (+z).
    glm::mat4 stand = glm::rotate(glm::mat4(1.0f), 1.5707963f, glm::vec3(1.0f, 0.0f, 0.0f));
    // At z = 0.01 the quad floats 4 mm in front of the face, whose surface is at 0.006; in the
    // same plane the two would flicker.
    stand[3] = glm::vec4(0.0f, 0.0f, 0.01f, 1.0f);
    label->set_transform(stand);
    label->set_cast_shadow(false);
    _fg = INK_COLOR;
    _built = true;
    // Must follow _built = true, or set_text would return before drawing.
    set_text(_text);
}

// A style given before build is dropped, not remembered, and a later build returns to the default
// colours, so the style has to be set again after it.
void NamePlate::set_style(const ShopCatalog::Item& style) {
    if (!_built) return;
    const bool plain = style.empty();
    const float metal = plain ? 0.0f : style.metal;
    _face_mat->albedo = glm::vec4(plain ? FACE_COLOR : style.bg, 1.0f);
    _face_mat->metallic = metal;
    _face_mat->roughness = metal > 0.5f ? 0.3f : 0.45f;
    _rim_mat->albedo = glm::vec4(plain ? RIM_COLOR : style.rim, 1.0f);
    _fg = plain ? INK_COLOR : style.fg;
    _letter_mat->albedo = glm::vec4(_fg, 1.0f);
}

// Length is counted in code points, not bytes, so a short name in a multi-byte script also stays
// on one line.
std::vector<std::string> NamePlate::split_lines(const std::string& text, bool narrow) {
    const std::u32string cps = Utf8::decode(text);
    if (!narrow || cps.size() <= 5) return {text};
    const int cut = static_cast<int>(cps.size()) / 2;
    int best = -1;
    // The strict comparison keeps the earlier of two equally near blanks: "ANNA B LEE" has its cut
    // at 5 and blanks at 4 and 6, so it splits into "ANNA" and "B LEE".
    for (int i = 0; i < static_cast<int>(cps.size()); ++i)
        if (cps[static_cast<size_t>(i)] == U' ' && (best < 0 || std::abs(i - cut) < std::abs(best - cut))) best = i;
    // Covers both no blank at all (-1) and a blank at either end, which would leave an empty line.
    if (best <= 0 || best >= static_cast<int>(cps.size()) - 1) return {text};
    return {Utf8::encode(cps.substr(0, static_cast<size_t>(best))),
            Utf8::encode(cps.substr(static_cast<size_t>(best) + 1))};
}

void NamePlate::set_text(const std::string& t) {
    _text = trimmed_upper(t);
    if (!_built) return;
    if (_text.empty()) _text = DEFAULT_TEXT;
    const float w = plate_size.x, h = plate_size.y;
    _lines = split_lines(_text, h > 0.0f && w / h < 2.4f);

    const std::shared_ptr<Font> font = Font::default_font();
    // Starting at 1 keeps the division for by_width away from zero.
    float widest = 1.0f;
    if (font)
        for (const std::string& line : _lines)
            widest = std::max(widest, font->text_width(line, static_cast<float>(FONT_SIZE)));
    const bool two = _lines.size() > 1;
    // One line of 96 font pixels may fill 74% of the height, two lines together 86%, counted as
    // 1.72 font sizes. For h = 0.2 that is about 0.00154 or 0.00104 metres per pixel; a long name
    // is shrunk further by by_width.
    const float by_height = h * (two ? 0.86f : 0.74f) / (FONT_SIZE * (two ? 1.72f : 1.0f));
    const float by_width = w * 0.9f / widest;
    _pixel_size = std::min(by_height, by_width);
    if (font) _draw_label(*font, widest);
}

// Draws the lines into a texture of their own (white letters, coverage in alpha)
// and sizes the label's quad so one texture pixel is one font pixel.
void NamePlate::_draw_label(const Font& font, float widest) {
    std::vector<ShapedLine> shaped;
    float line_h = static_cast<float>(FONT_SIZE);
    float ascent = FONT_SIZE * 0.8f;
    for (const std::string& line : _lines) {
        shaped.push_back(TextShaper::shape(font, line, static_cast<float>(FONT_SIZE)));
        line_h = std::max(line_h, shaped.back().height());
        ascent = std::max(ascent, shaped.back().ascent);
    }
    // Leaves room for the outline, which reaches past the glyph, plus two spare pixels.
    const int pad = OUTLINE + 2;
    const float pitch = line_h + LINE_SPACING;
    const int img_w = static_cast<int>(std::ceil(widest)) + 2 * pad;
    const int img_h = static_cast<int>(std::ceil(pitch * (shaped.size() - 1) + line_h)) + 2 * pad;
    // A size out of bounds leaves the label with the texture and mesh it had.
    if (img_w <= 0 || img_h <= 0 || img_w > 8192 || img_h > 4096) return;
    Image img;
    img.create(img_w, img_h, {255, 255, 255, 0});
    GlyphAtlas& atlas = GlyphAtlas::main();
    for (size_t li = 0; li < shaped.size(); ++li) {
        const ShapedLine& sl = shaped[li];
        const float x0 = pad + (widest - sl.width) / 2.0f;
        const float base = pad + ascent + pitch * static_cast<float>(li);
        for (const ShapedGlyph& g : sl.glyphs) {
            if (!g.face) continue;
            // The outlined and the plain glyph go into the same alpha channel, so together they
            // give one thickened letter, not two colours.
            for (int outline : {OUTLINE, 0}) {
                const GlyphAtlas::Entry& e = atlas.get(*g.face, g.glyph, FONT_SIZE, 0.0f, outline);
                if (e.page < 0) continue;
                const int ox = static_cast<int>(std::lround(x0 + g.x)) + e.left;
                const int oy = static_cast<int>(std::lround(base + g.y)) - e.top;
                for (int r = 0; r < e.h; ++r)
                    for (int c = 0; c < e.w; ++c) {
                        const int px = ox + c, py = oy + r;
                        if (px < 0 || py < 0 || px >= img_w || py >= img_h) continue;
                        const uint8_t a = atlas.coverage(e.page, e.x + c, e.y + r);
                        glm::u8vec4 cur = img.pixel(px, py);
                        // Taking the larger coverage keeps a glyph's empty corners from erasing a
                        // neighbour it overlaps.
                        cur.a = std::max(cur.a, a);
                        img.set_pixel(px, py, cur);
                    }
            }
        }
    }
    auto tex = std::make_shared<Texture>(std::move(img), true);
    _letter_mat->albedo_texture = tex;
    label->set_mesh(Primitives::plane({img_w * _pixel_size, img_h * _pixel_size}));
}

} // namespace hv
