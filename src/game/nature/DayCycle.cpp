/*
 * Works out the whole lighting state for one hour of the day. Colours and energies come from
 * tables with one row per hour in SKY_KEYS, and blend mixes the two rows around the hour. look
 * adds values worked out from the sine of the sun's angle and from the hour itself. No state is
 * kept between calls, so a result depends on the hour alone.
 */
#include "game/nature/DayCycle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace hv {

namespace {

glm::vec4 rgb(float r, float g, float b) { return {r, g, b, 1.0f}; }

const glm::vec4 NIGHT_TOP = rgb(0.015f, 0.03f, 0.08f);
const glm::vec4 NIGHT_HOR = rgb(0.06f, 0.08f, 0.14f);
const glm::vec4 MOON = rgb(0.35f, 0.45f, 0.7f);
const glm::vec4 DAY_TOP = rgb(0.2f, 0.4f, 0.72f);
const glm::vec4 DAY_HOR = rgb(0.74f, 0.82f, 0.9f);
const glm::vec4 DAY_SUN = rgb(1.0f, 0.92f, 0.8f);

float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Both ends of a span count as inside, so an hour on an inner key takes the earlier span with t =
// 1 and gets that key's own row. At 16.75 the span is 15.5 to 18 and t is 0.5, so SUN_EN gives
// 0.875. Keys must rise strictly, or t would divide by zero.
template <typename T, typename Row> T blend(const Row& table, float h) {
    const auto& k = DayCycle::SKY_KEYS;
    for (int i = 0; i + 1 < DayCycle::KEY_COUNT; ++i) {
        if (k[size_t(i)] <= h && h <= k[size_t(i) + 1]) {
            const float t = (h - k[size_t(i)]) / (k[size_t(i) + 1] - k[size_t(i)]);
            return table[size_t(i)] + (table[size_t(i) + 1] - table[size_t(i)]) * t;
        }
    }
    return table[DayCycle::KEY_COUNT - 1];
}

} // namespace

// The tables below match these hours by position, so a key added here needs a row in each of them.
// First and last rows are equal, which keeps midnight free of a jump.
const DayCycle::FloatRow DayCycle::SKY_KEYS = {0.0f, 5.0f, 7.5f, 10.0f, 15.5f, 18.0f, 19.5f, 21.0f, 24.0f};
const DayCycle::ColourRow DayCycle::SKY_TOP = {
    NIGHT_TOP, NIGHT_TOP, rgb(0.25f, 0.32f, 0.55f), DAY_TOP, DAY_TOP, rgb(0.22f, 0.36f, 0.62f), rgb(0.1f, 0.14f, 0.32f),
    NIGHT_TOP, NIGHT_TOP};
const DayCycle::ColourRow DayCycle::SKY_HOR = {
    NIGHT_HOR, NIGHT_HOR, rgb(0.92f, 0.55f, 0.3f), DAY_HOR, DAY_HOR, rgb(0.88f, 0.62f, 0.38f), rgb(0.3f, 0.22f, 0.3f),
    NIGHT_HOR, NIGHT_HOR};
const DayCycle::ColourRow DayCycle::SUN_COL = {
    MOON, MOON, rgb(1.0f, 0.62f, 0.34f), DAY_SUN, DAY_SUN, rgb(1.0f, 0.6f, 0.3f), rgb(0.55f, 0.45f, 0.6f), MOON, MOON};
const DayCycle::FloatRow DayCycle::SUN_EN = {0.95f, 0.95f, 0.75f, 1.05f, 1.05f, 0.7f, 0.6f, 0.95f, 0.95f};
const DayCycle::FloatRow DayCycle::AMB_EN = {2.5f, 2.5f, 0.95f, 0.85f, 0.85f, 0.85f, 1.7f, 2.5f, 2.5f};

glm::vec4 DayCycle::lerp(const ColourRow& table, float hour) { return blend<glm::vec4>(table, hour); }

float DayCycle::lerp_f(const FloatRow& table, float hour) { return blend<float>(table, hour); }

DayCycle::Look DayCycle::look(float h) {
    Look o;
    o.hour = h;
    // In double: at 18 h the angle is pi, whose float sine dips just below zero
    // and would drop the setting sun to its night pitch a moment early.
    const double a = (double(h) - 6.0) / 12.0 * M_PI;
    const double e = std::sin(a);
    o.elevation = float(e);
    // The clamp holds the yaw at 123.5 degrees from 19.8 h on, and at -123.5 degrees until 4.2 h.
    const double along = std::clamp((double(h) - 6.0) / 12.0, -0.15, 1.15);
    const double az = -95.0 + 190.0 * along;
    // Noon gives -52 degrees and the horizon -4; below the horizon the light stays at a fixed -32,
    // so it still shines down at night.
    const double pitch = e >= 0.0 ? -std::clamp(e, 0.0, 1.0) * 48.0 - 4.0 : -32.0;
    o.azimuth_deg = float(az);
    o.pitch_deg = float(pitch);
    const double ar = az * M_PI / 180.0, pr = pitch * M_PI / 180.0;
    o.shine = glm::vec3(float(-std::sin(ar) * std::cos(pr)), float(std::sin(pr)), float(-std::cos(ar) * std::cos(pr)));
    o.to_sun = -o.shine;

    o.sun_colour = lerp(SUN_COL, h);
    o.sun_energy = lerp_f(SUN_EN, h);
    o.top = lerp(SKY_TOP, h);
    o.horizon = lerp(SKY_HOR, h);
    o.sun_tint = o.sun_colour;

    o.day = std::clamp(1.6f * o.elevation + 0.35f, 0.0f, 1.0f);
    o.sky_energy = 0.25f + (1.0f - 0.25f) * o.day;
    o.ground_bottom = glm::mix(o.horizon, rgb(0.34f, 0.42f, 0.44f), 0.55f);
    o.cloud_light = glm::mix(o.sun_tint, glm::vec4(1.0f), 0.38f) * (0.3f + (1.06f - 0.3f) * o.day);
    o.cloud_shadow = glm::mix(o.top, o.horizon, 0.45f) * (0.32f + (0.78f - 0.32f) * o.day);
    o.star_amount = std::clamp(-2.4f * o.elevation, 0.0f, 1.0f);

    o.ambient_colour = glm::mix(o.horizon, rgb(0.45f, 0.52f, 0.58f), 0.35f);
    o.ambient_energy = lerp_f(AMB_EN, h);
    o.fog_colour = o.horizon;

    o.lamp_night = std::max(smoothstep(17.5f, 18.5f, h), 1.0f - smoothstep(5.6f, 6.5f, h));
    o.headlights_wanted = h < HEADLIGHTS_MORNING || h > HEADLIGHTS_EVENING;
    o.sun_up = std::clamp(6.0f * o.elevation, 0.0f, 1.0f) + (o.elevation < 0.0f ? 0.25f : 0.0f);
    return o;
}

std::string DayCycle::clock_text(float hour) {
    if (!std::isfinite(hour)) hour = 0.0f;
    const long day = 24L * 3600L;
    // Rounding comes before the wrap: 23.9999 h rounds to 86400 s and reads 00:00, and -0.5 h
    // becomes 84600 s and reads 23:30.
    long sec = std::lround(double(hour) * 3600.0) % day;
    if (sec < 0) sec += day;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld", sec / 3600, (sec / 60) % 60);
    return buf;
}

} // namespace hv
