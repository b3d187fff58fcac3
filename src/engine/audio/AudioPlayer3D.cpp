#include "engine/audio/AudioPlayer3D.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

namespace hv {

void AudioPlayer3D::set_unit_size(float m) {
    if (std::isfinite(m) && m > 0.0f) _unit_size = m;
}

void AudioPlayer3D::set_max_distance(float m) {
    if (std::isfinite(m)) _max_distance = std::max(0.0f, m);
}

bool AudioPlayer3D::gains_for(const glm::mat4& listener, float& gl, float& gr) const {
    gl = gr = 0.0f;
    const glm::vec3 src = global_position();
    const glm::vec3 ear = glm::vec3(listener[3]);
    const float dist = glm::length(src - ear);
    if (!std::isfinite(dist)) return false;
    if (_max_distance > 0.0f && dist > _max_distance) return false;
    const float att = _unit_size / std::max(dist, _unit_size);
    // Pan by how far the sound lies to the listener's right, on a constant-power
    // curve scaled so a sound straight ahead keeps full volume on both sides.
    float pan = 0.0f;
    if (dist > 1e-4f) {
        glm::vec3 right = glm::vec3(listener[0]);
        const float rl = glm::length(right);
        if (rl > 1e-6f) pan = std::clamp(glm::dot(src - ear, right / rl) / dist, -1.0f, 1.0f);
    }
    const float a = (pan + 1.0f) * float(M_PI) * 0.25f;
    gl = att * std::min(1.0f, std::cos(a) * float(M_SQRT2));
    gr = att * std::min(1.0f, std::sin(a) * float(M_SQRT2));
    return true;
}

} // namespace hv
