#include "engine/render/Mesh.h"

#include <cmath>

#include "engine/core/Log.h"

namespace hv {

bool Mesh::finalize() {
    const size_t n = positions.size();
    auto fits = [n](size_t s) { return s == 0 || s == n; };
    bool ok = n <= 0xffffffffu && fits(normals.size()) && fits(uvs.size()) && fits(colors.size()) &&
              fits(tangents.size()) && fits(joints.size()) && fits(weights.size()) && joints.size() == weights.size();
    if (ok && !indices.empty() && indices.size() % 3 != 0) ok = false;
    if (ok && indices.empty() && n % 3 != 0) ok = false;
    for (uint32_t i : indices)
        if (i >= n) {
            ok = false;
            break;
        }
    for (const auto& p : positions)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            ok = false;
            break;
        }
    if (!ok) {
        Log::warning("render: mesh '" + name + "' has bad arrays or indices; dropped");
        positions.clear();
        normals.clear();
        uvs.clear();
        colors.clear();
        tangents.clear();
        joints.clear();
        weights.clear();
        indices.clear();
        _aabb = Aabb();
        mark_dirty();
        return false;
    }
    _aabb = Aabb();
    for (const auto& p : positions)
        _aabb.expand(p);
    mark_dirty();
    return true;
}

void Mesh::generate_normals() {
    normals.assign(positions.size(), glm::vec3(0.0f));
    size_t count = indices.empty() ? positions.size() : indices.size();
    for (size_t t = 0; t + 2 < count; t += 3) {
        uint32_t a = indices.empty() ? uint32_t(t) : indices[t];
        uint32_t b = indices.empty() ? uint32_t(t + 1) : indices[t + 1];
        uint32_t c = indices.empty() ? uint32_t(t + 2) : indices[t + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        glm::vec3 fn = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += fn;
        normals[b] += fn;
        normals[c] += fn;
    }
    for (auto& nrm : normals) {
        float l = glm::length(nrm);
        nrm = l > 1e-12f ? nrm / l : glm::vec3(0, 1, 0);
    }
    mark_dirty();
}

} // namespace hv
