#include "game/nature/ForestBatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hv {

namespace {

// Room round each plant's bounds for its sway in a storm.
constexpr float SWAY_ROOM = 1.0f;
// And for the most a thinned card grows.
constexpr float THIN_ROOM = 1.42f;
// The step the thinning's camera moves in, in metres.
constexpr float THIN_STEP = 4.0f;

} // namespace

uint16_t ForestBatch::pack_tint(float v) {
    if (!std::isfinite(v)) return 65535;
    return uint16_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535.0f));
}

InstancedBatch::Instance ForestBatch::instance_of(const Plant& p, const glm::mat4& place, bool identity) {
    Instance in;
    const float s = p.scale, c = std::cos(p.yaw), sn = std::sin(p.yaw);
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(s * c, 0.0f, -s * sn, 0.0f);
    m[1] = glm::vec4(0.0f, s, 0.0f, 0.0f);
    m[2] = glm::vec4(s * sn, 0.0f, s * c, 0.0f);
    m[3] = glm::vec4(p.at, 1.0f);
    in.transform = identity ? m : m * place;
    in.color = glm::vec4(unpack_tint(p.tint[0]), unpack_tint(p.tint[1]), unpack_tint(p.tint[2]), 1.0f);
    return in;
}

ForestBatch::ForestBatch(std::string name, std::shared_ptr<Mesh> mesh, std::shared_ptr<const Plants> plants,
                         const glm::mat4& place, bool identity)
    : InstancedBatch(std::move(name), std::move(mesh)), _plants(std::move(plants)), _place(place), _identity(identity) {
    if (this->mesh()) {
        const Aabb box = identity ? this->mesh()->aabb() : this->mesh()->aabb().transformed(place);
        if (!box.empty()) {
            _mid = box.center();
            // The middle turns with the plant: the radius takes in its offset too.
            _radius = glm::length(box.size()) * 0.5f + glm::length(glm::vec2(_mid.x, _mid.z));
        }
    }
}

void ForestBatch::fill_all() {
    const size_t n = _plants ? _plants->size() : 0;
    clear_custom_aabb();
    std::vector<Instance>& out = edit_instances();
    out.resize(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = instance_of((*_plants)[i], _place, _identity);
    // The whole group's bounds, kept while the views pick.
    set_custom_aabb(local_aabb());
    _all = true;
    _picked.clear();
}

float ForestBatch::kept_share(float distance, float from) {
    if (!(distance > from)) return 1.0f;
    const float half = from * (THIN_HALF / THIN_FROM), quarter = from * (THIN_QUARTER / THIN_FROM);
    if (distance < half) return 1.0f - 0.5f * (distance - from) / (half - from);
    if (distance < quarter) return 0.5f - 0.25f * (distance - half) / (quarter - half);
    return 0.25f;
}

float ForestBatch::kept_growth(float share) {
    // Half the plants a fifth larger, a quarter of them two fifths.
    return share < 1.0f ? std::pow(std::max(share, 0.25f), -0.25f) : 1.0f;
}

float ForestBatch::rank_of(const Plant& p, size_t i) {
    uint32_t bits[3];
    std::memcpy(bits, &p.at, sizeof(bits));
    uint32_t h = uint32_t(i) * 0x9E3779B9u;
    for (uint32_t b : bits) {
        h ^= b + 0x7F4A7C15u + (h << 6) + (h >> 2);
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
    }
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return float(h >> 8) / 16777216.0f;
}

void ForestBatch::plant_changed(size_t i) {
    if (!_plants || i >= _plants->size()) return;
    if (_all) {
        if (i < instance_count()) set_instance_transform(i, instance_of((*_plants)[i], _place, _identity).transform);
        return;
    }
    // The next view picks afresh.
    _picked.push_back(UINT32_MAX);
}

void ForestBatch::prepare_view(const glm::vec3& camera_pos, const glm::mat4& view_proj) {
    if (!_plants) return;
    _scratch.clear();
    bool grown = false;
    // A group this view leaves out by distance or by its bounds picks nothing;
    // the same tests as the render list's, on the same bounds.
    const glm::mat4 model = global_transform();
    const Aabb world = local_aabb().transformed(model);
    const float range_distance = visibility_range_to_bounds() && !world.empty()
                                     ? glm::distance(glm::clamp(camera_pos, world.min, world.max), camera_pos)
                                     : glm::distance(glm::vec3(model[3]), camera_pos);
    const bool in_range = !world.empty() && in_visibility_range(range_distance) && in_visibility_gate(camera_pos);
    // The camera in the batch's own frame, for the thinning's distances, held to
    // a grid of THIN_STEP: a driving camera changes the picks and the grown
    // sizes a few times a second rather than every frame.
    const glm::vec3 eye =
        thinning() ? THIN_STEP * glm::round(glm::vec3(glm::inverse(model) * glm::vec4(camera_pos, 1.0f)) / THIN_STEP)
                   : glm::vec3(0.0f);
    if (in_range) {
        // The view's side, bottom, top and near planes in the batch's own frame,
        // each scaled to unit normal so a sphere can be tested.
        const glm::mat4 t = glm::transpose(view_proj * model);
        glm::vec4 planes[5] = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2]};
        for (glm::vec4& p : planes) {
            const float len = glm::length(glm::vec3(p));
            p = len > 0.0f ? p / len : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
        }
        const Plants& plants = *_plants;
        for (size_t i = 0; i < plants.size(); ++i) {
            const Plant& p = plants[i];
            if (!(p.scale > 0.0f)) continue;
            const glm::vec3 mid = p.at + glm::vec3(0.0f, p.scale * _mid.y, 0.0f);
            const float r = p.scale * _radius * (thinning() ? THIN_ROOM : 1.0f) + SWAY_ROOM;
            bool seen = true;
            for (const glm::vec4& pl : planes)
                if (glm::dot(glm::vec3(pl), mid) + pl.w < -r) {
                    seen = false;
                    break;
                }
            if (!seen) continue;
            if (thinning()) {
                const float share = kept_share(glm::distance(p.at, eye), _thin_from);
                if (share < 1.0f) {
                    if (rank_of(p, i) >= share) continue;
                    grown = true;
                }
            }
            _scratch.push_back(uint32_t(i));
        }
    }
    // The same plants as the last view's: the instances (and the buffer made of
    // them) stay as they are.
    // Grown plants keep their size only while the camera stays put.
    const bool same_growth = grown ? _grown && eye == _grown_from : !_grown;
    if (!_all && same_growth && _scratch == _picked) return;
    std::vector<Instance>& out = edit_instances();
    if (_all) {
        // Before the first pick the batch held every plant; give that room back.
        std::vector<Instance>().swap(out);
        out.reserve(_scratch.size());
    }
    out.resize(_scratch.size());
    for (size_t k = 0; k < _scratch.size(); ++k) {
        Plant p = (*_plants)[_scratch[k]];
        if (grown) p.scale *= kept_growth(kept_share(glm::distance(p.at, eye), _thin_from));
        out[k] = instance_of(p, _place, _identity);
    }
    _picked.swap(_scratch);
    _grown = grown;
    _grown_from = eye;
    _all = false;
}

} // namespace hv
