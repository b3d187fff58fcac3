#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "engine/core/Signal.h"
#include "game/vehicles/VehicleCatalog.h"
#include "game/terrain/TerrainData.h"
#include "game/terrain/TrunkGrid.h"

namespace hv {

// The player's 4x4 or motorbike. Driving is kinematic: a signed speed along the
// heading and a smoothed steering input, stepped 60 times a second, resolved
// against the lake edge, steep banks, obstacle circles and trees, then laid on
// the terrain. The step keeps its own pose (step_transform); whatever draws or
// follows the vehicle reads the pose blended between the last two steps
// (view_transform), so drawing never disturbs the simulation.
class Light;
class Material;

class Vehicle : public Node3D {
public:
    // Obstacle circles as (x, z, radius), shared with the world and read in place.
    using Obstacles = std::vector<glm::vec3>;
    // The trunks and solids it pushes out of (terrain/TrunkGrid.h).
    using TreeGrid = TrunkGrid;

    static constexpr float MIN_AIR_GAP = 0.09f;
    static constexpr float WALL_SLOPE = 1.15f;
    static constexpr float TREE_CELL = TRUNK_CELL;
    static constexpr float BIKE_LEAN_SLOW = 0.1f;
    static constexpr float BIKE_LEAN_FAST = 0.55f;
    static constexpr float BIKE_LEAN_FROM = 8.0f;
    static constexpr float BIKE_LEAN_FULL = 22.0f;
    static constexpr float BIKE_LEAN_MAX = 0.3f;

    explicit Vehicle(std::string name = "Vehicle");

    // --- body: lamps and moving parts, drawn every frame from the interpolated pose
    static constexpr float HEADLIGHT_ENERGY = 24.0f;
    static constexpr float STEERING_WHEEL_TURNS = 2.4f;
    // 0..1 per side ("L", "R"); the intro and the taxi's boarding scenes open them.
    std::map<std::string, float> door_open{{"L", 0.0f}, {"R", 0.0f}};
    // 1 = side stand down.
    float stand_down = 0.0f;
    // Engine shake 0..1 (the intro's engine start).
    float shake = 0.0f;
    std::vector<Light*> headlights;
    bool headlights_on = false;
    void set_headlights(bool on);
    bool toggle_headlights();
    // The glowing copies of the lamp materials: lenses at the front, tail lamps at the back.
    const std::vector<std::shared_ptr<Material>>& lens_materials() const { return _lens_mats; }
    const std::vector<std::shared_ptr<Material>>& tail_materials() const { return _tail_mats; }
    // Poses the wheels, fork, steering wheel, doors and stand, and shakes the model.
    void update_body(float dt);

    // --- handling (setup gives the bike its own)
    float max_speed = 57.0f;
    float cruise_speed = 30.6f;
    float max_reverse = 8.0f;
    float engine_accel = 7.6f;
    float brake_decel = 17.0f;
    float grip = 10.6f;
    float wheelbase = 2.6f;
    float kin_wheelbase = 0.0f;
    float wheel_r = 0.33f;

    // --- driving state
    bool active = false;
    float speed = 0.0f;
    float yaw = 0.0f;
    float steer = 0.0f;
    float steer_angle = 0.0f;
    bool turbo = false;
    bool braking = false;
    float throttle_in = 0.0f;
    bool auto_engaged = false;
    float wheel_spin = 0.0f;
    // Seconds the accelerator (either way) has been held while the vehicle got
    // nowhere: a bank too steep to climb or a wall ahead. The HUD tells the
    // player how to get out once it passes STUCK_HINT_S.
    float stuck_t = 0.0f;
    static constexpr float STUCK_HINT_S = 1.5f;

    // --- inputs written by others
    float touch_steer = 0.0f;
    float touch_throttle = 0.0f;
    bool touch_turbo = false;
    bool auto_drive = false;
    float auto_speed = 12.5f;
    float steer_response = 1.0f;
    bool held = false;
    // One flag for every vehicle: the chat entry locks keys and touch while open.
    static inline bool keys_locked = false;
    bool use_debug_input = false;
    float debug_throttle = 0.0f;
    float debug_steer = 0.0f;
    bool debug_turbo = true;

