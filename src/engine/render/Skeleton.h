#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"

namespace hv {

// Bones on the CPU. Each bone has a parent (-1 for roots, parents before
// children), a rest transform and a local pose (rest until posed). A whole-pose
// override replaces local poses for as long as it is set. Bone transforms are
// relative to the skeleton node; BoneAttachment children follow their bone.
class Skeleton : public Node3D {
public:
    struct Bone {
        std::string name;
        int parent = -1;
        glm::mat4 rest{1.0f};
    };

    explicit Skeleton(std::string name = "Skeleton") : Node3D(std::move(name)) {}

    // Refuses (false) a bone whose parent is not an earlier bone.
    bool add_bone(const std::string& name, int parent, const glm::mat4& rest);
    int bone_count() const { return int(_bones.size()); }
    int find_bone(const std::string& name) const;
    const Bone& bone(int i) const { return _bones.at(size_t(i)); }

    void set_bone_pose(int bone, const glm::mat4& local);
    glm::mat4 bone_pose(int bone) const;
    void reset_pose();
    // Local poses for every bone at once (wrong size: ignored).
    void set_pose_override(const std::vector<glm::mat4>& locals);
    void clear_pose_override();
    bool has_pose_override() const { return !_override.empty(); }

    // Bone transform relative to the skeleton (rest chain when unposed).
    glm::mat4 bone_global(int bone) const;
    // Matrices for skinning: bone_global * inverse_bind for each listed bone.
    void skin_matrices(const std::vector<int>& bones, const std::vector<glm::mat4>& inverse_binds,
                       std::vector<glm::mat4>& out) const;

    void process(double dt) override;
    // Moves attachments onto their bones now (also done every frame).
    void update_attachments();

private:
    void recompute() const;
    std::vector<Bone> _bones;
    std::vector<glm::mat4> _pose;
    std::vector<glm::mat4> _override;
    mutable std::vector<glm::mat4> _global;
    mutable bool _dirty = true;
};

} // namespace hv
