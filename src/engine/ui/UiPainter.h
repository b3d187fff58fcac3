#pragma once
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Texture.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/ShapedLine.h"

namespace hv {

struct StyleBoxFlat;

// How a text line is dressed: an outline drawn under it and a drop shadow.
struct TextLook {
    glm::vec4 color{1.0f};
    int outline_size = 0; // design units
    glm::vec4 outline_color{0.0f, 0.0f, 0.0f, 1.0f};
    glm::vec4 shadow_color{0.0f};
    glm::vec2 shadow_offset{1.0f, 1.0f};
    int shadow_outline_size = 0;
};

// Drawing in a control's own design units: the painter turns them into window
// pixels (origin + unit × scale) and tints everything with the modulate colour.
class UiPainter {
public:
    UiPainter(DrawList& list, glm::vec2 origin_px, float scale, glm::vec4 modulate = glm::vec4(1.0f))
        : _list(list), _origin(origin_px), _scale(scale), _modulate(modulate) {}

    float scale() const { return _scale; }
    glm::vec2 origin() const { return _origin; }
    glm::vec4 modulate() const { return _modulate; }
    DrawList& list() { return _list; }
    glm::vec4 to_px(glm::vec4 r) const {
        return {_origin.x + r.x * _scale, _origin.y + r.y * _scale, r.z * _scale, r.w * _scale};
    }
    glm::vec2 to_px(glm::vec2 p) const { return _origin + p * _scale; }

    void rect(glm::vec4 r, glm::vec4 color);
    void rounded_rect(glm::vec4 r, glm::vec4 radius, glm::vec4 color);
    void rounded_border(glm::vec4 r, glm::vec4 radius, float width, glm::vec4 color);
    void style_box(const StyleBoxFlat& box, glm::vec4 r);
    void gradient(glm::vec4 r, glm::vec4 tl, glm::vec4 tr, glm::vec4 br, glm::vec4 bl);
    void circle(glm::vec2 c, float radius, glm::vec4 color);
    void polygon(const std::vector<glm::vec2>& pts, glm::vec4 color);
    void polyline(const std::vector<glm::vec2>& pts, float width, glm::vec4 color, bool closed = false);
    void line(glm::vec2 a, glm::vec2 b, float width, glm::vec4 color) { polyline({a, b}, width, color); }
    void texture_rect(const std::shared_ptr<Texture>& tex, glm::vec4 r, glm::vec4 color = glm::vec4(1.0f),
                      glm::vec4 uv = {0, 0, 1, 1});
    // A shaped line with its left end at `pos` on the baseline.
    void text(const ShapedLine& line, glm::vec2 pos, const TextLook& look);
    void push_clip(glm::vec4 r) { _list.push_clip(to_px(r)); }
    void pop_clip() { _list.pop_clip(); }

private:
    glm::vec4 tint(glm::vec4 c) const { return c * _modulate; }
    void glyphs(const ShapedLine& line, glm::vec2 pos, glm::vec4 color, int outline_px);
    DrawList& _list;
    glm::vec2 _origin;
    float _scale;
    glm::vec4 _modulate;
};

} // namespace hv
