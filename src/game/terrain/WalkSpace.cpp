/*
 * Turns built pieces given in a place's own frame into world data, then answers where a walker may
 * stand and go. Walls, posts and seats become world points, while floors and stairs keep an
 * inverse transform and world heights, so a query carries its point back into the piece's frame.
 * resolve() bends a wanted move around walls and posts and then tests it for sudden height
 * changes, and blocked() is judged from its result. The queries change nothing stored, so pieces
 * can be added between them.
 */
#include "game/terrain/WalkSpace.h"

#include <algorithm>
#include <cmath>

#include "game/terrain/TerrainData.h"

namespace hv {

namespace {

// Edges count as inside; the margin only absorbs the rounding of a turned frame.
constexpr float EDGE_EPS = 1e-5f;

// The local height is put at zero and the world height dropped, which loses nothing for a frame
// that only turns about the up axis and shifts.
glm::vec2 to_world(const glm::mat4& xf, glm::vec2 p) {
    glm::vec4 w = xf * glm::vec4(p.x, 0.0f, p.y, 1.0f);
    return {w.x, w.z};
}

float yaw_of(const glm::mat4& xf) {
    // The frame's local +z turned into the world: (sin yaw, 0, cos yaw).
    return std::atan2(xf[2].x, xf[2].z);
}

float cross2(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

} // namespace

// Both edge heights get the same value, and that exact equality is how _area_height() recognises a
// flat area.
void WalkSpace::add_floor(const glm::mat4& xf, const Rect& rect, float y_local) {
    float y = (xf * glm::vec4(0.0f, y_local, 0.0f, 1.0f)).y;
    areas.push_back({glm::inverse(xf), rect, y, y, 0});
}

// Heights are offsets from the frame's origin. A step count of zero or less is stored as 0, which
// makes the area a plain ramp.
void WalkSpace::add_stairs(const glm::mat4& xf, const Rect& rect, float y_low_z, float y_high_z, int steps) {
    float base = xf[3].y;
    areas.push_back({glm::inverse(xf), rect, base + y_low_z, base + y_high_z, std::max(steps, 0)});
}

void WalkSpace::add_wall(const glm::mat4& xf, glm::vec2 a, glm::vec2 b) {
    walls.emplace_back(to_world(xf, a), to_world(xf, b));
}

// Walks each side from its low to its high end and builds wall only between the gaps. On a side
// from 0 to 10 with gaps 2-4 and 3-5, the walls are 0-2 and 5-10.
void WalkSpace::add_wall_rect(const glm::mat4& xf, const Rect& rect, const std::vector<Gap>& gaps) {
    const float x0 = rect.x, x1 = rect.x + rect.w, z0 = rect.z, z1 = rect.z + rect.d;
    for (int side = 0; side < 4; ++side) {
        const bool along_x = side < 2;
        const float lo = along_x ? x0 : z0, hi = along_x ? x1 : z1;
        const float fixed = side == 0 ? z0 : side == 1 ? z1 : side == 2 ? x0 : x1;
        auto point = [&](float t) { return along_x ? glm::vec2(t, fixed) : glm::vec2(fixed, t); };
        std::vector<Gap> mine;
        for (const Gap& g : gaps)
            if (g.side == side) mine.push_back(g);
        std::stable_sort(mine.begin(), mine.end(), [](const Gap& a, const Gap& b) { return a.from < b.from; });
        float cursor = lo;
        for (const Gap& g : mine) {
            if (g.from > cursor) add_wall(xf, point(cursor), point(std::min(g.from, hi)));
            // Taking the larger value keeps the cursor from moving back when a gap lies inside an
            // earlier one, which would wall up part of the opening.
            cursor = std::max(cursor, g.to);
            if (cursor >= hi) break;
        }
        if (cursor < hi) add_wall(xf, point(cursor), point(hi));
    }
}

void WalkSpace::add_post(const glm::mat4& xf, glm::vec2 at, float radius) {
    glm::vec2 w = to_world(xf, at);
    posts.emplace_back(w.x, w.y, radius);
}

void WalkSpace::add_seat(const glm::mat4& xf, const glm::vec3& at, float yaw_local, const std::string& kind) {
    seats.push_back({glm::vec3(xf * glm::vec4(at, 1.0f)), yaw_of(xf) + yaw_local, kind});
}

// Writes `out` only when the point lies on the area; on false the caller's value is left as it
// was.
bool WalkSpace::_area_height(const Area& ar, float x, float z, bool stepped, float& out) {
    glm::vec4 l = ar.inv * glm::vec4(x, 0.0f, z, 1.0f);
    const Rect& r = ar.rect;
    if (l.x < r.x - EDGE_EPS || l.x > r.x + r.w + EDGE_EPS || l.z < r.z - EDGE_EPS || l.z > r.z + r.d + EDGE_EPS)
        return false;
    if (ar.y0 == ar.y1) {
        out = ar.y0;
        return true;
    }
    // The share of the way from the low-z edge to the high-z edge; an area without depth counts as
    // its low-z edge.
    float t = r.d > 0.0f ? std::clamp((l.z - r.z) / r.d, 0.0f, 1.0f) : 0.0f;
    if (stepped && ar.steps > 0) {
        const float rise = std::fabs(ar.y1 - ar.y0);
        const bool up_to_high_z = ar.y1 > ar.y0;
        const float low = std::min(ar.y0, ar.y1);
        const float s = up_to_high_z ? t : 1.0f - t;
        // Each tread lies at the top of its own rise. With 4 steps from 0 to 1 and s = 0.3,
        // floor(1.2) + 1 gives step 2, height 0.5. At s = 1 the sum is 5, so the clamp brings it
        // back to 4.
        int k = static_cast<int>(std::floor(s * ar.steps)) + 1;
        k = std::clamp(k, 1, ar.steps);
        out = low + rise * static_cast<float>(k) / ar.steps;
        return true;
    }
    out = ar.y0 + (ar.y1 - ar.y0) * t;
    return true;
}

// The highest area at the point wins. With `near_y`, areas more than 0.8 above it are passed over,
// so someone at height 0 beneath a floor at 3 is not lifted onto it.
float WalkSpace::height(float x, float z, std::optional<float> near_y, bool stepped) const {
    bool found = false;
    float best = 0.0f;
    for (const Area& ar : areas) {
        float h;
        if (!_area_height(ar, x, z, stepped, h)) continue;
        if (near_y && h > *near_y + STEP_UP + 0.3f) continue;
        if (!found || h > best) {
            best = h;
            found = true;
        }
    }
    // Built floors hide the ground under them, even where the terrain is higher.
    if (found) return best;
    return terrain ? terrain->height_at(x, z) : 0.0f;
}

bool WalkSpace::on_built(float x, float z) const {
    float h;
    for (const Area& ar : areas)
        if (_area_height(ar, x, z, false, h)) return true;
    return false;
}

bool WalkSpace::_crosses_any(glm::vec2 a, glm::vec2 b) const {
    for (const Wall& w : walls)
        if (_cross(a, b, w.first, w.second)) return true;
    return false;
}

bool WalkSpace::_drop(const glm::vec3& from, glm::vec2 e) const {
    if (areas.empty()) return false;
    if (!on_built(from.x, from.z) && !on_built(e.x, e.y)) return false;
    const float dist = glm::length(e - glm::vec2(from.x, from.z));
    // The allowed change grows with the distance, so slopes and stairs pass while ledges do not: a
    // move of 0.1 may change the height by up to 0.62, up or down.
    return std::fabs(height(from.x, from.z) - height(e.x, e.y)) > STEP_UP + 1.2f * dist;
}

// Works in three stages: slide along a crossed wall, push the body clear of walls and posts, then
// refuse sudden height changes. When no stage finds a way, the walker stays at `from`.
glm::vec3 WalkSpace::resolve(const glm::vec3& from, const glm::vec3& to) const {
    const glm::vec2 a(from.x, from.z);
    glm::vec2 b(to.x, to.z);
    for (const Wall& w : walls) {
        if (!_cross(a, b, w.first, w.second)) continue;
        glm::vec2 dir = w.second - w.first;
        const float len = glm::length(dir);
        if (len > 1e-9f) {
            dir /= len;
            // Keeps only the part of the move that runs along the wall, measured from the start
            // point.
            b = a + dir * glm::dot(b - a, dir);
        } else {
            b = a;
        }
        if (_crosses_any(a, b)) return from;
        break;
    }
    // A second pass is made because pushing out of one piece can push the body into another
    // handled earlier.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Wall& w : walls) {
            const glm::vec2 c = _closest(b, w.first, w.second);
            const float d = glm::length(b - c);
            // Scales the offset out to BODY: at distance 0.14 it is doubled to 0.28. The lower
            // bound avoids dividing by zero when the point lies on the wall itself.
            if (d > 0.00001f && d < BODY) b = c + (b - c) * (BODY / d);
        }
        for (const glm::vec3& p : posts) {
            const glm::vec2 centre(p.x, p.y);
            const float r = p.z + BODY;
            const float d = glm::length(b - centre);
            if (d > 0.00001f && d < r) b = centre + (b - centre) * (r / d);
        }
    }
    // The pushes may have carried the point through a wall, so the whole move is tested again.
    if (_crosses_any(a, b)) return from;
    if (_drop(from, b)) {
        // At an edge the move is tried along world x alone, then along z alone, so a slanting
        // approach can still slip along it.
        const glm::vec2 only_x(b.x, a.y), only_z(a.x, b.y);
        if (!_drop(from, only_x) && !_crosses_any(a, only_x))
            b = only_x;
        else if (!_drop(from, only_z) && !_crosses_any(a, only_z))
            b = only_z;
        else
            return from;
    }
    // The height asked for passes through unchanged; fitting it to the ground is left to the
    // caller.
    return {b.x, to.y, b.y};
}

