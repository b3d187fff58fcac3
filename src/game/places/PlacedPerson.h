#pragma once
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace hv {

// One person a place wants in its scene: posed by kind ("bench", "chai", "warm"
// ...), playing a baked clip, or walking a closed loop. A place never makes the
// figure itself: it hands each person to an `AddPerson`, which the world points
// at the visitors' registry (`people/Tourists::placer`).
struct PlacedPerson {
    std::string kind;
    std::string clip;   // non-empty: plays this clip
    glm::vec3 at{0.0f}; // world point (first point of the loop for walkers)
    float yaw = 0.0f;
    float seat_h = 0.46f;
    std::vector<glm::vec3> loop; // walkers only
    float speed = 0.0f;
    float start = 0.0f;
};

// Puts a person in the world; true when they came (false also without figures).
using AddPerson = std::function<bool(const PlacedPerson&)>;

} // namespace hv
