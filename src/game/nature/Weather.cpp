/*
 * Moves eight values towards the row of the chosen state and multiplies the lighting last handed
 * in by the day cycle with them. on_time_applied stores that lighting as the base, and until it
 * has been called _apply returns without writing. A step runs the blend, the lightning, the
 * wetness, the automatic change, _apply and then the rain effects, so a flash level worked out in
 * a step reaches the sky in that same step. _apply starts from the stored base and not from its
 * own last result, so it may run several times in a frame. build comes first, since it stores the
 * drives and creates the child nodes.
 */
#include "game/nature/Weather.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioPlayer.h"
#include "engine/core/Log.h"
#include "engine/render/Environment.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshInstance.h"
#include "game/nature/RainCurtain.h"
#include "game/nature/RainFx.h"
#include "game/terrain/TerrainData.h"

namespace hv {

const std::array<const char*, Weather::STATES> Weather::NAMES = {"Clear", "Cloudy", "Valley Fog", "Light Rain",
                                                                 "Thunderstorm"};

// The rows stand in the order of State and the columns in the order of the fields of Values, so a
// new state or field has to be inserted at the same place in both. An index out of range is
// clamped: -1 gives the clear row and 9 the storm row.
Weather::Values Weather::target(int s) {
    static const Values ROWS[STATES] = {
        {0.47f, 0.000045f, 0.2f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f},
        {0.85f, 0.00007f, 0.3f, 0.78f, 0.92f, 0.85f, 0.0f, 0.0f},
        {0.68f, 0.0016f, 0.65f, 0.5f, 0.8f, 0.75f, 0.0f, 0.0f},
        {0.95f, 0.0004f, 0.45f, 0.62f, 0.85f, 0.55f, 1.0f, 0.0f},
        {1.0f, 0.0008f, 0.85f, 0.4f, 0.62f, 0.36f, 1.0f, 1.0f},
    };
    return ROWS[std::clamp(s, 0, STATES - 1)];
}

void Weather::build(const Drives& drives) {
    _drives = drives;
    // Automatic picks, waits, strikes and bolt shapes draw from this one generator, so an added or
    // moved draw changes the weather that follows from the same seed. The curtains get seeds of
    // their own.
    _rng.seed(777001);
    _cur = _from = target(CLEAR);
    _blend = 1.0f;

    RainCurtain::Look light;
    _light = add<RainCurtain>("LightRain");
    _light->build(light, 777002);
    _light->set_amount(60);
    RainCurtain::Look heavy;
    heavy.max_drops = 1500;
    heavy.life = 0.55f;
    heavy.box = {34.0f, 2.0f, 34.0f};
    heavy.dir = {0.24f, -1.0f, 0.06f};
    heavy.spread_deg = 4.0f;
    heavy.speed_lo = 30.0f;
    heavy.speed_hi = 36.0f;
    heavy.gravity = 4.0f;
    heavy.drop = {0.022f, 0.85f, 0.022f};
    heavy.colour = {0.72f, 0.8f, 0.9f, 0.36f};
    _heavy = add<RainCurtain>("Downpour");
    _heavy->build(heavy, 777003);

    // Players start at -40 dB, and _apply or _lightning sets the real volume just before play().
    // Without a sound hook the players exist but are given no file.
    auto sound = [&](const char* name, const char* file, bool loop) {
        auto* p = add<AudioPlayer>(name);
        p->set_bus("Ambience");
        p->set_volume_db(-40.0f);
        if (_drives.sound) _drives.sound(p, std::string("assets/audio/") + file, loop);
        return p;
    };
    _light_snd = sound("RainSound", "rain.wav", true);
    _heavy_snd = sound("DownpourSound", "rain_heavy.wav", true);
    _thunder_near = sound("ThunderNear", "thunder_1.wav", false);
    _thunder_far = sound("ThunderFar", "thunder_2.wav", false);

    // The bolt is a flat ribbon lit by nothing but itself: double sided so that it shows from
    // behind too, and free of fog because a strike without a given distance lands 700 m to 3200 m
    // away.
    auto bolt_mat = Material::standard({0.86f, 0.9f, 1.0f, 1.0f});
    bolt_mat->unshaded = true;
    bolt_mat->double_sided = true;
    bolt_mat->emission = {0.8f, 0.86f, 1.0f};
    bolt_mat->emission_strength = 4.0f;
    bolt_mat->no_fog = true;
    bolt_mat->cast_shadow = false;
    _bolt_mesh = std::make_shared<Mesh>();
    _bolt_mesh->name = "Bolt";
    _bolt = add<MeshInstance>("Bolt", _bolt_mesh);
    _bolt->set_material_override(bolt_mat);
    _bolt->set_cast_shadow(false);
    _bolt->set_visible(false);

    _strike_cd = _rand(4.0f, 9.0f);
    rain_fx = add<RainFx>();
    RainFx::Viewer viewer;
    viewer.camera = _drives.camera;
    viewer.roof = _drives.roof;
    rain_fx->build(viewer, _drives.terrain);
    _drift = _rand(100.0f, 200.0f);
    Log::info("weather: ready (Clear)");
}

void Weather::set_state(int s, bool instant) {
    state = std::clamp(s, 0, STATES - 1);
    // Blending starts from the values now on screen, not from the old state's row, so a change in
    // the middle of a blend doesn't jump.
    _from = _cur;
    _blend = instant ? 1.0f : 0.0f;
    if (instant) {
        _cur = target(state);
        _rain = _cur.rain;
        _storm = _cur.storm;
        // An instant change also skips the slow soaking and drying of the road, which would
        // otherwise lag behind the rain by many seconds.
        _wet = _rain;
    }
    _apply();
    // The high birds hide at once in fog, rain and storm, not at the end of the blend.
    if (_drives.high_birds) _drives.high_birds(!lights_wanted());
    Log::info(std::string("weather: -> ") + NAMES[size_t(state)] + (instant ? " (instant)" : ""));
}

void Weather::cycle() { set_state((state + 1) % STATES); }

const char* Weather::state_name() const { return NAMES[size_t(std::clamp(state, 0, STATES - 1))]; }

void Weather::on_time_applied(float sun_e, float sky_e, const glm::vec4& cloud_light, const glm::vec4& cloud_shadow,
                              float star_amt) {
    _base_sun = sun_e;
    _base_sky = sky_e;
    _base_light = cloud_light;
    _base_shadow = cloud_shadow;
    _base_star = star_amt;
    // The fog colour is read back from the environment, so the day cycle must have written its own
    // colour just before this call. _apply overwrites it with a scaled one, and reading that back
    // as the base would compound: in a full storm 0.42 would become 0.42 * 0.42, about 0.18.
    if (_drives.env) _base_fog = _drives.env->fog_color;
    _have_base = true;
    _apply();
}

void Weather::advance(float sec) {
    if (!std::isfinite(sec) || sec <= 0.0f) return;
    // The small addend guards against a quotient such as 0.15 / 0.05 landing just below 3 and
    // losing a step. A remainder shorter than a step is dropped: 0.12 s runs two steps, 0.1 s in
    // total.
    const int steps = int(sec / 0.05f + 1e-4f);
    for (int i = 0; i < steps; ++i)
        update(0.05f);
}

// An empty running hook counts as not running, so the weather stands still until one is given.
// update and advance don't pass this gate and can be called directly.
void Weather::process(double dt) {
    // Still while the world boots; the pause stops this node with the rest of the world.
    if (frozen || !_drives.running || !_drives.running()) return;
    update(float(dt));
}

void Weather::update(float dt) {
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    if (_blend < 1.0f) {
        _blend = std::min(1.0f, _blend + dt / TRANSITION_SEC);
        // Whole steps summed in floats fall a hair short of the end.
        if (_blend > 1.0f - 1e-5f) _blend = 1.0f;
        // Smoothstep starts and ends the change gently. After 5 of the 20 seconds p is 0.25 and t
        // is 0.0625 * 2.5, about 0.16, so little has changed yet.
        const float p = _blend, t = p * p * (3.0f - 2.0f * p);
        const Values to = target(state);
        auto mix = [t](float a, float b) { return a + (b - a) * t; };
        _cur.coverage = mix(_from.coverage, to.coverage);
        _cur.fog = mix(_from.fog, to.fog);
        _cur.sky_affect = mix(_from.sky_affect, to.sky_affect);
        _cur.sun = mix(_from.sun, to.sun);
        _cur.sky_e = mix(_from.sky_e, to.sky_e);
        _cur.dim = mix(_from.dim, to.dim);
        _cur.rain = mix(_from.rain, to.rain);
        _cur.storm = mix(_from.storm, to.storm);
    }
    _rain = _cur.rain;
    _storm = _cur.storm;
    _lightning(dt);
    // The road soaks at 0.1 a second and dries at 0.025, so going from dry to a full 1 takes 10 s
    // and drying out takes 40 s. min and max stop it at the current rain instead of passing it.
    if (_rain > _wet)
        _wet = std::min(_rain, _wet + 0.1f * dt);
    else
        _wet = std::max(_rain, _wet - 0.025f * dt);
    // The wait restarts before the pick, and a pick that equals the present state changes nothing,
    // so one kind of weather can last for several waits.
    if (auto_enabled && !frozen) {
        _drift -= dt;
        if (_drift <= 0.0f) {
            _drift = _rand(110.0f, 220.0f);
            _pick();
        }
    }
    _apply();
    if (rain_fx) rain_fx->update(dt, _rain, _wet);
    if (_light) _light->step(dt);
    if (_heavy) _heavy->step(dt);
}

void Weather::_pick() {
    const float r = float(_rng.randf());
    // Cumulative limits: clear and cloudy get 34 % each, fog and light rain 12 % each, and the
    // storm the last 8 %. A changed limit also changes the share of the state after it.
    const int pick = r < 0.34f ? CLEAR : r < 0.68f ? CLOUDY : r < 0.8f ? FOG : r < 0.92f ? RAIN : STORM;
    if (pick != state) set_state(pick);
}

void Weather::_apply() {
    if (!_have_base || !_drives.env || !_drives.sky) return;
    const float f = _flash;
    Environment& e = *_drives.env;
    Material& m = *_drives.sky;
    if (_drives.sun) _drives.sun->energy = _base_sun * _cur.sun + 1.1f * f;
    m.set_float("energy", _base_sky * _cur.sky_e + 0.8f * f);
    m.set_float("cloud_coverage", _cur.coverage);
    glm::vec4 light = _base_light * _cur.dim + glm::vec4(0.75f, 0.8f, 1.0f, 0.0f) * 0.9f * f;
    // Dimming and flash scale the whole vector, so the base alpha is put back afterwards.
    light.a = _base_light.a;
    m.set_color("cloud_light", light);
    // Shadows dim less than the lit side: at the storm's dim of 0.36 they keep 0.36 * 0.85 + 0.15,
    // about 0.46.
    glm::vec4 shadow = _base_shadow * (_cur.dim * 0.85f + 0.15f);
    shadow.a = _base_shadow.a;
    m.set_color("cloud_shadow", shadow);
    // Stars fade as cloud closes in: coverage 0.47 leaves them whole, 0.85 about a fifth of them,
    // and from 0.95 on none.
    m.set_float("star_amount", _base_star * std::clamp((0.95f - _cur.coverage) / 0.48f, 0.0f, 1.0f));
    e.fog_density = _cur.fog;
    e.fog_sky_tint = _cur.sky_affect;
    // The renderer's fog has no light energy of its own, so the storm's darker fog
    // and the flash scale the fog colour the day cycle last set.
    _fog_energy = 1.0f + (0.42f - 1.0f) * _storm + 0.6f * f;
    e.fog_color = _base_fog * _fog_energy;
    if (_drives.wet_road) _drives.wet_road(_wet);
    if (_drives.wind) _drives.wind(_rain, _storm);

    if (const Node3D* cam = _drives.camera ? _drives.camera() : nullptr) {
        const glm::vec3 eye = cam->global_position();
        if (_light) {
            _light->set_centre(eye + glm::vec3(0.0f, 13.0f, 0.0f));
            _light->set_emitting(_rain > 0.03f);
            // Rain is cut into steps of a fifth so that the drop count is set on a change of step,
            // not on each call. Rain of 0.5 gives bucket 2 and 360 drops; bucket 0 still keeps 60.
            // The starting bucket of -1 forces the first setting.
            const int bucket = int(std::clamp(_rain, 0.0f, 1.0f) * 5.0f);
            if (bucket != _bucket) {
                _bucket = bucket;
                _light->set_amount(std::max(60, int(900 * bucket / 5)));
            }
        }
        if (_heavy) {
            // The downpour's direction leans 0.24 towards +x for each unit down, close to 2.9 m
            // over 12 m, so its centre sits 2.5 m upwind for the drops to come down around the
            // eye.
            _heavy->set_centre(eye + glm::vec3(-2.5f, 12.0f, 0.0f));
            const bool on = _storm > 0.15f;
            if (on != _heavy_on) {
                _heavy_on = on;
                _heavy->set_emitting(on);
            }
        }
        if (_heavy_snd) {
            if (_storm > 0.02f) {
                _heavy_snd->set_volume_db(-34.0f + 26.0f * _storm);
                // play() is called only when the player is silent, so the loop isn't restarted at
                // each call while the volume follows the storm.
                if (!_heavy_snd->is_playing()) _heavy_snd->play();
            } else if (_heavy_snd->is_playing()) {
                _heavy_snd->stop();
            }
        }
    }
    if (_light_snd) {
        if (_rain > 0.02f) {
            _light_snd->set_volume_db(-36.0f + 23.0f * _rain);
            if (!_light_snd->is_playing()) _light_snd->play();
        } else if (_light_snd->is_playing()) {
            _light_snd->stop();
        }
    }
}

void Weather::_lightning(float dt) {
    if (!_plan.empty()) {
        _since_strike += dt;
        float level = 0.0f;
        bool alive = false;
        for (const Pulse& p : _plan) {
            // A pulse still to come has a negative age: it adds no light but keeps the plan alive.
            // One that has begun fades by e every 0.055 s and is dropped at 0.22 s, when under 2 %
            // is left. Overlapping pulses take the brightest, not the sum, so the flash stays at
            // or below 1.
            const float age = _since_strike - p.start;
            if (age >= 0.22f) continue;
            alive = true;
            if (age >= 0.0f) level = std::max(level, p.strength * std::exp(-age / 0.055f));
        }
        if (alive) {
            _flash = level;
            // The ribbon shows only near the peaks; a lone pulse of strength 1 falls under 0.12
            // after about 0.117 s.
            if (_bolt) _bolt->set_visible(level > 0.12f);
        } else {
            _plan.clear();
            _flash = 0.0f;
            if (_bolt) _bolt->set_visible(false);
        }
    }
    for (size_t i = 0; i < _thunder.size();) {
        _thunder[i].left -= dt;
        if (_thunder[i].left <= 0.0f) {
            AudioPlayer* p = _thunder[i].near ? _thunder_near : _thunder_far;
            if (p) {
                p->set_volume_db(_thunder[i].db);
                p->set_pitch_scale(_rand(0.9f, 1.08f));
                p->play();
            }
            // Erasing moves the next thunder into slot i, so i advances only when nothing was
            // erased.
            _thunder.erase(_thunder.begin() + long(i));
        } else {
            ++i;
        }
    }
    // The wait runs down only in a well developed storm, about 11 s into a blend from a state
    // without one, and not during a flash.
    if (_storm > 0.6f && _plan.empty()) {
        _strike_cd -= dt;
        if (_strike_cd <= 0.0f) {
            _strike_cd = _rand(5.0f, 14.0f);
            strike();
        }
    }
}

bool Weather::bolt_shown() const { return _bolt && _bolt->visible(); }

std::vector<float> Weather::thunder_waits() const {
    std::vector<float> out;
    for (const Thunder& t : _thunder)
        out.push_back(t.left);
    return out;
}

// Written as a negated test so that NaN, like the default of -1, also falls through to a random
// distance. Without a camera nothing happens and strike_count stays as it was. A new strike
// replaces the running flash, while its thunder joins those already waiting.
void Weather::strike(float dist) {
    const Node3D* cam = _drives.camera ? _drives.camera() : nullptr;
    if (!cam) return;
    if (!(dist > 0.0f) || !std::isfinite(dist)) dist = _rand(700.0f, 3200.0f);
    last_strike_dist = dist;
    ++strike_count;
    const glm::mat4& g = cam->global_transform();
    const glm::vec3 eye(g[3]);
    const glm::vec3 fwd = -glm::vec3(g[2]);
    // The bolt falls within 1.1 radians, about 63 degrees, to either side of where the camera
    // looks.
    const float bearing = std::atan2(fwd.x, fwd.z) + _rand(-1.1f, 1.1f);
    glm::vec3 foot = eye + glm::vec3(std::sin(bearing), 0.0f, std::cos(bearing)) * dist;
    const TerrainData* ground = _drives.terrain;
    // With no heights loaded, or a height that isn't finite, the foot goes 300 m below the eye;
    // real ground deeper than 500 m below it is raised to that depth.
    foot.y = !ground || ground->heights.empty() ? eye.y - 300.0f : ground->ground_at(foot.x, foot.z);
    if (!std::isfinite(foot.y)) foot.y = eye.y - 300.0f;
    foot.y = std::max(foot.y, eye.y - 500.0f);
    _build_bolt(foot, eye, dist);
    const float strength = std::clamp(1.25f - dist / 3200.0f, 0.35f, 1.0f);
    _plan.clear();
    _plan.push_back({0.0f, strength});
    _plan.push_back({_rand(0.07f, 0.12f), 0.6f * strength});
    if (_rng.randf() < 0.6) _plan.push_back({_rand(0.2f, 0.3f), 0.85f * strength});
    _since_strike = 0.0f;
    Thunder t;
    // Sound covers 343 m a second. A strike at 1600 m has strength 0.75, is heard about 4.7 s
    // later from the far player at -7.5 dB, and the wait is capped at 9 s.
    t.left = std::min(dist / 343.0f, 9.0f);
    t.near = dist < 1500.0f;
    t.db = -1.0f + (-14.0f + 1.0f) * std::clamp(dist / 3200.0f, 0.0f, 1.0f);
    _last_queued_db = t.db;
    _last_queued_near = t.near;
    _thunder.push_back(t);
}

void Weather::_build_bolt(const glm::vec3& foot, const glm::vec3& eye, float dist) {
    if (!_bolt_mesh) return;
    Mesh& m = *_bolt_mesh;
    m.positions.clear();
    m.normals.clear();
    m.uvs.clear();
    m.indices.clear();
    const glm::vec3 top = foot + glm::vec3(_rand(-120.0f, 120.0f), _rand(650.0f, 900.0f), _rand(-120.0f, 120.0f));
    // The ribbon widens along a horizontal line square to the view, so it faces the eye as it
    // stood at the strike. A foot straight above or below the eye gives no such line, and the x
    // axis is used.
    glm::vec3 side = glm::cross(foot - eye, glm::vec3(0.0f, 1.0f, 0.0f));
    side.y = 0.0f;
    side = glm::length(side) > 1e-4f ? glm::normalize(side) : glm::vec3(1.0f, 0.0f, 0.0f);
    // Half the width grows with distance so that far bolts stay visible: 1000 m gives 2.2 m to
    // either side.
    const float w = std::clamp(dist * 0.0022f, 1.2f, 7.0f);
    auto path = [&](const glm::vec3& a, const glm::vec3& b, int n, float half) {
        const float jag = 0.045f * glm::length(b - a);
        glm::vec3 prev = a;
        float prev_w = half;
        for (int i = 1; i <= n; ++i) {
            glm::vec3 p = a + (b - a) * (float(i) / float(n));
            // The last point is left unshifted, so the trunk ends exactly at the foot.
            if (i < n) p += side * _rand(-jag, jag) + glm::vec3(0.0f, _rand(-0.3f * jag, 0.3f * jag), 0.0f);
            const float ww = half * (1.0f - 0.5f * float(i) / float(n));
            const uint32_t base = uint32_t(m.positions.size());
            // A quad begins with the edge where the last one ended, at the same width, so the
            // ribbon has no gaps at its bends. It narrows to half its width by the end.
            for (const glm::vec3& v : {prev - side * prev_w, prev + side * prev_w, p + side * ww, p - side * ww}) {
                m.positions.push_back(v);
                m.normals.push_back(
                    glm::normalize(glm::cross(side, glm::vec3(0.0f, 1.0f, 0.0f)) + glm::vec3(0.0f, 1e-3f, 0.0f)));
                m.uvs.emplace_back(0.0f, 0.0f);
            }
            for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u})
                m.indices.push_back(base + k);
            prev = p;
            prev_w = ww;
        }
    };
    path(top, foot, 18, w);
    const int branches = _rng.randi_range(1, 2);
    for (int b = 0; b < branches; ++b) {
        const glm::vec3 start = top + (foot - top) * _rand(0.25f, 0.6f) + side * _rand(-25.0f, 25.0f);
        const glm::vec3 end = start + side * _rand(-190.0f, 190.0f) - glm::vec3(0.0f, _rand(120.0f, 260.0f), 0.0f);
        path(start, end, 8, 0.45f * w);
    }
    m.finalize();
    m.mark_dirty();
}

} // namespace hv
