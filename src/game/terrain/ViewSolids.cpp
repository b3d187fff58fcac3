/*
 * Keeps oriented boxes and upright ellipsoid crowns, and answers how far a ray travels before it
 * enters one. Boxes sit in a flat list that a query scans whole, while crowns are filed by the x/z
 * cell of their centre so that a query reads just the cells around the ray. Both queries return
 * `reach` when nothing nearer is hit, so one's result can be passed as the other's reach.
 */
#include "game/terrain/ViewSolids.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace hv {

void ViewSolids::add_box(const glm::mat4& xf, const glm::vec3& size, const glm::vec3& at, float yaw) {
    // Written as a negated test so that a NaN size is turned away along with zero and negative
    // ones.
    if (!(size.x > 0.0f && size.y > 0.0f && size.z > 0.0f)) return;
    const glm::mat4 local = glm::rotate(glm::translate(glm::mat4(1.0f), at), yaw, glm::vec3(0.0f, 1.0f, 0.0f));
    // The inverse is stored so that a query can move the ray into the box's own axes, centred on
    // the origin.
    boxes.push_back({glm::inverse(xf * local), size * 0.5f});
}

void ViewSolids::add_crown(const glm::vec3& centre, float radius, float half_height) {
    if (!(radius > 0.0f && half_height > 0.0f) || !std::isfinite(centre.x + centre.y + centre.z)) return;
    crowns.add(int(std::floor(centre.x / CELL)), int(std::floor(centre.z / CELL)),
               {centre.x, centre.y, centre.z, radius, half_height});
}

void ViewSolids::drop_crowns(const std::vector<glm::vec3>& trunks) {
    // Every crown standing on one of the trunks goes.
    std::vector<std::pair<uint64_t, glm::vec2>> at;
    at.reserve(trunks.size());
    // A trunk's y holds the world z here; the cell must be floored just as in `add_crown` or the
    // crown is not found.
    for (const glm::vec3& t : trunks)
        at.push_back({CrownGrid::pack(int(std::floor(t.x / CELL)), int(std::floor(t.y / CELL))), {t.x, t.y}});
    crowns.erase_marked(std::move(at), [](const float* c, const glm::vec2& t) {
        return std::fabs(c[0] - t.x) < 1e-3f && std::fabs(c[2] - t.y) < 1e-3f;
    });
}

float ViewSolids::first_box(const glm::vec3& from, const glm::vec3& dir, float reach) const {
    float best = reach;
    for (const Box& b : boxes) {
        const glm::vec3 o = glm::vec3(b.inv * glm::vec4(from, 1.0f));
        // The direction is not renormalised, so distances along it stay in the caller's units even
        // if the box is scaled.
        const glm::vec3 d = glm::mat3(b.inv) * dir;
        // Slabs: where the ray is inside all three.
        float enter = -1e9f, leave = 1e9f;
        bool miss = false;
        for (int k = 0; k < 3 && !miss; ++k) {
            if (std::fabs(d[k]) < 1e-7f) {
                miss = o[k] < -b.half[k] || o[k] > b.half[k];
                continue;
            }
            float t0 = (-b.half[k] - o[k]) / d[k], t1 = (b.half[k] - o[k]) / d[k];
            if (t0 > t1) std::swap(t0, t1);
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
        }
        // A negative entry means the box is behind or the ray starts inside it; neither counts as
        // a hit.
        if (miss || enter > leave || enter < 0.0f) continue;
        best = std::min(best, enter);
    }
    return best;
}

float ViewSolids::first_crown(const glm::vec3& from, const glm::vec3& dir, float reach) const {
    if (crowns.empty()) return reach;
    float best = reach;
    const glm::vec3 to = from + dir * reach;
    // Crowns reach a few metres past their cell, so one cell more all round.
    const int x0 = int(std::floor(std::min(from.x, to.x) / CELL)) - 1,
              x1 = int(std::floor(std::max(from.x, to.x) / CELL)) + 1;
    const int z0 = int(std::floor(std::min(from.z, to.z) / CELL)) - 1,
              z1 = int(std::floor(std::max(from.z, to.z) / CELL)) + 1;
    for (int cx = x0; cx <= x1; ++cx)
        for (int cz = z0; cz <= z1; ++cz) {
            const CrownGrid::Floats c = crowns.find(cx, cz);
            // Five floats a crown, in the order `add_crown` packs them: centre x, y, z, radius,
            // half height.
            for (size_t i = 0; i + 4 < c.size(); i += 5) {
                // In the crown's own units it is a unit sphere.
                const glm::vec3 scale(1.0f / c[i + 3], 1.0f / c[i + 4], 1.0f / c[i + 3]);
                const glm::vec3 o = (from - glm::vec3(c[i], c[i + 1], c[i + 2])) * scale;
                const glm::vec3 d = dir * scale;
                const float a = glm::dot(d, d), bh = glm::dot(o, d), cc = glm::dot(o, o) - 1.0f;
                if (cc <= 0.0f || a < 1e-12f) continue; // starts inside, or no ray
                const float disc = bh * bh - a * cc;
                if (disc < 0.0f) continue;
                // The nearer root; from 5 units before a unit sphere, a = 1, bh = -5, cc = 24,
                // giving t = 4.
                const float t = (-bh - std::sqrt(disc)) / a;
                if (t >= 0.0f && t < best) best = t;
            }
        }
    return best;
}

} // namespace hv