    // --- ground and surroundings
    const TerrainData* terrain = nullptr;
    float water_y = 1952.0f;
    glm::vec2 lake_center{0.0f, 0.0f};
    float lake_radius = 1300.0f;
    float in_water = 0.0f;
    const Obstacles* obstacles = nullptr;
    const TreeGrid* tree_grid = nullptr;
    bool airborne = false;
    float air_time = 0.0f;
    float lat_accel = 0.0f;
    float body_roll = 0.0f;
    float park_lean = 0.0f;
    float fall_to = 0.0f;
    float fall_roll = 0.0f;

    // --- model
    bool is_bike = false;
    std::string model_id;
    VehicleCatalog::Ride ride;
    Node3D* model = nullptr;
    std::vector<Node3D*> wheels_front;
    std::vector<Node3D*> wheels_rear;
    Node3D* fork = nullptr;
    Node3D* steering_wheel = nullptr;
    Node3D* side_stand = nullptr;
    std::map<std::string, Node3D*> doors;
    glm::vec3 fork_axis{0.0f, 1.0f, 0.0f};

    // crashed(impact speed m/s, "rock" | "building" | "tree", this vehicle)
    Signal<float, std::string, Vehicle*> crashed;
    // landed(downward speed at touch-down m/s, seconds in the air, this vehicle)
    Signal<float, float, Vehicle*> landed;

    // Takes the model (may be null: the body then rests on two centre-line
    // points) and reads its wheels, steering parts, doors and markers.
    void setup(std::unique_ptr<Node3D> new_model, const TerrainData* ground, bool bike);
    // Replaces the model in place; a placed vehicle stays where it stood, at rest.
    void swap_model(std::unique_ptr<Node3D> new_model);

    glm::vec3 forward_vec() const;
    float get_speed_kmh() const;
    float cruise_throttle(float dt);
    // Puts the vehicle at (pos.x, pos.z) facing `heading`, on the ground, at rest.
    void place_at(const glm::vec3& pos, float heading);

    glm::vec3 marker(const std::string& name, const glm::vec3& fallback = glm::vec3(0.0f)) const;
    bool has_marker(const std::string& name) const;

    // The pose of the last fixed-rate step, and where that step left the vehicle.
    const glm::mat4& step_transform() const { return _cur_xf; }
    glm::vec3 sim_position() const { return _sim_pos; }
    bool sim_valid() const { return _sim_valid; }
    // The pose to draw: the last two steps blended by the frame's fraction.
    glm::mat4 view_transform() const;
    float view_yaw() const;
    glm::mat4 view_transform_at(float fraction) const;
    float view_yaw_at(float fraction) const;
    // The body's up axis (eased toward the ground normal) and drawn height.
    glm::vec3 body_up() const { return _body_up; }
    // The ground contact points in the model's frame (x right, z back), front wheels first.
    const std::vector<glm::vec2>& contacts() const { return _contacts; }

    void physics_process(double dt) override;
    void process(double dt) override;

private:
    struct Fit {
        float ground = 0.0f;
        glm::vec3 normal{0.0f, 1.0f, 0.0f};
        float slope_ahead = 0.0f;
    };
    void _read_model();
    void _clear_parts();
    float _radius() const { return is_bike ? 0.55f : 1.0f; }
    Fit _fit(const glm::vec3& p) const;
    void _body_transform(const glm::vec3& q, float dt);
    glm::vec3 _circle_contact(const glm::vec3& q, float cx, float cz, float least, const char* what,
                              const glm::vec3& f);
    void _crash(float impact, const char* what);
    bool _in_lake(const glm::vec3& p) const;
    bool _key(const char* action) const;

    float _integral = 0.0f;
    float _body_h = 0.0f;
    float _vel_y = 0.0f;
    float _dip = 0.0f;
    glm::vec3 _body_up{0.0f, 1.0f, 0.0f};
    float _drawn_h = 0.0f;
    bool _placed = false;
    std::vector<glm::vec2> _contacts;
    float _cool = 0.0f;
    glm::vec3 _sim_pos{0.0f};
    glm::mat4 _prev_xf{1.0f};
    glm::mat4 _cur_xf{1.0f};
    float _prev_yaw = 0.0f;
    float _cur_yaw = 0.0f;
    bool _sim_valid = false;
    std::map<std::string, Node3D*> _markers;

    // --- body
    void _read_body();
    void _apply_lamps();
    std::vector<std::shared_ptr<Material>> _lens_mats;
    std::vector<std::shared_ptr<Material>> _tail_mats;
    std::map<const Node3D*, glm::mat4> _rest;
    double _clock = 0.0;
};

} // namespace hv
