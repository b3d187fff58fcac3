#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "engine/core/Rng.h"
#include "game/core/PoseRecord.h"

namespace hv {

class Model;
class TerrainData;

// Everything that floats on the lake: the player's rowing boat at the Tallital
// dock, up to four boat-hire stations with empty boats moored for hire (rowing
// and pedal boats), five AI rowing boats and six AI pedal boats circling on
// fixed ellipses with their people aboard, the player's rowing or pedalling,
// every boat's bobbing on the swell, the rings the AI boats leave, and the search
// for dry ground when the player steps ashore. The lake's facts (level, centre,
// reach, water box) are handed in by the world before `build`.
class Boats : public Node3D {
public:
    static constexpr const char* BOAT_SCENE = "assets/models/boat.glb";
    static constexpr int AI_COUNT = 5;
    static constexpr int PEDAL_COUNT = 6;
    static constexpr float PLAYER_FORWARD_SPEED = 2.5f;
    static constexpr float PLAYER_BACK_SPEED = -1.2f;
    static constexpr float PLAYER_ACCEL = 1.2f;
    static constexpr float PLAYER_YAW_RATE = 0.7f;
    static constexpr float AI_PLAYER_SEPARATION = 12.0f;
    static constexpr float AI_AI_SEPARATION = 10.0f;
    static constexpr int HIRE_FEE = 50;
    // The least water an AI boat gliding along the shore keeps under it.
    static constexpr float AI_MIN_DEPTH = 0.2f;
    // The highest a landing's step-off point may stand above the lake.
    static constexpr float MAX_SHORE_RISE = 3.0f;
    static constexpr int MAX_STATIONS = 4;
    static constexpr uint64_t SEED = 20261123;
    // Where the player sits in a rowing boat, its figure's origin (boat-local).
    static constexpr glm::vec3 ROW_SEAT{0.0f, 0.32f, 0.15f};

    struct Hire {
        Node3D* node = nullptr;
        glm::vec3 home{0.0f};
        float yaw = 0.0f;
        glm::vec3 shore{0.0f};
        int station = 0;
        std::string kind = "row";
    };
    struct Station {
        glm::vec3 shore{0.0f};
        std::string name;
        glm::vec2 dir{0.0f, 1.0f};
    };
    struct Mooring {
        glm::vec3 shore{0.0f};
        glm::vec3 boat{0.0f};
        float yaw = 0.0f;
        glm::vec2 dir{0.0f, 1.0f};
    };
    struct Route {
        glm::vec2 center{0.0f};
        glm::vec2 radius{1.0f};
        float angle = 0.0f;
        float angular_speed = 0.0f;
        float yaw = 0.0f;
        float speed = 0.0f;
    };
    struct Seat {
        Node3D* node = nullptr;
        std::string kind; // "row", "boat_sit", "pedal"
        glm::vec3 at{0.0f};
        float yaw = 0.0f;
        float seat_h = 0.47f;
    };
    // What the player asks of the boat this frame: thrust +1 forward, -1 back;
    // steer +1 left, -1 right.
    struct Rowing {
        float thrust = 0.0f;
        float steer = 0.0f;
    };

    Boats() : Node3D("Boats") {}

    // --- handed in by the world before build
    const TerrainData* terrain = nullptr;
    glm::vec2 lake_center{0.0f};
    float water_y = 0.0f;
    // The water's reach from the centre; 0 means no limit but the bounds.
    float lake_radius = 0.0f;
    // x, z, width, depth; an empty rectangle means no bounds.
    glm::vec4 water_bounds{0.0f};
    // x, z of the lakeside terrace's stall; zero when there is none.
    glm::vec2 near_spot{0.0f};
    // x, z of the Tallital end of the lake, toward which the dock lies.
    glm::vec2 tallital{9914.0f, 6728.0f};
    // (position, strength): a ring on the water; set later by the world.
    std::function<void(const glm::vec3&, float)> ripple;
    // How much the weather swells the lake (1 calm); the world writes it every frame.
    float swell = 1.0f;
    // Where the camera stands, for the rings and the people aboard; null: the player's boat.
    std::function<glm::vec3()> eye;

    void build();
    bool is_built() const { return _built; }
    // Every frame with the frame time and the world clock; the player's boat reads
    // the driving actions (the tests hand their own controls to the second form).
    void update(float dt, double t);
    void update(float dt, double t, const Rowing& in);
    Rowing read_controls() const;

    int hire_near(const glm::vec3& p) const;
    bool is_paid(int i) const { return paid.count(i) > 0; }
    void mark_paid(int i) { paid.insert(i); }
    bool is_pedal() const;
    void board(int i = -1);
    glm::vec3 disembark();
    bool can_board_from(const glm::vec3& p) const;

    // --- water tests (distances flat)
    bool in_bounds(float x, float z, float margin) const;
    bool on_lake(float x, float z) const;
    bool can_float(float x, float z) const;
    std::optional<Mooring> find_shore(glm::vec2 dir) const;

    // --- the poses of the people aboard, in the frame of the figure whose origin is
    // `origin` in the boat (so they read the same wherever the figure sits)
    // row: the stroke -1..1; theta: the pedals' phase in radians.
    static PoseRecord row_pose(float row, const glm::vec3& origin = ROW_SEAT);
    static PoseRecord pedal_pose(float theta);
    static PoseRecord sit_pose();

    // --- read by others
    Node3D* player_boat = nullptr;
    bool player_active = false;
    float player_speed = 0.0f;
    float player_yaw = 0.0f;
    int active_hire = 0;
    std::set<int> paid;
    glm::vec3 dock_shore_pos{0.0f};
    glm::vec3 dock_boat_pos{0.0f};
    std::vector<Hire> hire;
    std::vector<Station> stations;
    std::vector<Seat> seats;
    std::vector<Node3D*> ai_boats;
    std::vector<Node3D*> pedal_boats;
    std::vector<Route> routes;
    // The kind of every AI boat in `ai_boats` order ("row" or a pedal kind).
    std::vector<std::string> ai_kinds;

private:
    void _update_ai(float dt, double t);
    void _update_player_rowing(float dt, const Rowing& in);
    void _bob(Node3D* n, float yaw, double t, bool row) const;
    Node3D* _row_boat(const std::string& name, float hue_shift);
    void _add_station(const std::string& name, glm::vec2 dir, const std::vector<std::string>& kinds);
    void _moor(const std::string& kind, glm::vec3 at, float yaw, const glm::vec3& shore, int station, glm::vec2 dir);
    void _sign(const Station& st);
    bool _held(size_t i, const glm::vec2& next) const;
    glm::vec3 _eye() const;
    float _bed(float x, float z) const;

    bool _built = false;
    std::shared_ptr<Model> _row_model;
    Rng _rng;
    float _ripple_t = 0.0f;
    size_t _ripple_next = 0;
    glm::vec2 _dock_dir{0.0f, 1.0f};
};

} // namespace hv
