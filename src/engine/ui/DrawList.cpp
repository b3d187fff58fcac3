/*
 * Turns UI shapes into one shared vertex list and one index list, cut into batches to be drawn in
 * order. Each shape is built from triangles that go through add_triangles, which shifts their
 * indices and lengthens the batch that batch_for hands back. A new batch starts when the texture
 * or the top of the clip stack changes. A clip affects what is added between its push and its pop,
 * and clear also empties the clip stack.
 */
#include "engine/ui/DrawList.h"

#include <algorithm>
#include <cmath>

namespace hv {

namespace {
constexpr float PI = 3.14159265358979f;

// Twice the signed area of the triangle a, b, c. With y down, a positive result means clockwise on
// screen: (0,0), (1,0), (1,1) gives 1.
float cross(glm::vec2 a, glm::vec2 b, glm::vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// True for either winding. A point on an edge counts as inside, since a zero sets neither flag.
bool in_triangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
    float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

// Outline of a rounded rectangle, clockwise on screen from the top-left arc.
std::vector<glm::vec2> rounded_outline(glm::vec4 r, glm::vec4 rad) {
    // No radius may pass half the shorter side, or neighbouring arcs would overlap: a 100 by 20
    // rectangle allows 10 at most.
    const float maxr = std::min(r.z, r.w) * 0.5f;
    std::vector<glm::vec2> pts;
    const glm::vec2 centres[4] = {{r.x, r.y}, {r.x + r.z, r.y}, {r.x + r.z, r.y + r.w}, {r.x, r.y + r.w}};
    // With y down, the angle PI points left and 1.5 PI points up, so the first arc runs from the
    // left edge to the top edge.
    const float starts[4] = {PI, 1.5f * PI, 0.0f, 0.5f * PI};
    const glm::vec2 inward[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int k = 0; k < 4; ++k) {
        // Every corner gets the same number of points (a square one repeats its
        // corner), so an outline and its inset pair up point by point.
        float rr = std::clamp(rad[k], 0.0f, maxr);
        glm::vec2 c = centres[k] + inward[k] * rr;
        // Eight steps make nine points a corner and 36 an outline. The first point is not repeated
        // at the end, so callers wrap round.
        const int seg = 8;
        for (int i = 0; i <= seg; ++i) {
            float a = starts[k] + 0.5f * PI * i / seg;
            pts.push_back(c + glm::vec2(std::cos(a), std::sin(a)) * rr);
        }
    }
    return pts;
}
} // namespace

void DrawList::clear() {
    _vertices.clear();
    _indices.clear();
    _batches.clear();
    _clips.clear();
}

// Nested clips can only shrink: x 80, width 50 inside a clip from 0 to 100 becomes x 80, width 20.
// Rectangles that do not meet give a size of zero, never a negative one, and clip_empty then drops
// what is drawn.
void DrawList::push_clip(glm::vec4 r) {
    if (!_clips.empty()) {
        const glm::vec4& c = _clips.back();
        float x0 = std::max(r.x, c.x), y0 = std::max(r.y, c.y);
        float x1 = std::min(r.x + r.z, c.x + c.z), y1 = std::min(r.y + r.w, c.y + c.w);
        r = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    _clips.push_back(r);
}

void DrawList::pop_clip() {
    if (!_clips.empty()) _clips.pop_back();
}

bool DrawList::clip_empty() const { return !_clips.empty() && (_clips.back().z <= 0.0f || _clips.back().w <= 0.0f); }

// Only the last batch may grow, because joining an earlier one would change the drawing order.
// Call it before appending indices, as a new batch takes the current index count as its start. The
// reference holds only until the next batch is added.
DrawBatch& DrawList::batch_for(const std::shared_ptr<Texture>& tex) {
    const bool clipped = !_clips.empty();
    const glm::vec4 clip = clipped ? _clips.back() : glm::vec4(0.0f);
    if (!_batches.empty()) {
        DrawBatch& b = _batches.back();
        if (b.texture == tex && b.clipped == clipped && (!clipped || b.clip == clip)) return b;
    }
    DrawBatch b;
    b.texture = tex;
    b.clipped = clipped;
    b.clip = clip;
    b.first = static_cast<uint32_t>(_indices.size());
    _batches.push_back(b);
    return _batches.back();
}

void DrawList::add_triangles(const std::shared_ptr<Texture>& tex, const std::vector<UiVertex>& verts,
                             const std::vector<uint32_t>& idx) {
    // Leaving before batch_for keeps batches without triangles out of the list.
    if (verts.empty() || idx.empty() || clip_empty()) return;
    DrawBatch& b = batch_for(tex);
    const auto base = static_cast<uint32_t>(_vertices.size());
    _vertices.insert(_vertices.end(), verts.begin(), verts.end());
    // Indices move past the vertices already stored: with 4 there, 0, 1, 2 become 4, 5, 6. One
    // beyond the given vertices is pinned to the last of them, so it cannot reach another shape.
    for (uint32_t i : idx)
        _indices.push_back(base + std::min<uint32_t>(i, static_cast<uint32_t>(verts.size()) - 1));
    b.count += static_cast<uint32_t>(idx.size());
}

void DrawList::add_quad(glm::vec4 r, glm::vec4 uv, glm::vec4 color, const std::shared_ptr<Texture>& tex) {
    if (r.z <= 0.0f || r.w <= 0.0f || color.a <= 0.0f) return;
    add_triangles(tex,
                  {{{r.x, r.y}, {uv.x, uv.y}, color},
                   {{r.x + r.z, r.y}, {uv.z, uv.y}, color},
                   {{r.x + r.z, r.y + r.w}, {uv.z, uv.w}, color},
                   {{r.x, r.y + r.w}, {uv.x, uv.w}, color}},
                  {0, 1, 2, 0, 2, 3});
}

void DrawList::add_gradient(glm::vec4 r, glm::vec4 tl, glm::vec4 tr, glm::vec4 br, glm::vec4 bl) {
    // Alpha is not tested here, as one clear corner does not make the other three invisible.
    if (r.z <= 0.0f || r.w <= 0.0f) return;
    add_triangles(nullptr,
                  {{{r.x, r.y}, {0, 0}, tl},
                   {{r.x + r.z, r.y}, {1, 0}, tr},
                   {{r.x + r.z, r.y + r.w}, {1, 1}, br},
                   {{r.x, r.y + r.w}, {0, 1}, bl}},
                  {0, 1, 2, 0, 2, 3});
}

void DrawList::add_polygon(const std::vector<glm::vec2>& in, glm::vec4 color) {
    if (in.size() < 3 || color.a <= 0.0f) return;
    // One NaN or infinite coordinate drops the whole polygon, since the area and side tests below
    // would mean nothing.
    for (auto& p : in)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    // Ear clipping: fine for the handful of points UI shapes have.
    std::vector<uint32_t> idx(in.size());
    for (uint32_t i = 0; i < idx.size(); ++i)
        idx[i] = i;
    // The sum is twice the signed area, with the same sign as cross. A negative one reverses the
    // order, so that outward corners always test positive below.
    float area = 0.0f;
    for (size_t i = 0; i < in.size(); ++i)
        area += in[i].x * in[(i + 1) % in.size()].y - in[(i + 1) % in.size()].x * in[i].y;
    if (area < 0.0f) std::reverse(idx.begin(), idx.end());
    std::vector<uint32_t> tris;
    // Each pass cuts one point or ends the loop, so 5 points need 2 passes, far below this limit
    // of 33.
    size_t guard = idx.size() * idx.size() + 8;
    while (idx.size() > 3 && guard-- > 0) {
        bool cut = false;
        for (size_t i = 0; i < idx.size(); ++i) {
            uint32_t a = idx[(i + idx.size() - 1) % idx.size()], b = idx[i], c = idx[(i + 1) % idx.size()];
            // A corner that bends inward or lies on a straight line is no ear.
            if (cross(in[a], in[b], in[c]) <= 0.0f) continue;
            bool inside = false;
            // Another remaining point inside the triangle means that cutting it could cover ground
            // outside the polygon.
            for (uint32_t o : idx)
                if (o != a && o != b && o != c && in_triangle(in[o], in[a], in[b], in[c])) inside = true;
            if (inside) continue;
            tris.insert(tris.end(), {a, b, c});
            idx.erase(idx.begin() + static_cast<long>(i));
            cut = true;
            break;
        }
        if (!cut) break; // degenerate: draw what was cut
    }
    // The last three points are the final triangle, so n points give n - 2 triangles when every
    // cut succeeds.
    if (idx.size() == 3) tris.insert(tris.end(), {idx[0], idx[1], idx[2]});
    std::vector<UiVertex> verts;
    verts.reserve(in.size());
    for (auto& p : in)
        verts.push_back({p, {0, 0}, color});
    add_triangles(nullptr, verts, tris);
}

void DrawList::add_polyline(const std::vector<glm::vec2>& pts, float width, glm::vec4 color, bool closed) {
    if (pts.size() < 2 || width <= 0.0f || color.a <= 0.0f) return;
    // An open line of 4 points has 3 segments; a closed one has 4, the last running back to the
    // first point.
    const size_t n = closed ? pts.size() : pts.size() - 1;
    for (size_t i = 0; i < n; ++i) {
        glm::vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
        glm::vec2 d = b - a;
        float len = std::sqrt(d.x * d.x + d.y * d.y);
        // Two points in the same place give no direction, and the division below would blow up.
        if (len <= 1e-6f) continue;
        // The normal is half the width long, so the quad reaches equally to both sides of the
        // segment.
        glm::vec2 nrm = glm::vec2(-d.y, d.x) / len * (width * 0.5f);
        add_triangles(
            nullptr,
            {{a + nrm, {0, 0}, color}, {b + nrm, {0, 0}, color}, {b - nrm, {0, 0}, color}, {a - nrm, {0, 0}, color}},
            {0, 1, 2, 0, 2, 3});
    }
}

void DrawList::add_circle(glm::vec2 c, float r, glm::vec4 color, int segments) {
    if (r <= 0.0f || color.a <= 0.0f) return;
    // About 1.5 segments per pixel of radius: radius 4 gives 12, 40 gives 60, and 64 or more gives
    // 96.
    if (segments <= 0) segments = std::clamp(static_cast<int>(r * 1.5f), 12, 96);
    std::vector<UiVertex> v;
    std::vector<uint32_t> idx;
    v.push_back({c, {0, 0}, color});
    for (int i = 0; i < segments; ++i) {
        float a = 2.0f * PI * i / segments;
        v.push_back({c + glm::vec2(std::cos(a), std::sin(a)) * r, {0, 0}, color});
        // A fan around vertex 0. The modulo closes it: with 12 segments the last triangle is 0,
        // 12, 1.
        idx.insert(idx.end(), {0u, static_cast<uint32_t>(1 + i), static_cast<uint32_t>(1 + (i + 1) % segments)});
    }
    add_triangles(nullptr, v, idx);
}

void DrawList::add_rounded_rect(glm::vec4 r, glm::vec4 radius, glm::vec4 color) {
    if (r.z <= 0.0f || r.w <= 0.0f || color.a <= 0.0f) return;
    if (radius == glm::vec4(0.0f)) {
        add_rect(r, color);
        return;
    }
    auto pts = rounded_outline(r, radius);
    std::vector<UiVertex> v;
    std::vector<uint32_t> idx;
    // The shape is convex, so a fan from its middle fills it without overlaps.
    v.push_back({{r.x + r.z * 0.5f, r.y + r.w * 0.5f}, {0, 0}, color});
    for (size_t i = 0; i < pts.size(); ++i) {
        v.push_back({pts[i], {0, 0}, color});
        idx.insert(idx.end(), {0u, static_cast<uint32_t>(1 + i), static_cast<uint32_t>(1 + (i + 1) % pts.size())});
    }
    add_triangles(nullptr, v, idx);
}

void DrawList::add_rounded_border(glm::vec4 r, glm::vec4 radius, float width, glm::vec4 color) {
    if (r.z <= 0.0f || r.w <= 0.0f || width <= 0.0f || color.a <= 0.0f) return;
    // At half the shorter side the ring closes up; anything wider would give the inner rectangle a
    // negative size.
    width = std::min(width, std::min(r.z, r.w) * 0.5f);
    glm::vec4 inner{r.x + width, r.y + width, r.z - 2 * width, r.w - 2 * width};
    // Taking the width off the radius keeps both arcs around one centre: radius 8 and width 2 give
    // 6 inside.
    glm::vec4 inner_rad = glm::max(radius - glm::vec4(width), glm::vec4(0.0f));
    auto outer = rounded_outline(r, radius);
    auto in = rounded_outline(inner, inner_rad);
    std::vector<UiVertex> v;
    std::vector<uint32_t> idx;
    const size_t n = outer.size();
    // Outer points land on even indices and their inner partners on odd ones.
    for (size_t i = 0; i < n; ++i) {
        size_t j = std::min(i, in.size() - 1);
        v.push_back({outer[i], {0, 0}, color});
        v.push_back({in[j], {0, 0}, color});
    }
    for (size_t i = 0; i < n; ++i) {
        // Two triangles join this pair to the next: for i = 0 they are 0, 2, 1 and 2, 3, 1. The
        // last pair wraps to the first.
        auto a = static_cast<uint32_t>(2 * i), b = static_cast<uint32_t>(2 * ((i + 1) % n));
        idx.insert(idx.end(), {a, b, a + 1, b, b + 1, a + 1});
    }
    add_triangles(nullptr, v, idx);
}

} // namespace hv
