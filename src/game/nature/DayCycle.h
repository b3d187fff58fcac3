#pragma once
#include <array>
#include <string>

#include <glm/glm.hpp>

namespace hv {

// The hour of day turned into light: the sky tables keyed by hour, their
// blending, and everything one hour asks of the sun, the sky, the ambient
// light, the fog, the street lamps, the headlights and the lake. Pure
// arithmetic, so the world applies it and tests read it without a scene.
class DayCycle {
public:
    static constexpr int KEY_COUNT = 9;
    using ColourRow = std::array<glm::vec4, KEY_COUNT>;
    using FloatRow = std::array<float, KEY_COUNT>;

    static const FloatRow SKY_KEYS;
    static const ColourRow SKY_TOP;
    static const ColourRow SKY_HOR;
    static const ColourRow SUN_COL;
    static const FloatRow SUN_EN;
    static const FloatRow AMB_EN;

    // The lamps are wanted before this hour and after the evening one.
    static constexpr float HEADLIGHTS_MORNING = 6.4f;
    static constexpr float HEADLIGHTS_EVENING = 17.9f;

    // Everything one hour sets.
    struct Look {
        float hour = 0.0f;
        float elevation = 0.0f;             // -1 midnight .. 1 noon
        float azimuth_deg = 0.0f;           // the sun's yaw
        float pitch_deg = 0.0f;             // the sun's pitch, negative: shining down
        glm::vec3 shine{0.0f, -1.0f, 0.0f}; // the direction the light travels
        glm::vec3 to_sun{0.0f, 1.0f, 0.0f};
        glm::vec4 sun_colour{1.0f};
        float sun_energy = 1.0f;
        glm::vec4 top{0.0f}, horizon{0.0f}, sun_tint{1.0f};
        float day = 1.0f;        // 0 night .. 1 day
        float sky_energy = 1.0f; // 0.25 .. 1
        glm::vec4 ground_bottom{0.0f};
        glm::vec4 cloud_light{1.0f};
        glm::vec4 cloud_shadow{0.5f};
        float star_amount = 0.0f;
        glm::vec4 ambient_colour{0.5f};
        float ambient_energy = 1.0f;
        glm::vec4 fog_colour{0.7f};
        float lamp_night = 0.0f; // street lamps, 0 day .. 1 night
        bool headlights_wanted = false;
        float sun_up = 1.0f; // the lake's sun glint: 0..1, plus 0.25 once it has set
    };

    // A table at an hour: the two keys around it blended; the last entry
    // when no pair of keys holds the hour.
    static glm::vec4 lerp(const ColourRow& table, float hour);
    static float lerp_f(const FloatRow& table, float hour);
    static Look look(float hour);
    // The hour on a 24 h clock as "HH:MM", counted from the nearest whole second
    // so an hour stored in binary (15.6 is 15.5999...) still reads 15:36.
    static std::string clock_text(float hour);
};

} // namespace hv
