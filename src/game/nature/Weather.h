#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "engine/core/Rng.h"

namespace hv {

class RainFx;
class RainCurtain;
class AudioPlayer;
class MeshInstance;
class Mesh;
class Material;
class Light;
class TerrainData;
struct Environment;

// The weather of the hills: five states, one of them the target, every value
// blended from the old state to the new over TRANSITION_SEC. Unless told not
// to it picks a new state by itself. Each frame it scales the day cycle's sun,
// sky and fog, wets the road, moves two rain curtains with the camera, plays
// the rain, and in a storm throws lightning followed by thunder.
class Weather : public Node3D {
public:
    enum State { CLEAR = 0, CLOUDY = 1, FOG = 2, RAIN = 3, STORM = 4 };
    static constexpr int STATES = 5;
    static constexpr float TRANSITION_SEC = 20.0f;
    static const std::array<const char*, STATES> NAMES;

    // The eight blended values.
    struct Values {
        float coverage = 0, fog = 0, sky_affect = 0, sun = 0, sky_e = 0, dim = 0, rain = 0, storm = 0;
    };
    static Values target(int s);

    // What the weather drives and reads, filled by the world that builds it. The
    // air, the sky's material and the sun stand before the weather is made; the
    // camera, the player's vehicle, the wet road, the high birds and the
    // foliage's wind come later, so those are hooks asked each time. A null
    // pointer or an empty hook is left alone.
    struct Drives {
        Environment* env = nullptr;
        Material* sky = nullptr;
        Light* sun = nullptr;
        // The ground a bolt strikes and the road the puddles lie on.
        const TerrainData* terrain = nullptr;
        std::function<bool()> running;
        // The camera the rain follows and the bolt is thrown in front of.
        std::function<const Node3D*()> camera;
        // The player's vehicle whose roof takes a share of the splashes (null for a bike).
        std::function<const Node3D*()> roof;
        std::function<void(float wet)> wet_road;
        std::function<void(bool shown)> high_birds;
        std::function<void(float rain, float storm)> wind;
        // Gives a player the sound file at `path`, looped or played once.
        std::function<void(AudioPlayer* player, const std::string& path, bool loop)> sound;
    };

    Weather() : Node3D("Weather") {}

    void build(const Drives& drives);
    void set_state(int s, bool instant = false);
    void cycle();
    const char* state_name() const;
    bool lights_wanted() const { return state == FOG || state == RAIN || state == STORM; }
    void on_time_applied(float sun_e, float sky_e, const glm::vec4& cloud_light, const glm::vec4& cloud_shadow,
                         float star_amt);
    void advance(float sec);
    void update(float dt);
    void strike(float dist = -1.0f);

    float rain_amount() const { return _rain; }
    float wetness() const { return _wet; }
    float storm_amount() const { return _storm; }
    float flash_amount() const { return _flash; }
    float fog_light_energy() const { return _fog_energy; }
    const Values& current() const { return _cur; }
    float blend() const { return _blend; }
    bool bolt_shown() const;
    // Thunders still on their way: seconds left for each.
    std::vector<float> thunder_waits() const;
    float last_thunder_db() const { return _last_queued_db; }
    bool last_thunder_near() const { return _last_queued_near; }
    RainCurtain* light_curtain() const { return _light; }
    RainCurtain* downpour() const { return _heavy; }
    AudioPlayer* rain_sound() const { return _light_snd; }

    int state = CLEAR;
    bool auto_enabled = true;
    bool frozen = false;
    int strike_count = 0;
    float last_strike_dist = 0.0f;
    RainFx* rain_fx = nullptr;

    void process(double dt) override;

private:
    struct Pulse {
        float start, strength;
    };
    struct Thunder {
        float left;
        bool near;
        float db;
    };
    void _apply();
    void _pick();
    void _lightning(float dt);
    void _build_bolt(const glm::vec3& foot, const glm::vec3& eye, float dist);
    float _rand(float lo, float hi) { return float(_rng.randf_range(lo, hi)); }

    Drives _drives;
    Rng _rng{777001};
    Values _cur, _from;
    float _blend = 1.0f;
    float _rain = 0.0f, _storm = 0.0f, _wet = 0.0f;
    float _drift = 150.0f;
    bool _have_base = false;
    float _base_sun = 1.0f, _base_sky = 1.0f, _base_star = 0.0f;
    glm::vec3 _base_fog{0.74f, 0.82f, 0.9f};
    float _fog_energy = 1.0f;
    glm::vec4 _base_light{1.0f}, _base_shadow{0.5f, 0.55f, 0.6f, 1.0f};
    float _flash = 0.0f;
    std::vector<Pulse> _plan;
    float _since_strike = 0.0f;
    float _strike_cd = 6.0f;
    std::vector<Thunder> _thunder;
    float _last_queued_db = 0.0f;
    bool _last_queued_near = false;
    int _bucket = -1;
    bool _heavy_on = false;
    RainCurtain* _light = nullptr;
    RainCurtain* _heavy = nullptr;
    AudioPlayer* _light_snd = nullptr;
    AudioPlayer* _heavy_snd = nullptr;
    AudioPlayer* _thunder_near = nullptr;
    AudioPlayer* _thunder_far = nullptr;
    MeshInstance* _bolt = nullptr;
    std::shared_ptr<Mesh> _bolt_mesh;
};

} // namespace hv
