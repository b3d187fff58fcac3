#pragma once
#include <glm/glm.hpp>

namespace hv {

// The air around a view: background sky, ambient light, fog and exposure.
// The sky is procedural: a gradient from horizon to zenith, a ground colour
// below the horizon and a sun disc towards the view's sun; the fields are its
// uniforms and can change every frame.
struct Environment {
    enum class Background { SKY, COLOR };
    Background background = Background::SKY;
    glm::vec3 clear_color{0.0f};

    glm::vec3 sky_top{0.22f, 0.42f, 0.78f};
    glm::vec3 sky_horizon{0.66f, 0.78f, 0.90f};
    glm::vec3 ground_color{0.30f, 0.28f, 0.25f};
    float sky_curve = 0.25f;     // how fast the gradient leaves the horizon
    float sun_disc_size = 0.02f; // radians
    float sky_energy = 1.0f;

    glm::vec3 ambient_color{0.45f, 0.5f, 0.6f};
    float ambient_energy = 0.4f;

    // Exponential distance fog: amount = 1 - exp(-density * distance).
    bool fog_enabled = false;
    glm::vec3 fog_color{0.7f, 0.76f, 0.82f};
    float fog_density = 0.001f;
    // 0: plain fog colour; 1: the sky colour behind the fogged point.
    float fog_sky_tint = 0.0f;

    bool tonemap_aces = true;
    float exposure = 1.0f;
};

} // namespace hv
