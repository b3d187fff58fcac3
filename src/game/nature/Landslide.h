#pragma once
#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "engine/core/Rng.h"

namespace hv {

class TerrainData;
class AudioStreamSample;
class InstancedBatch;
class Material;
class Mesh;
class Model;
class AudioPlayer3D;
class UiLayer;
class LandslideBanner;
class RoadCrew;

// Landslides on the hill road. At build the event picks up to four sites on
// straight stretches under a steep slope; while the player drives toward one it
// may arm it, and when the player is near, 22 boulders come down onto the road
// in a cloud of dust, both lanes close to the traffic and an invisible wall
// stops the player short of the pile. A road crew (RoadCrew) then clears it and
// the road opens again. Everything runs in the event's own fixed-rate update.
class Landslide : public Node3D {
public:
    enum S { IDLE = 0, ARMED, FALLING, WAITING, CLEARING, CLEARED };
    static const std::array<const char*, 6> STATE_NAMES;
    static constexpr int ROCKS = 22;
    static constexpr int PEBBLES = 70;
    static constexpr int MUDS = 11;
    static constexpr int PUFFS = 70;
    static constexpr int PER_PUSH = 4;
    static constexpr int WALL_SLOTS = 8;
    static constexpr float ARM_FROM = 560.0f;
    static constexpr float FALL_AT = 230.0f;
    static constexpr float HOLD_NEAR = 15.0f;
    static constexpr float LOADER_START = 115.0f;
    // The baked ground is graded to the road for about one grid cell (27 m) on
    // each side, so the slope above a site is read two cells out, and the
    // boulders start on the slope beyond the graded strip.
    static constexpr float SLOPE_PROBE = 45.0f;
    static constexpr float FROM_NEAR = 30.0f;
    static constexpr float FROM_FAR = 45.0f;
    static constexpr float TICK = 1.0f / 60.0f;
    static constexpr float PARKED = 10000000.0f;
    static constexpr float INF = std::numeric_limits<float>::infinity();
    // The props, by index into `models`.
    enum Prop { BOULDER = 0, LOADER, WORKER, CONE, BARRICADE, PROPS };
    static const std::array<const char*, PROPS> PROP_NAMES;

    struct Site {
        float fi = 0.0f;
        glm::vec2 c{0.0f}, d{0.0f, -1.0f}, r{1.0f, 0.0f};
        float up = 1.0f;
        float off_l = 0.0f, off_r = 0.0f;
        float km = 0.0f;
    };
    struct Boulder {
        int st = 0;
        glm::vec3 rest{0.0f}, from{0.0f};
        float delay = 0.0f, dur = 1.0f;
        glm::vec3 axis{0.0f, 1.0f, 0.0f};
        float spin = 0.0f, scale = 1.0f, yaw = 0.0f;
        glm::vec2 lpos{0.0f};
        glm::vec3 v{0.0f};
        float t = 0.0f;
        // Where it is drawn now, its turn about `axis` and its size.
        glm::vec3 pos{0.0f};
        float turn = 0.0f, size = 1.0f;
    };

    Landslide();
    ~Landslide() override;

    // The road the slides come down on, as the event reads it: places along it
    // are fractional sections `step` metres apart, `sections` of them. Without
    // its lookups there is no road, and the event stays off.
    struct Road {
        // The centre, unit direction and right at a section, and how far out from
        // the centre line the left and right kerbs are.
        struct Pose {
            glm::vec2 c{0.0f};
            glm::vec2 dir{0.0f, -1.0f};
            glm::vec2 right{1.0f, 0.0f};
            float off_l = 0.0f, off_r = 0.0f;
        };
        // Where the player is: `here` when this is the road found nearest to it,
        // `on_road` when it is on it too; its section and which way it goes.
        struct Player {
            bool here = false;
            bool on_road = false;
            float fi = 0.0f;
            float dir_sign = 1.0f;
        };
        int sections = 0;
        float step = 4.0f;
        std::function<Pose(float fi)> pose_at;
        // The bend's signed radius at a section.
        std::function<float(float fi)> radius_at;
        std::function<Player()> player;
        // Every traffic vehicle on the road within `within` metres of section `fi`
        // is put `ahead` sections past it, the way it drives.
        std::function<void(float fi, float within, float ahead)> move_traffic;
        // Closes the road at section `fi` (the traffic holds `hold_pos` metres short
        // of it going up the sections, `hold_neg` going down), and opens it again.
        std::function<void(float fi, float hold_pos, float hold_neg)> close;
        std::function<void(float fi)> open;
    };
    // What the event asks of the game round it, filled in before `build`.
    struct Hooks {
        Road road;
        // The obstacle circles (x, z, radius) the wall and the loader join.
        std::vector<glm::vec3>* obstacles = nullptr;
        // Whether there is a player's vehicle to drive up to a site.
        std::function<bool()> has_player;
        // How hard it rains (0 to 1): a wet road slides more often.
        std::function<float()> rain;
        std::function<void(const std::string&)> toast;
        // A sound of the game's audio folder by file name, or null.
        std::function<std::shared_ptr<AudioStreamSample>(const std::string& file, bool loop)> sound;
        // No site within 220 m of the temple (none while zero) or 160 m of a viewpoint.
        glm::vec3 temple{0.0f};
        std::vector<glm::vec3> viewpoints;
    };
    Hooks hooks;

