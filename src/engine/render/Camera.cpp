/*
 * Turns the camera's fields into a projection matrix and world-space rays, with the same fov clamp
 * in both.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace hv {

glm::mat4 Camera::projection(float aspect) const {
    float n = std::max(near, 1e-4f);
    float f = std::max(far, n * 1.001f);
    glm::mat4 p = glm::perspective(std::clamp(fov, 0.01f, 3.1f), std::max(aspect, 1e-4f), n, f);
    // Shift the image after projection: ndc += 2 * offset.
    glm::mat4 shift(1.0f);
    // Column 3 is multiplied by w, so the shift is equal at every depth: 0.25 adds 0.5 in ndc.
    shift[3][0] = 2.0f * view_offset.x;
    shift[3][1] = 2.0f * view_offset.y;
    return shift * p;
}

glm::vec3 Camera::ray_direction(glm::vec2 s, float aspect) const {
    float t = std::tan(std::clamp(fov, 0.01f, 3.1f) * 0.5f);
    // The centre (0.5, 0.5) gives (0, 0, -1); s.y = 0 gives +t, the top edge.
    glm::vec3 d((s.x * 2.0f - 1.0f) * t * aspect, (1.0f - s.y * 2.0f) * t, -1.0f);
    return glm::normalize(glm::mat3(global_transform()) * d);
}

} // namespace hv
