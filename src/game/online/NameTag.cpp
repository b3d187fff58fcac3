/*
 * Draws a rider's name into an image on the CPU and shows it on a see-through quad that turns to
 * the viewer. The constructor prepares the quad and its material, set_text makes a new texture and
 * a plane of matching size, and face changes just this node's rotation. The costly drawing is thus
 * paid once per text change, while turning is cheap enough for each frame.
 */
#include "game/online/NameTag.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Image.h"
#include "engine/render/Material.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Primitives.h"
#include "engine/render/Texture.h"
#include "engine/ui/Font.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/ShapedLine.h"
#include "engine/ui/TextShaper.h"

namespace hv {

NameTag::NameTag(std::string name) : Node3D(std::move(name)) {
    _mat = Material::standard(glm::vec4(1.0f));
    _mat->unshaded = true;
    _mat->blend = Material::Blend::ALPHA;
    _mat->double_sided = true;
    _mat->cast_shadow = false;
    quad = add<MeshInstance>("Text");
    quad->set_material_override(_mat);
    quad->set_cast_shadow(false);
    // The plane lies flat; stood up, its face looks along +z.
    quad->set_rotation_euler(glm::vec3(1.5707963f, 0.0f, 0.0f));
}

void NameTag::set_text(const std::string& text) {
    std::string up = text;
    // Bytes of a multi-byte UTF-8 character lie outside a to z and pass through whole, so an
    // accented letter keeps its case. text() returns this raised form even when the quad ends up
    // hidden.
    for (char& c : up)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    _text = up;
    const std::shared_ptr<Font> font = Font::default_font();
    if (!font || up.empty()) {
        quad->set_visible(false);
        return;
    }
    const ShapedLine line = TextShaper::shape(*font, up, static_cast<float>(FONT_SIZE));
    const int pad = OUTLINE + 2;
    const int w = static_cast<int>(std::ceil(line.width)) + 2 * pad;
    const int h = static_cast<int>(std::ceil(std::max(line.height(), static_cast<float>(FONT_SIZE)))) + 2 * pad;
    if (w <= 0 || h <= 0 || w > 8192 || h > 1024) {
        quad->set_visible(false);
        return;
    }
    // Dark outline first, warm white letters over it.
    Image img;
    // Clear pixels already carry the outline's dark colour, so the outline pass only has to raise
    // alpha.
    img.create(w, h, {20, 16, 12, 0});
    GlyphAtlas& atlas = GlyphAtlas::main();
    const glm::u8vec4 warm{255, 244, 222, 255};
    const float base = pad + std::max(line.ascent, FONT_SIZE * 0.8f);
    for (int outline : {OUTLINE, 0})
        for (const ShapedGlyph& g : line.glyphs) {
            if (!g.face) continue;
            const GlyphAtlas::Entry& e = atlas.get(*g.face, g.glyph, FONT_SIZE, 0.0f, outline);
            if (e.page < 0) continue;
            const int ox = static_cast<int>(std::lround(pad + g.x)) + e.left;
            const int oy = static_cast<int>(std::lround(base + g.y)) - e.top;
            for (int r = 0; r < e.h; ++r)
                for (int c = 0; c < e.w; ++c) {
                    const int px = ox + c, py = oy + r;
                    if (px < 0 || py < 0 || px >= w || py >= h) continue;
                    const uint8_t a = atlas.coverage(e.page, e.x + c, e.y + r);
                    if (a == 0) continue;
                    glm::u8vec4 cur = img.pixel(px, py);
                    if (outline > 0) {
                        cur.a = std::max(cur.a, a);
                    } else {
                        // Coverage 128 moves red from 20 to 20 + 235 * 0.502 = 137.96, stored as
                        // 137.
                        const float f = a / 255.0f;
                        for (int k = 0; k < 3; ++k)
                            cur[k] = static_cast<uint8_t>(cur[k] + (warm[k] - cur[k]) * f);
                        cur.a = std::max(cur.a, a);
                    }
                    img.set_pixel(px, py, cur);
                }
        }
    _mat->albedo_texture = std::make_shared<Texture>(std::move(img), true);
    quad->set_mesh(Primitives::plane({w * PIXEL_SIZE, h * PIXEL_SIZE}));
    quad->set_visible(true);
}

void NameTag::face(const glm::vec3& eye) {
    const glm::vec3 at = global_position();
    const glm::vec3 d = eye - at;
    // With the eye straight above or below there is no heading to take, so the last rotation
    // stays.
    if (d.x * d.x + d.z * d.z < 1e-6f) return;
    // The quad's face looks along +z; turn it to the eye, undoing the parent's turn.
    const float yaw = std::atan2(d.x, d.z);
    glm::mat3 want = Node3D::basis_from_euler(glm::vec3(0.0f, yaw, 0.0f));
    // The transpose equals the inverse only while the parent has no scale. Undoing the whole
    // rotation also keeps the name upright when the parent leans.
    if (const auto* p = dynamic_cast<const Node3D*>(parent())) want = glm::transpose(glm::mat3(p->global_transform())) * want;
    set_basis(want);
}

} // namespace hv