// A move that was bent aside counts as blocked too, once it ends more than 0.02 from its goal.
bool WalkSpace::blocked(const glm::vec3& from, const glm::vec3& to) const {
    const glm::vec3 r = resolve(from, to);
    return glm::length(glm::vec2(r.x - to.x, r.z - to.z)) > 0.02f;
}

// The result points into `seats`, so adding a seat may leave it dangling. A seat exactly at
// `reach` is not taken, and of equally near ones the first stored wins.
const WalkSpace::Seat* WalkSpace::seat_near(const glm::vec3& p, float reach) const {
    const Seat* kept = nullptr;
    float best = reach;
    for (const Seat& s : seats) {
        const float d = glm::length(glm::vec2(s.pos.x - p.x, s.pos.z - p.z));
        if (d < best && std::fabs(s.pos.y - p.y) < 1.5f) {
            best = d;
            kept = &s;
        }
    }
    return kept;
}

glm::vec2 WalkSpace::_closest(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    const glm::vec2 ab = b - a;
    // The floor under the divisor lets a wall of no length yield its first end instead of dividing
    // by zero.
    const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-9f), 0.0f, 1.0f);
    return a + ab * t;
}

float WalkSpace::_seg_dist(glm::vec2 p, glm::vec2 a, glm::vec2 b) { return glm::length(p - _closest(p, a, b)); }

// Solves for the shares t and u along both segments; touching at an end counts as crossing.
// Parallel segments report false, even when they overlap.
bool WalkSpace::_cross(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d) {
    const glm::vec2 r = b - a, s = d - c;
    const float den = cross2(r, s);
    if (std::fabs(den) < 1e-9f) return false;
    const float t = cross2(c - a, s) / den;
    const float u = cross2(c - a, r) / den;
    return t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f;
}

} // namespace hv
