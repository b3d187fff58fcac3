#pragma once
#include <functional>
#include <optional>

#include <glm/glm.hpp>

#include "game/people/Clips.h"

namespace hv {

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
