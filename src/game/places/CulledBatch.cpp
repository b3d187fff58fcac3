/*
 * Keeps every copy's transform and box, and rebuilds the batch's instance list when a view's pick
 * differs from the one before. add_copy and prepare_view share one invariant: _shown[k] is the
 * index of the copy held in instance slot k, so the two must change together.
 */
#include "game/places/CulledBatch.h"

namespace hv {

void CulledBatch::add_copy(const glm::mat4& xf) {
    _copies.push_back(xf);
    _boxes.push_back(mesh() ? mesh()->aabb().transformed(xf) : Aabb());
    // Drawn until a view picks.
    _shown.push_back(static_cast<uint32_t>(_copies.size() - 1));
    const size_t i = instance_count();
    set_instance_count(i + 1);
    set_instance_transform(i, xf);
}

void CulledBatch::prepare_view(const glm::vec3& camera_pos, const glm::mat4& view_proj) {
    // The view's six planes, as the render list culls with them.
    const glm::mat4 t = glm::transpose(view_proj);
    // Only the sign of the plane test counts, so the planes need no normalising.
    const glm::vec4 planes[6] = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    const glm::mat4 to_world = global_transform();
    const float reach = visibility_range_end();
    const float cap = visibility_cap();
    _want.clear();
    for (size_t i = 0; i < _boxes.size(); ++i) {
        const Aabb box = _boxes[i].transformed(to_world);
        if (box.empty()) continue;
        const float d = glm::distance(glm::clamp(camera_pos, box.min, box.max), camera_pos);
        if ((reach > 0.0f && d >= reach) || (cap > 0.0f && d >= cap)) continue;
        const glm::vec3 lo = box.min - glm::vec3(VIEW_MARGIN), hi = box.max + glm::vec3(VIEW_MARGIN);
        bool inside = true;
        for (const glm::vec4& p : planes) {
            const glm::vec3 n(p);
            // The corner farthest along the plane's normal: if even that lies outside, the whole
            // box does.
            const glm::vec3 v(n.x >= 0.0f ? hi.x : lo.x, n.y >= 0.0f ? hi.y : lo.y, n.z >= 0.0f ? hi.z : lo.z);
            if (glm::dot(n, v) + p.w < 0.0f) {
                inside = false;
                break;
            }
        }
        if (inside) _want.push_back(static_cast<uint32_t>(i));
    }
    // Both lists run in ascending index order, so equal lists mean the same set and the instances
    // stay untouched.
    if (_want == _shown) return;
    _shown = _want;
    std::vector<Instance>& list = edit_instances();
    list.resize(_shown.size());
    for (size_t k = 0; k < _shown.size(); ++k) {
        list[k] = Instance();
        list[k].transform = _copies[_shown[k]];
    }
}

} // namespace hv