    // The models the props are made from; a missing one is left out with a warning.
    std::array<std::string, PROPS> models = {"assets/polyhaven/boulder.glb", "assets/models/loader.glb",
                                             "assets/models/worker.glb", "assets/models/cone.glb",
                                             "assets/models/barricade.glb"};

    std::vector<Site> sites;
    int state = IDLE;
    int site = -1;
    float ps = 1.0f;
    float progress = 0.0f;
    float time_scale = 1.0f;
    float chance_dry = 0.35f;
    float chance_wet = 0.9f;
    bool first_done = false;
    bool auto_arm = false;
    bool enabled = true;
    int slides_cleared = 0;
    // Stops the own fixed-rate update (tests step with `advance`).
    bool frozen = false;

    // Finds the sites on `hooks.road` and makes the props; `arm_itself` arms the
    // sites as the player nears them (the running game; tests force slides).
    void build(const TerrainData* terrain, bool arm_itself = false);
    const char* state_name() const;
    void force(int i, float side = 0.0f);
    void _reset();
    // Runs the event's update for `seconds` in steps of TICK.
    void advance(float seconds);
    void physics_process(double dt) override;

    std::vector<Boulder> boulders;
    int resting() const;
    int boulders_shown() const;
    bool wall_up() const { return _wall_up; }
    const std::vector<int>& wall_slots() const { return _wall_idx; }
    int loader_slot() const { return _loader_idx; }
    const std::string& banner_text() const;
    bool has_prop(int p) const { return _have[size_t(p)]; }
    RoadCrew* crew() const { return _crew.get(); }
    float _ahead_m(int i) const;
    float _player_s() const;

    // --- the site frame
    glm::vec3 _p(float s, float l, float lift = 0.0f) const;
    glm::vec3 _ground(float s, float l) const;
    float _yaw_of(float a) const;
    glm::vec3 _normal(float s, float l) const;
    const Site& _site() const { return sites[size_t(site)]; }
    std::vector<glm::vec3>* _obs() const { return hooks.obstacles; }
    void _set_obstacle(int idx, const glm::vec3& circle);

private:
    friend class RoadCrew;
    void _update(float dt);
    void _find_sites();
    void _look_for_site();
    void _start_fall();
    void _fall(float dt);
    void _place_wall(bool up);
    void _set_pebbles(float a);
    void _set_mud(float k);
    void _pose_boulder(size_t i);
    void _hide_boulder(size_t i);
    void _dust(float dt);
    void _say(const std::string& text);
    void _remove_block();
    void _toast(const std::string& text);
    void _build_props();
    std::shared_ptr<Model> _model(int prop);
    std::vector<InstancedBatch*> _batches_of(const Model& m, size_t count, const std::string& name);
    AudioPlayer3D* _sound3d(const std::string& file, bool loop, float max, float db, Node3D* parent);
    bool _has_player() const;
    float _rand(float lo, float hi) { return float(_rng.randf_range(lo, hi)); }
    glm::vec3 _unit3(float ylo, float yhi);

    const TerrainData* _terrain = nullptr;
    // Set once `build` found the road.
    bool _on_road = false;
    Rng _rng{90210};
    float _t = 0.0f;
    float _cool = 20.0f;
    float _check_t = 0.0f;
    int _rolled = -1;
    bool _block_on = false;
    float _block_fi = 0.0f;
    bool _wall_up = false;
    std::vector<int> _wall_idx;
    int _loader_idx = -1;
    std::array<bool, PROPS> _have{};
    std::unique_ptr<RoadCrew> _crew;

    // Drawing: one batch per mesh part of the boulder, the pebbles, the mud and the dust.
    std::vector<InstancedBatch*> _rock_batches;
    std::vector<glm::mat4> _rock_parts;
    std::vector<glm::mat4> _part_places;
    InstancedBatch* _pebbles = nullptr;
    struct Pebble {
        glm::mat4 xf{1.0f};
        glm::vec3 at{0.0f};
    };
    std::vector<Pebble> _pebble;
    int _pebbles_shown = -1;
    InstancedBatch* _mud = nullptr;
    std::vector<glm::vec3> _mud_base;
    std::vector<glm::mat4> _mud_place;
    InstancedBatch* _dust_batch = nullptr;
    struct Puff {
        glm::vec3 pos{0.0f}, vel{0.0f};
        float born = 0.0f, size = 1.0f;
    };
    std::vector<Puff> _puffs;
    float _dust_t = -1.0f;
    AudioPlayer3D* _rockfall = nullptr;
    UiLayer* _banner_layer = nullptr;
    LandslideBanner* _banner = nullptr;
    float _acc = 0.0f;
};

} // namespace hv
