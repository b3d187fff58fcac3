#pragma once
#include <array>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "engine/render/Aabb.h"
#include "engine/core/Rng.h"

namespace hv {

class Camera;
class TerrainData;
class Vehicle;
class ViewSolids;

// The game's one camera. It follows the active vehicle from behind or rides in
// it, follows a walker or a boat, orbits a photo anchor, or (MANUAL) stays where
// others put it. This node holds the camera's own pose, which everyone reads;
// the picture is drawn through the child camera, which alone carries the shake,
// so a shaking view never moves what others aim with.
class ChaseCam : public Node3D {
public:
    enum class Mode { FOLLOW = 0, PHOTO = 1, MANUAL = 2 };
    enum class View { CHASE = 0, COCKPIT = 1, HOOD = 2 };
    static constexpr std::array<const char*, 3> VIEW_NAMES = {"Chase view", "Driver view", "Bonnet view"};

    static constexpr float MAX_LAG = 0.62f;
    static constexpr float ZOOM_MIN = 3.0f;
    static constexpr float ZOOM_MAX = 45.0f;
    static constexpr float SHOULDER = 0.42f;
    static constexpr float FAR_PLANE = 40000.0f;
    static constexpr float IN_VEHICLE_NEAR = 0.06f;

    explicit ChaseCam(std::string name = "ChaseCam");

    Mode mode = Mode::FOLLOW;
    View view = View::CHASE;
    Vehicle* target = nullptr;
    Node3D* node_target = nullptr;
    float node_yaw = 0.0f;
    float node_speed = 0.0f;
    const TerrainData* node_terrain = nullptr;
    bool free_look = false;
    bool has_eye_override = false;
    glm::vec3 eye_override{0.0f};
    float look_yaw = 0.0f;
    float look_pitch = 0.0f;
    float orbit_yaw = 0.0f;
    float orbit_pitch = 0.22f;
    float distance = 9.5f;
    glm::vec3 photo_anchor{0.0f};
    glm::vec3 photo_look{0.0f};
    float shake = 0.0f;
    float look_sens = 1.0f;
    bool invert_y = false;
    float follow_scale = 1.0f;
    float base_fov = 72.0f;
    float recentre_after = 1.6f;
    // The places' walls and the trees' crowns the camera keeps out of behind a
    // vehicle or a walker; none: it only keeps clear of the body and the ground.
    const ViewSolids* solids = nullptr;

    // Field of view in degrees and near plane in metres, as the picture uses them.
    float fov = 72.0f;
    float near_plane = 0.3f;

    void set_follow(Vehicle* v);
    void set_follow_node(Node3D* n, float dist = 6.0f, bool with_free_look = false);
    void set_photo(const glm::vec3& anchor, const glm::vec3& look_target, float dist = 6.0f);
    void snap() { _snapped = false; }
    bool snapped() const { return _snapped; }
    float ground_yaw() const { return _chase_yaw + orbit_yaw; }
    View cycle_view();
    void set_view(View v);
    void handle_mouse_motion(const glm::vec2& drag);
    void handle_zoom(float direction);

    // The chase heading and the drawn follow distance (smoothed toward `distance`).
    float chase_yaw() const { return _chase_yaw; }
    float chase_distance() const { return _chase_dist; }
    float lift() const { return _lift; }
    Camera* camera() const { return _camera; }

    void process(double dt) override;
    // One frame's work; process() calls it with the frame time.
    void update(float dt);

private:
    void _update_in_vehicle(float dt);
    void _update_follow(float dt);
    void _update_photo(float dt);
    void _apply_view();
    void _reset_look();
    // How far out along `dir` from `from` (world points) the camera must stand to be
    // clear of the followed vehicle's body; 0 when it has no body to measure.
    float _clear_of_body(const glm::vec3& from, const glm::vec3& dir);
    // How far out along `dir` from `pivot` the camera may go this frame, at most
    // `want`: in front of the first wall at once, in front of a crown a moment
    // later, and back out slowly once the way is clear again.
    float _room_out(const glm::vec3& pivot, const glm::vec3& dir, float want, float dt);

    Camera* _camera = nullptr;
    Rng _rng{20261119};
    float _idle = 0.0f;
    float _chase_yaw = 0.0f;
    float _yaw_rate = 0.0f;
    float _chase_h = 0.0f;
    float _chase_dist = 9.5f;
    float _dist_rate = 0.0f;
    float _lift = 0.0f;
    // The distance the walls and crowns leave behind; below 0 while nothing is in the way.
    float _room = -1.0f;
    float _steer_look = 0.0f;
    bool _snapped = false;
    // The followed body's box in the vehicle's frame, measured once per model.
    const Node3D* _box_model = nullptr;
    size_t _box_parts = 0;
    Aabb _body_box;
    // The lens was last set by the in-vehicle views.
    bool _cockpit_lens = false;
};

} // namespace hv
