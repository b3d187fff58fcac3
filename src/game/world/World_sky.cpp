// The sky and the day cycle: one sun (the moon by night), the sky dome and its
// shader, the fog and ambient light of the hour, and the clock that turns them
// while the player rides. What an hour looks like is worked out by DayCycle;
// here it is put on the scene, the lamps, the lake and the HUD clock.
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Label.h"
#include "game/nature/DayCycle.h"
#include "game/nature/SkyDome.h"
#include "game/terrain/TerrainView.h"
#include "game/world/World.h"

namespace hv {

namespace {

// Turns a directional light to yaw and pitch (degrees), so it shines along
// (-sin yaw cos pitch, sin pitch, -cos yaw cos pitch).
void aim(Light& light, float yaw_deg, float pitch_deg) {
    const float yaw = glm::radians(yaw_deg), pitch = glm::radians(pitch_deg);
    const glm::vec3 shine(-std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch));
    const glm::vec3 z = -glm::normalize(shine);
    const glm::vec3 x = glm::normalize(glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), z));
    const glm::vec3 y = glm::cross(z, x);
    light.set_basis(glm::mat3(x, y, z));
}

glm::vec3 rgb(const glm::vec4& c) { return glm::vec3(c); }

} // namespace

void World::_build_environment() {
    // The main view draws the running game; a world with no renderer keeps its own
    // air, which tests read the same way.
    Renderer* r = Renderer::current();
    env = r ? &r->main_view().environment : &_own_env;
    Environment& e = *env;
    e.background = Environment::Background::SKY;
    e.ambient_color = {0.52f, 0.62f, 0.7f};
    e.ambient_energy = 0.85f;
    e.tonemap_aces = true;
    e.exposure = 1.0f;
    e.fog_enabled = true;
    e.fog_color = {0.74f, 0.82f, 0.9f};
    e.fog_density = 0.000045f;
    e.fog_sky_tint = 0.2f;

    std::string code;
    Vfs::main().read("assets/nature/sky.frag.glsl", code);
    if (!code.empty()) {
        _sky_material = Material::shader("sky", code);
        _sky_material->set_texture("noise_tex",
                                   TerrainView::asset_texture("assets/nature/noise.png", {128, 128, 128, 255}));
        // The weather owns the clouds once it is part of the world; until then a fair-weather sky.
        _sky_material->set_float("cloud_coverage", 0.32f);
    } else {
        // Without its shader the sky material only holds the values; the renderer's own
        // gradient sky, fed the same colours, stands in.
        _sky_material = Material::standard();
        _sky_material->name = "sky";
    }
    sky_mat = _sky_material.get();
    Material& m = *sky_mat;
    m.set_color("sky_top", glm::vec4(e.sky_top, 1.0f));
    m.set_color("sky_horizon", glm::vec4(e.sky_horizon, 1.0f));
    m.set_color("ground_bottom", glm::vec4(e.ground_color, 1.0f));
    m.set_vec("sun_direction", glm::vec4(0.0f, 1.0f, 0.0f, 0.0f));
    m.set_color("sun_tint", glm::vec4(1.0f));
    m.set_float("energy", 1.0f);
    m.set_color("cloud_light", glm::vec4(1.0f));
    m.set_color("cloud_shadow", glm::vec4(0.5f, 0.55f, 0.6f, 1.0f));
    m.set_float("star_amount", 0.0f);
    if (!m.has_param("cloud_coverage")) m.set_float("cloud_coverage", 0.32f);
    if (sky_mat->kind == Material::Kind::SHADER) {
        sky_dome = add<SkyDome>();
        sky_dome->build(_sky_material);
        // The dome covers the whole view; the renderer's own sky would only be drawn over.
        e.background = Environment::Background::COLOR;
    }

    sun = add<Light>("Sun", Light::Type::DIRECTIONAL);
    aim(*sun, -38.0f, -42.0f);
    sun->color = {1.0f, 0.92f, 0.8f};
    sun->energy = 1.05f;
    sun->shadows = true;
    sun->shadow_distance = 350.0f;
}

glm::vec4 World::_sky_lerp(const std::array<glm::vec4, 9>& table, float hour) { return DayCycle::lerp(table, hour); }

float World::_sky_lerp_f(const std::array<float, 9>& table, float hour) { return DayCycle::lerp_f(table, hour); }

void World::_apply_time_of_day() {
    if (!env || !sun || !sky_mat) return;
    const DayCycle::Look look = DayCycle::look(time_of_day);

    aim(*sun, look.azimuth_deg, look.pitch_deg);
    sun->color = rgb(look.sun_colour);
    sun->energy = look.sun_energy;
    day_bright = look.sky_energy;

    Material& m = *sky_mat;
    m.set_color("sky_top", look.top);
    m.set_color("sky_horizon", look.horizon);
    m.set_color("ground_bottom", look.ground_bottom);
    m.set_vec("sun_direction", glm::vec4(look.to_sun, 0.0f));
    m.set_color("sun_tint", look.sun_tint);
    m.set_float("energy", look.sky_energy);
    m.set_color("cloud_light", look.cloud_light);
    m.set_color("cloud_shadow", look.cloud_shadow);
    m.set_float("star_amount", look.star_amount);

    // The renderer's fog takes a share of the sky behind what it hides, so its sky
    // follows the hour too (and stands in for the dome when the sky shader is missing).
    Environment& e = *env;
    e.sky_top = rgb(look.top);
    e.sky_horizon = rgb(look.horizon);
    e.ground_color = rgb(look.ground_bottom);
    e.sky_energy = look.sky_energy;
    e.clear_color = rgb(look.horizon);
    e.ambient_color = rgb(look.ambient_colour);
    e.ambient_energy = look.ambient_energy;
    e.fog_color = rgb(look.fog_colour);

    if (lamps_set_night) lamps_set_night(look.lamp_night);

    // Only a change of the hour's wish switches the lamps, so a player's own
    // choice stands until the next dawn or dusk.
    if (look.headlights_wanted != headlights_on) {
        headlights_on = look.headlights_wanted;
        for (Vehicle* v : {car, bike})
            if (v) v->set_headlights(headlights_on);
    }

    if (water_mat) {
        Material& w = *water_mat;
        w.set_color("sky_tint", look.horizon);
        w.set_color("sky_top", look.top);
        w.set_vec("sun_dir", glm::vec4(look.to_sun, 0.0f));
        w.set_color("sun_color", look.sun_tint);
        w.set_float("daylight", look.sky_energy);
        w.set_float("sun_up", look.sun_up);
    }

    if (clock_label) clock_label->text = DayCycle::clock_text(time_of_day);

    if (weather_on_time_applied)
        weather_on_time_applied(look.sun_energy, look.sky_energy, look.cloud_light, look.cloud_shadow,
                                look.star_amount);
}

void World::_update_day_cycle(float dt) {
    if (time_paused || state == State::TITLE || time_stands_still) return;
    if (!std::isfinite(dt) || dt <= 0.0f || !(day_length_sec > 0.0f)) return;
    time_of_day = std::fmod(time_of_day + dt * 24.0f / day_length_sec, 24.0f);
    if (time_of_day < 0.0f) time_of_day += 24.0f;
    _apply_time_of_day();
}

float World::_daylight_guess() const {
    if (!water_mat || !water_mat->has_param("daylight")) return 1.0f;
    return water_mat->get_float("daylight", 1.0f);
}

} // namespace hv
