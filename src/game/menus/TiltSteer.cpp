/*
 * Turns a gravity reading into a steering value from -1 to 1. Each update reads a source, takes
 * the roll angle, smooths it, measures it from a neutral angle and applies a dead zone and curve.
 * The first usable reading sets the neutral angle unless one is set already. A zero vector stands
 * for no reading throughout, and an angle of NaN for a phone too flat to judge.
 */
#include "game/menus/TiltSteer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/platform/PageScript.h"
#include "engine/platform/Platform.h"

namespace hv {

namespace {

constexpr float DEG = 57.29577951308232f;

// Into [-180, 180).
float wrap180(float a) {
    float r = std::fmod(a + 180.0f, 360.0f);
    // fmod keeps the sign of its input: -190 gives -10, which becomes 350 and finally 170.
    if (r < 0.0f) r += 360.0f;
    return r - 180.0f;
}

float sign_of(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

bool finite3(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

float TiltSteer::angle_of(const glm::vec3& g) {
    if (!finite3(g) || std::hypot(g.x, g.y) < WEAK) return std::nanf("");
    return std::atan2(g.x, g.y) * DEG;
}

float TiltSteer::level_of(float a) {
    // For example 135 rounds from 1.5 to 2, giving 180, which wraps to -180.
    const float q = std::round(a / 90.0f); // halves away from zero
    return wrap180(q * 90.0f);
}

float TiltSteer::steer_for(float a) const {
    float d = wrap180(a - neutral);
    if (invert) d = -d;
    // At sensitivity 1 this is 28 - 2.5 = 25.5 degrees. The floor of 0.2 keeps a zero or negative
    // sensitivity from breaking the division.
    const float span = FULL_LOCK_DEG / std::max(sensitivity, 0.2f) - DEAD_DEG;
    const float m = std::clamp(std::max(std::fabs(d) - DEAD_DEG, 0.0f) / std::max(span, 1e-3f), 0.0f, 1.0f);
    // A tilt of 15.25 degrees gives m = 0.5 and a steer of -0.3625: gentle near the middle, full
    // at m = 1.
    return -sign_of(d) * (0.45f * m + 0.55f * m * m);
}

void TiltSteer::recentre() {
    if (!available) return;
    neutral = angle;
    has_neutral = true;
}

// Keeps the smoothed angle; the next usable reading picks a new neutral from it.
void TiltSteer::reset() {
    has_neutral = false;
    steer = 0.0f;
}

float TiltSteer::feed(const glm::vec3& g, float dt) {
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    const float a = angle_of(g);
    if (std::isnan(a)) {
        const float step = 3.0f * dt;
        // Too flat to tell: the steer eases to zero at 3 per second, so full lock is gone in a
        // third of a second.
        steer = std::fabs(steer) <= step ? 0.0f : steer - sign_of(steer) * step;
        return steer;
    }
    if (!available) {
        // The first reading is taken whole, or the angle would creep up from zero.
        angle = wrap180(a);
        available = true;
    } else {
        // The difference is wrapped so that 179 to -179 moves by 2 degrees, not 358. The
        // exponential keeps the smoothing alike at different frame rates.
        angle = wrap180(angle + wrap180(a - angle) * (1.0f - std::exp(-SMOOTH * dt)));
    }
    if (!has_neutral) {
        // Held at 97 degrees, the neutral becomes 90, so the remaining 7 already steer.
        neutral = level_of(angle);
        has_neutral = true;
    }
    steer = steer_for(angle);
    return steer;
}

float TiltSteer::update(float dt) {
    const glm::vec3 g = read();
    if (g == glm::vec3(0.0f)) return 0.0f;
    return feed(g, dt);
}

glm::vec3 TiltSteer::read() const {
    glm::vec3 g(0.0f);
    if (source) {
        g = source();
    } else if (PageScript::available()) {
        g = page_reading();
    } else if (Platform* p = Platform::current()) {
        g = p->gravity_reading();
        if (g == glm::vec3(0.0f)) g = p->accel_reading();
    }
    // A page or a driver can hand back non-finite values; those are no reading at all.
    return finite3(g) ? g : glm::vec3(0.0f);
}

glm::vec3 TiltSteer::page_reading() const {
    // The listener goes into the page once, on the first poll.
    if (!_listening) {
        _listening = true;
        PageScript::run(listen_js());
    }
    return parse_reading(PageScript::ask(
        "(function(){var t=window.hvTilt;return (t&&t.n>0)?(t.x+' '+t.y+' '+t.z):'';})()"));
}

glm::vec3 TiltSteer::parse_reading(const std::string& text) {
    glm::vec3 g(0.0f);
    const char* p = text.c_str();
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        if (end == p || !std::isfinite(v)) return glm::vec3(0.0f);
        g[i] = v;
        p = end;
    }
    while (*p == ' ')
        ++p;
    // Anything but spaces after the third number rejects the whole text, so "1 2 3 4" gives zero.
    return *p ? glm::vec3(0.0f) : g;
}

std::string TiltSteer::listen_js() {
    // The first line makes a second run harmless. Where the browser asks for permission, the
    // request waits for a touch, since it must come from a user's gesture.
    return R"JS((function () {
  if (window.hvTilt) return;
  window.hvTilt = { x: 0, y: 0, z: 0, n: 0 };
  function num(v) { v = Number(v); return isFinite(v) ? v : 0; }
  function onMotion(e) {
    var a = e.accelerationIncludingGravity;
    if (!a || a.x === null || a.x === undefined) return;
    window.hvTilt.x = num(a.x);
    window.hvTilt.y = num(a.y);
    window.hvTilt.z = num(a.z);
    window.hvTilt.n += 1;
  }
  function listen() { window.addEventListener("devicemotion", onMotion, true); }
  if (typeof DeviceMotionEvent !== "undefined" && typeof DeviceMotionEvent.requestPermission === "function") {
    document.addEventListener("touchend", function () {
      try {
        DeviceMotionEvent.requestPermission().then(function (r) { if (r === "granted") listen(); }, function () {});
      } catch (err) {}
    }, { capture: true, once: true });
  } else {
    listen();
  }
})();)JS";
}

} // namespace hv
