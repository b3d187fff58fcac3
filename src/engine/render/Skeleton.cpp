/*
 * Keeps bones, local poses and an optional override in arrays that share one bone index. Changing
 * a pose or adding a bone only sets `_dirty`; the global transforms are rebuilt when `bone_global`
 * or `skin_matrices` next asks for them. `process` then uses those globals to place attachments
 * each frame.
 */
#include "engine/render/Skeleton.h"

#include "engine/render/BoneAttachment.h"

namespace hv {

bool Skeleton::add_bone(const std::string& name, int parent, const glm::mat4& rest) {
    // A parent equal to the current count would be the new bone itself, so it is refused too;
    // `recompute` relies on this order.
    if (parent < -1 || parent >= int(_bones.size())) return false;
    _bones.push_back({name, parent, rest});
    _pose.push_back(rest);
    // An override has one matrix per bone, so with a bone more it would be indexed past its end.
    _override.clear();
    _dirty = true;
    return true;
}

int Skeleton::find_bone(const std::string& name) const {
    for (size_t i = 0; i < _bones.size(); ++i)
        if (_bones[i].name == name) return int(i);
    return -1;
}

void Skeleton::set_bone_pose(int bone, const glm::mat4& local) {
    if (bone < 0 || bone >= int(_pose.size())) return;
    // While an override is set this is stored but not shown; it appears once the override is
    // cleared.
    _pose[size_t(bone)] = local;
    _dirty = true;
}

glm::mat4 Skeleton::bone_pose(int bone) const {
    if (bone < 0 || bone >= int(_pose.size())) return glm::mat4(1.0f);
    return _override.empty() ? _pose[size_t(bone)] : _override[size_t(bone)];
}

void Skeleton::reset_pose() {
    for (size_t i = 0; i < _bones.size(); ++i)
        _pose[i] = _bones[i].rest;
    _dirty = true;
}

void Skeleton::set_pose_override(const std::vector<glm::mat4>& locals) {
    if (locals.size() != _bones.size()) return;
    _override = locals;
    _dirty = true;
}

void Skeleton::clear_pose_override() {
    _override.clear();
    _dirty = true;
}

void Skeleton::recompute() const {
    if (!_dirty) return;
    _global.resize(_bones.size());
    // One forward pass is enough: a parent's global is already final when its child reads it.
    for (size_t i = 0; i < _bones.size(); ++i) {
        glm::mat4 local = _override.empty() ? _pose[i] : _override[i];
        int p = _bones[i].parent;
        _global[i] = p >= 0 ? _global[size_t(p)] * local : local;
    }
    _dirty = false;
}

glm::mat4 Skeleton::bone_global(int bone) const {
    if (bone < 0 || bone >= int(_bones.size())) return glm::mat4(1.0f);
    recompute();
    return _global[size_t(bone)];
}

void Skeleton::skin_matrices(const std::vector<int>& bones, const std::vector<glm::mat4>& inverse_binds,
                             std::vector<glm::mat4>& out) const {
    recompute();
    out.resize(bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        glm::mat4 g = (bones[i] >= 0 && bones[i] < int(_global.size())) ? _global[size_t(bones[i])] : glm::mat4(1.0f);
        // A slot without an inverse bind uses the bone's global alone; a bad bone index counts as
        // identity.
        out[i] = i < inverse_binds.size() ? g * inverse_binds[i] : g;
    }
}

void Skeleton::process(double) { update_attachments(); }

void Skeleton::update_attachments() {
    for (const auto& child : children()) {
        auto* att = dynamic_cast<BoneAttachment*>(child.get());
        if (!att) continue;
        int b = find_bone(att->bone_name);
        // An attachment naming an unknown bone keeps its last transform.
        if (b >= 0) att->set_transform(bone_global(b));
    }
}

} // namespace hv
