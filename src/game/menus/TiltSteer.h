#pragma once
// Steering by tilting the phone: the roll of gravity in the screen's plane, smoothed,
// measured from a neutral angle and put through a dead zone and the thumb stick's curve.
#include <functional>
#include <string>

#include <glm/vec3.hpp>

namespace hv {

class TiltSteer {
public:
    static constexpr float FULL_LOCK_DEG = 28.0f;
    static constexpr float DEAD_DEG = 2.5f;
    static constexpr float WEAK = 3.5f;
    static constexpr float SMOOTH = 14.0f;

    float sensitivity = 1.0f;
    bool invert = false;
    float neutral = 0.0f;
    bool has_neutral = false;
    float angle = 0.0f;
    float steer = 0.0f;
    bool available = false;

    // Where readings come from; unset, the platform's gravity sensor, else its
    // accelerometer. Tests and the web build's page poll plug in here.
    std::function<glm::vec3()> source;

    // Roll of a reading in degrees, NaN when the phone lies too flat to tell.
    static float angle_of(const glm::vec3& g);
    // The nearest quarter turn: -180, -90, 0 or 90.
    static float level_of(float a);
    float steer_for(float a) const;
    void recentre();
    void reset();
    float feed(const glm::vec3& g, float dt);
    float update(float dt);
    glm::vec3 read() const;
    // The page-side listener that fills the page object `hvTilt` from the browser's
    // motion events (the web build installs it on its first poll).
    static std::string listen_js();
    // The page's reading: installs the listener on the first call, then polls
    // `hvTilt`; zero until the first motion event.
    glm::vec3 page_reading() const;
    // "x y z" as the page answers it; zero for anything else.
    static glm::vec3 parse_reading(const std::string& text);

private:
    mutable bool _listening = false;
};

} // namespace hv
