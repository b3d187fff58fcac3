#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/common.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Texture.h"

namespace hv {

struct UiVertex {
    glm::vec2 pos; // window pixels, y down
    glm::vec2 uv;
    glm::vec4 color; // straight alpha
};

// A run of triangles with one texture and one clip rectangle.
struct DrawBatch {
    std::shared_ptr<Texture> texture; // null: plain colour
    bool clipped = false;
    glm::vec4 clip{0.0f}; // x, y, w, h in window pixels
    uint32_t first = 0;   // into indices
    uint32_t count = 0;
};

// Everything the UI draws in one frame, in window pixels and in drawing order:
// what a renderer needs and nothing it has to know about controls.
class DrawList {
public:
    void clear();
    const std::vector<UiVertex>& vertices() const { return _vertices; }
    const std::vector<uint32_t>& indices() const { return _indices; }
    const std::vector<DrawBatch>& batches() const { return _batches; }

    void push_clip(glm::vec4 rect); // intersected with the current clip
    void pop_clip();
    bool clip_empty() const;

    // Triangles with their own indices (relative to the given vertices).
    void add_triangles(const std::shared_ptr<Texture>& tex, const std::vector<UiVertex>& verts,
                       const std::vector<uint32_t>& idx);
    void add_quad(glm::vec4 rect, glm::vec4 uv, glm::vec4 color, const std::shared_ptr<Texture>& tex = nullptr);
    void add_rect(glm::vec4 rect, glm::vec4 color) { add_quad(rect, {0, 0, 1, 1}, color); }
    // Corner colours: top-left, top-right, bottom-right, bottom-left.
    void add_gradient(glm::vec4 rect, glm::vec4 tl, glm::vec4 tr, glm::vec4 br, glm::vec4 bl);
    // A simple polygon (convex or not), filled.
    void add_polygon(const std::vector<glm::vec2>& pts, glm::vec4 color);
    void add_polyline(const std::vector<glm::vec2>& pts, float width, glm::vec4 color, bool closed = false);
    void add_circle(glm::vec2 c, float r, glm::vec4 color, int segments = 0);
    // radius: top-left, top-right, bottom-right, bottom-left.
    void add_rounded_rect(glm::vec4 rect, glm::vec4 radius, glm::vec4 color);
    void add_rounded_border(glm::vec4 rect, glm::vec4 radius, float width, glm::vec4 color);

private:
    DrawBatch& batch_for(const std::shared_ptr<Texture>& tex);
    std::vector<UiVertex> _vertices;
    std::vector<uint32_t> _indices;
    std::vector<DrawBatch> _batches;
    std::vector<glm::vec4> _clips;
};

} // namespace hv
