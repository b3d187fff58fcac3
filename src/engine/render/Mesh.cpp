#include "engine/render/Mesh.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/core/Log.h"

namespace hv {

namespace {

// Never destroyed: a mesh held by something static may go after it would.
std::vector<Mesh*>& waiting_for_gpu() {
    static auto* queue = new std::vector<Mesh*>();
    return *queue;
}

} // namespace

void Mesh::set_drops_arrays(bool on) {
    _drops_arrays = on;
    if (!on) {
        _leave_queue();
    } else if (_waiting_at == SIZE_MAX) {
        _waiting_at = waiting_for_gpu().size();
        waiting_for_gpu().push_back(this);
    }
}

void Mesh::_leave_queue() {
    if (_waiting_at == SIZE_MAX) return;
    std::vector<Mesh*>& q = waiting_for_gpu();
    q[_waiting_at] = q.back();
    q[_waiting_at]->_waiting_at = _waiting_at;
    q.pop_back();
    _waiting_at = SIZE_MAX;
}

Mesh* Mesh::next_waiting_for_gpu() {
    std::vector<Mesh*>& q = waiting_for_gpu();
    if (q.empty()) return nullptr;
    Mesh* m = q.back();
    m->_leave_queue();
    return m;
}

void Mesh::drop_arrays() {
    if (positions.empty() || skinned()) return;
    _kept_triangles = triangle_count();
    std::vector<glm::vec3>().swap(positions);
    std::vector<glm::vec3>().swap(normals);
    std::vector<glm::vec2>().swap(uvs);
    std::vector<glm::vec4>().swap(colors);
    std::vector<glm::vec4>().swap(tangents);
    std::vector<uint32_t>().swap(indices);
    _dropped = true;
}

bool Mesh::finalize() {
    // Nothing to check once the arrays went to the GPU; the bounds stay.
    if (arrays_dropped()) return true;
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
    // Arrays grown a vertex at a time hold up to twice what they use; a mesh
    // kept until it is first drawn (most of the world's) keeps only its bytes.
    auto fit = [](auto& v) {
        if (v.capacity() > v.size() + v.size() / 16) v.shrink_to_fit();
    };
    fit(positions);
    fit(normals);
    fit(uvs);
    fit(colors);
    fit(tangents);
    fit(joints);
    fit(weights);
    fit(indices);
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

bool Mesh::flat_shaded() const {
    const size_t n = positions.size();
    if (n < 3 || normals.size() != n) return false;
    const size_t count = indices.empty() ? n : indices.size();
    // Each corner belongs to faces of one plane (a smooth mesh shares corners
    // between faces that turn), and its normal is that plane's, within the few
    // degrees a hand-made normal may be off.
    std::vector<glm::vec3> plane(n, glm::vec3(0.0f));
    for (size_t t = 0; t + 2 < count; t += 3) {
        const uint32_t a = indices.empty() ? uint32_t(t) : indices[t];
        const uint32_t b = indices.empty() ? uint32_t(t + 1) : indices[t + 1];
        const uint32_t c = indices.empty() ? uint32_t(t + 2) : indices[t + 2];
        if (a >= n || b >= n || c >= n) return false;
        const glm::vec3 fn = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        const float len = glm::length(fn);
        if (!(len > 1e-12f)) continue; // a sliver has no plane of its own
        const glm::vec3 f = fn / len;
        for (uint32_t v : {a, b, c}) {
            if (!(glm::dot(normals[v], f) > 0.99f)) return false;
            if (plane[v] == glm::vec3(0.0f))
                plane[v] = f;
            else if (!(glm::dot(plane[v], f) > 0.999f))
                return false;
        }
    }
    return true;
}

bool Mesh::weld_flat_into(Mesh& out) const {
    const size_t n = positions.size();
    // A smooth or mixed mesh would come out faceted, so it stays as it is.
    if (!tangents.empty() || flat_normals || !flat_shaded()) return false;
    const size_t count = indices.empty() ? n : indices.size();
    auto corner = [&](size_t k) { return indices.empty() ? uint32_t(k) : indices[k]; };
    // One vertex per distinct corner: position, uv, colour and skin all equal.
    struct Key {
        glm::vec3 p;
        glm::vec2 uv;
        glm::vec4 color;
        glm::u16vec4 joints;
        glm::vec4 weights;
    };
    auto key_of = [&](uint32_t v) {
        Key k;
        std::memset(&k, 0, sizeof k); // the padding too: the key is its bytes
        k.p = positions[v];
        if (!uvs.empty()) k.uv = uvs[v];
        if (!colors.empty()) k.color = colors[v];
        if (!joints.empty()) {
            k.joints = joints[v];
            k.weights = weights[v];
        }
        return std::string(reinterpret_cast<const char*>(&k), sizeof k);
    };
    std::unordered_map<std::string, uint32_t> seen;
    seen.reserve(n);
    std::vector<uint32_t> first;        // the old vertex each new one copies
    std::vector<uint32_t> remap(n, 0u); // old vertex -> new vertex
    for (uint32_t v = 0; v < n; ++v) {
        auto [it, added] = seen.emplace(key_of(v), uint32_t(first.size()));
        if (added) first.push_back(v);
        remap[v] = it->second;
    }
    // Worth it only where corners really are shared.
    if (first.size() * 4 > n * 3) return false;
    out.indices.resize(count);
    for (size_t k = 0; k < count; ++k)
        out.indices[k] = remap[corner(k)];
    auto pick = [&](const auto& from, auto& to) {
        to.clear();
        if (from.empty()) return;
        to.resize(first.size());
        for (size_t i = 0; i < first.size(); ++i)
            to[i] = from[first[i]];
    };
    pick(positions, out.positions);
    pick(uvs, out.uvs);
    pick(colors, out.colors);
    pick(joints, out.joints);
    pick(weights, out.weights);
    out.tangents.clear();
    out.generate_normals();
    out.flat_normals = true;
    out.mark_dirty();
    return true;
}

bool Mesh::weld_flat() {
    Mesh welded;
    if (!weld_flat_into(welded)) return false;
    positions.swap(welded.positions);
    normals.swap(welded.normals);
    uvs.swap(welded.uvs);
    colors.swap(welded.colors);
    joints.swap(welded.joints);
    weights.swap(welded.weights);
    indices.swap(welded.indices);
    flat_normals = true;
    mark_dirty();
    return true;
}

} // namespace hv
