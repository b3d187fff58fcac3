#pragma once
#include <glm/glm.hpp>

namespace hv {

// The lake's gentle swell, one formula shared by everything that floats,
// wades or asks how deep the water is.
class Waves {
public:
    // Metres above (or below) the lake level at (x, z) at time t seconds.
    static float height(float x, float z, float t);
    // The slope of the swell there: (dh/dx, dh/dz).
    static glm::vec2 tilt(float x, float z, float t);
};

} // namespace hv
