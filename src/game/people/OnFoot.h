#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "engine/core/Signal.h"
#include "game/core/PoseRecord.h"
#include "game/terrain/WalkSpace.h"

namespace hv {

class Driver;
class DriverRig;
class TerrainData;

// The player's body out of the vehicle: a kinematic walker (no physics bodies)
// moved each frame relative to the camera's ground heading over the terrain and
// the walk space of built places, held back by walls, solids and banks too steep
// to climb, wading and swimming in the lake, and striking poses. The Driver hangs
// under it at identity while it walks; each frame the walker builds the body's
// pose and hands it to the driver as its override pose.
class OnFoot : public Node3D {
public:
    static constexpr float WALK_SPEED = 2.9f;
    static constexpr float RUN_SPEED = 5.8f;
    static constexpr float STROLL_SPEED = 1.4f;
    static constexpr float ACCEL_RATE = 7.0f;
    static constexpr float FACE_RATE = 11.0f;
    static constexpr float JUMP_V = 4.8f;
    static constexpr float JUMP_G = 13.0f;
    static constexpr float PROBE_M = 0.6f;
    static constexpr float CLIMB_FROM = 0.55f;
    static constexpr float STEEP_RISE = 2.1f;
    static constexpr float BANK_RISE = 1.15f;

    static constexpr float SWIM_DEPTH = 1.15f;
    static constexpr float FLOAT_DEPTH = 1.22f;
    static constexpr float SWIM_SPEED = 1.3f;
    static constexpr float SWIM_FAST = 2.0f;

    static constexpr float REACH = 0.6f;
    static constexpr float SOLE_LIFT = 0.008f;

    static constexpr int POSE_COUNT = 16;
    static constexpr float POSE_BLEND_RATE = 5.0f;
    // Seconds a timed pose lasts (0: held until ended), by pose number.
    static float emote_time(int id);
    // The clip that shows a pose, or null for a procedural pose.
    static const char* pose_clip(int id);
    // The shop's names of the poses, by number (1..16).
    static const char* pose_name(int id);

    // What the player asks of the body this frame: the stick (x right, y back,
    // each -1..1), run held, jump pressed this frame, Ctrl held (stroll).
    struct Controls {
        float x = 0.0f;
        float y = 0.0f;
        bool run = false;
        bool jump = false;
        bool stroll = false;
    };

    explicit OnFoot(std::string name = "OnFoot") : Node3D(std::move(name)) {}

    // --- handed in by the world (each may be absent)
    const TerrainData* terrain = nullptr;
    const WalkSpace* walk = nullptr;
    std::function<float(float, float)> water_depth;
    std::function<glm::vec3(const glm::vec3&, const glm::vec3&)> solids;
    Driver* driver = nullptr;
    // Plays footstep n at a volume (dB) and pitch scale; true when a sound played.
    // Without it the walker steps silently.
    std::function<bool(int, float, float)> play_step;
    // (position, strength 0.3..1): a ring on the water around the walker.
    Signal<const glm::vec3&, float> splashed;

    // --- written by others
    float cam_yaw = 0.0f;
    bool input_locked = false;

    // --- readable state
    bool active = false;
    glm::vec3 pos{0.0f};
    float yaw = 0.0f;
    float speed_now = 0.0f;
    bool moving = false;
    int jumps = 0;
    int steps_played = 0;
    int pose_id = 0;
    std::optional<WalkSpace::Seat> seat;
    float depth_now = 0.0f;
    bool swimming = false;
    // The pose built for the body this frame (also handed to the driver).
    PoseRecord last_pose;
    bool has_last_pose = false;

    void begin(const glm::vec3& spot, float facing_yaw);
    void end();
    void jump() { _jump_asked = true; }
    float ground(float x, float z, bool stepped = false) const;
    float climb_factor(const glm::vec3& from, glm::vec2 dir) const;
    glm::vec3 _keep_out(const glm::vec3& from, const glm::vec3& to) const;
    // Where a step of `len` from `from` along the unit direction `dir` ends after
    // the walk space and `_keep_out`; held back by a wall's corner, a railing's
    // end or a post met head on, the walker slides round it along whichever way
    // still takes it forward.
    glm::vec3 _step_toward(const glm::vec3& from, glm::vec2 dir, float len) const;
    float face_yaw() const { return yaw; }
    bool in_air() const { return _air; }
    float swim_blend() const { return _swim; }

    // --- poses, emotes and seats
    void set_pose(int id);
    bool is_pose_active() const { return pose_id != 0; }
    float pose_blend() const { return _pose_blend; }
    float emote_weight() const { return _emote_w; }
    // The procedural shape of poses 5..10 at tt seconds in, for a body whose hips
    // stand at hy with ankles `ankle` above the ground; empty for any other id.
    static std::optional<PoseRecord> shop_pose(int id, float tt, float hy, float ankle);

    // One frame with the controls given (the scene tree's frame reads them from
    // the input actions).
    void update(float dt, const Controls& c);
    void process(double dt) override;
    // The controls of this frame from the input actions and keys.
    Controls read_controls() const;

    // --- the body's pose (gait and locomotion)
    float _stand_hips() const;
    float _clip_stride() const;
    float _stride_length() const;
    float _duty() const;
    static glm::vec3 _foot_path(float ph, float half, float duty, float lift, float run);
    PoseRecord _standing_pose() const;
    PoseRecord _swim_pose() const;
    PoseRecord _build_pose(float dt);
    ClipSamplePtr _locomotion_clip() const;
    void _ease_feet(float dt);
    float _foot_ground(const glm::vec3& local) const;
    glm::vec2 _to_world(float x, float z) const;

private:
    // Which optional keys a procedural shape sets, beyond the ones every shape has.
    enum ShapeKey : unsigned {
        K_TWIST = 1,
        K_CHEST_TWIST = 2,
        K_ROLL = 4,
        K_CHEST_ROLL = 8,
        K_TOE_L = 16,
        K_TOE_R = 32,
        K_HEAD_YAW = 64,
        K_KNEE_UP = 128,
        K_HAND_L = 256,
        K_HAND_R = 512,
    };
    struct Shape {
        PoseRecord r;
        unsigned has = 0;
    };
    static std::optional<Shape> _shop_shape(int id, float tt, float hy, float ankle);
    std::optional<Shape> _special_pose(int id) const;
    static PoseRecord _mix(const PoseRecord& a, const PoseRecord& b, float k);
    PoseRecord _overlay(const PoseRecord& gait, const Shape& shape) const;
    void _footstep();
    void _sync_node();
    float _ankle() const;
    const DriverRig* _rig() const;

    glm::vec2 _move_dir{0.0f, -1.0f};
    bool _running = false;
    float _accel = 0.0f;
    float _yaw_rate = 0.0f;
    float _slope = 0.0f;
    float _idle_t = 0.0f;
    float _t = 0.0f;
    float _dt_last = 0.0f;
    float _phase = 0.0f;
    float _cphase = 0.0f;
    int _step_half = 0;
    bool _air = false;
    float _vy = 0.0f;
    bool _jump_asked = false;
    std::array<float, 2> _foot_g{0.0f, 0.0f};
    std::array<float, 2> _foot_z{0.0f, 0.0f};
    float _swim = 0.0f;
    float _float_v = 0.0f;
    bool _was_swimming = false;
    float _ripple_t = 0.0f;
    float _emote_left = 0.0f;
    float _pose_t0 = 0.0f;
    int _blend_pose = 0;
    float _pose_blend = 0.0f;
    float _emote_w = 0.0f;
    std::string _emote_clip;
};

} // namespace hv
