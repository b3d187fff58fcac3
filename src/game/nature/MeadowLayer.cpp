#include "game/nature/MeadowLayer.h"

#include <algorithm>
#include <cmath>

#include "game/nature/Meadow.h"

namespace hv {

void MeadowLayer::setup(const Meadow* meadow, const Shape& shape) {
    _meadow = meadow;
    _shape = shape;
    _offsets = Meadow::lattice(shape);
    // Nearest first: the clumps then draw front to back and the near blades hide
    // the far ones before they are shaded.
    std::stable_sort(_offsets.begin(), _offsets.end(), [](const glm::ivec2& a, const glm::ivec2& b) {
        return a.x * a.x + a.y * a.y < b.x * b.x + b.y * b.y;
    });
    int n = 0;
    for (const glm::ivec2& o : _offsets)
        n = std::max({n, std::abs(o.x), std::abs(o.y)});
    // The lattice spans 2n + 1 cells a side, so a ring that wide never holds two
    // cells the camera needs at once.
    _side = _offsets.empty() ? 0 : 2 * n + 1;
    _ring.assign(size_t(_side) * size_t(_side), Slot());
    _worked = 0;
    edit_instances().clear();
}

void MeadowLayer::forget() {
    for (Slot& s : _ring)
        s.known = false;
}

void MeadowLayer::forget_near(float x, float z, float radius) {
    const float r = radius + _shape.cell;
    for (Slot& s : _ring)
        if (s.known && glm::length(glm::vec2(s.clump.foot.x - x, s.clump.foot.z - z)) <= r) s.known = false;
}

const MeadowLayer::Clump& MeadowLayer::_cell(int ix, int iz) {
    const int sx = ((ix % _side) + _side) % _side, sz = ((iz % _side) + _side) % _side;
    Slot& s = _ring[size_t(sz) * size_t(_side) + size_t(sx)];
    if (!s.known || s.cell != glm::ivec2(ix, iz)) {
        s.cell = {ix, iz};
        s.clump = _meadow->clump_at(_shape, ix, iz);
        s.known = true;
        ++_worked;
    }
    return s.clump;
}

void MeadowLayer::prepare_view(const glm::vec3& camera_pos, const glm::mat4& view_proj) {
    std::vector<Instance>& out = edit_instances();
    out.clear();
    if (!_meadow || _offsets.empty() || !(_shape.cell > 0.0f) || !std::isfinite(camera_pos.x) ||
        !std::isfinite(camera_pos.z)) {
        clear_custom_aabb();
        return;
    }
    // The view's side, bottom, top and near planes (the reach is far nearer than
    // the far plane), each scaled to unit normal so a sphere can be tested.
    const glm::mat4 t = glm::transpose(view_proj);
    glm::vec4 planes[5] = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2]};
    for (glm::vec4& p : planes) {
        const float len = glm::length(glm::vec3(p));
        p = len > 0.0f ? p / len : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    }
    // A clump is at most 0.74 size wide and 0.69 size tall; the sphere round its
    // middle holds it with its sway.
    const float lift = 0.34f * _shape.size, radius = 0.6f * _shape.size + 0.25f;
    const double cx = std::floor(double(camera_pos.x) / _shape.cell),
                 cz = std::floor(double(camera_pos.z) / _shape.cell);
    if (std::fabs(cx) > 1.0e8 || std::fabs(cz) > 1.0e8) {
        clear_custom_aabb();
        return;
    }
    const int ix = int(cx), iz = int(cz);
    const float reach2 = _shape.reach * _shape.reach, inner2 = _shape.inner * _shape.inner;
    glm::vec3 lo(INFINITY), hi(-INFINITY);
    for (const glm::ivec2& o : _offsets) {
        const Clump& k = _cell(ix + o.x, iz + o.y);
        if (!k.grows) continue;
        const float dx = k.foot.x - camera_pos.x, dz = k.foot.z - camera_pos.z;
        const float d2 = dx * dx + dz * dz;
        if (d2 > reach2 || d2 < inner2) continue;
        const glm::vec3 mid = k.foot + glm::vec3(0.0f, lift, 0.0f);
        bool seen = true;
        for (const glm::vec4& p : planes)
            if (glm::dot(glm::vec3(p), mid) + p.w < -radius) {
                seen = false;
                break;
            }
        if (!seen) continue;
        Instance in;
        const float cs = std::cos(k.turn), sn = std::sin(k.turn);
        in.transform[0] = glm::vec4(k.wide * cs, 0.0f, k.wide * sn, 0.0f);
        in.transform[1] = glm::vec4(0.0f, k.tall, 0.0f, 0.0f);
        in.transform[2] = glm::vec4(-k.wide * sn, 0.0f, k.wide * cs, 0.0f);
        in.transform[3] = glm::vec4(k.foot, 1.0f);
        in.color = glm::vec4(k.tint, 1.0f);
        out.push_back(in);
        lo = glm::min(lo, mid - glm::vec3(radius));
        hi = glm::max(hi, mid + glm::vec3(radius));
    }
    if (out.empty())
        clear_custom_aabb();
    else
        set_custom_aabb(Aabb(lo, hi));
}

} // namespace hv
