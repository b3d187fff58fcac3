#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace hv {

// One sampled moment of a clip, or a blend of two: a rotation per clip bone
// (relative to the bone's rest local rotation), the hips offset in hip heights
// and the clip's bone list (shared with the library, people/Clips).
struct ClipSample {
    std::vector<glm::quat> q;
    glm::vec3 hips{0.0f};
    std::shared_ptr<const std::vector<std::string>> bones;
};
using ClipSamplePtr = std::shared_ptr<const ClipSample>;

// How a person should stand this frame, in rig space (origin on the ground at
// the standing point, forward -z, right +x, up +y; metres and radians). With
// `clip` set the clip plays and only the first four fields count; otherwise
// the joint angles and reach targets below pose the body procedurally.
struct PoseRecord {
    // --- clip mode
    ClipSamplePtr clip;
    float lift = 0.0f;
    // Ground height at a rig-space point relative to the rig's origin; empty: no correction.
    std::function<float(const glm::vec3&)> ground;
    float toe_guard = 0.0f;

    // --- procedural mode
    std::optional<glm::vec3> hips; // default (0, hip_height, 0)
    float twist = 0.0f;
    float roll = 0.0f;
    float lean = 0.0f;
    float curl = 0.0f;
    float chest_twist = 0.0f;
    float chest_roll = 0.0f;
    float head_yaw = 0.0f;
    float head_pitch = 0.0f;
    float grip_l = 0.25f;
    float grip_r = 0.25f;
    glm::vec3 foot_l{-0.1f, 0.0f, 0.0f};
    glm::vec3 foot_r{0.1f, 0.0f, 0.0f};
    float toe_l = 0.0f;
    float toe_r = 0.0f;
    float knee_out = 0.15f;
    float knee_up = 0.0f;
    std::optional<glm::vec3> hand_l, hand_r;
    std::optional<glm::vec3> reach_l, reach_r;
    float swing_l = 0.0f;
    float swing_r = 0.0f;
    float elbow_out = 0.35f;
};

} // namespace hv
