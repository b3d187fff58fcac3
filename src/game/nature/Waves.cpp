/*
 * Adds two travelling sine waves of 5.5 cm and 3.5 cm, so the surface stays within 9 cm of rest.
 * tilt is the exact derivative of height, so a changed constant must change in both.
 */
#include "game/nature/Waves.h"

#include <cmath>

namespace hv {

float Waves::height(float x, float z, float t) {
    return 0.055f * std::sin(0.9f * t + 0.045f * x + 0.038f * z) +
           0.035f * std::sin(1.27f * t + 0.021f * x - 0.063f * z + 1.7f);
}

glm::vec2 Waves::tilt(float x, float z, float t) {
    const float a = std::cos(0.9f * t + 0.045f * x + 0.038f * z) * 0.055f;
    const float b = std::cos(1.27f * t + 0.021f * x - 0.063f * z + 1.7f) * 0.035f;
    return {a * 0.045f + b * 0.021f, a * 0.038f - b * 0.063f};
}

} // namespace hv
