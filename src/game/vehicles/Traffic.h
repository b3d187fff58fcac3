#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "game/vehicles/TrafficLook.h"
#include "game/vehicles/Vehicle.h"

namespace hv {

class TerrainData;
class Light;
class AudioPlayer3D;
class AudioStreamSample;

// The hill road's traffic: eighteen vehicles running up and down both roads on
// their baked centre lines, keeping left, slowing for bends, climbs and the
// road's ends, following one another, stopping behind the player and at road
// blocks, honking when held up, edging to the kerb when honked at, and lighting
// their lamps after dark. Every vehicle is a circle in the world's obstacle list.
//
// Positions along a road are fractional section indices (4 m a section), and
// each vehicle keeps its own, so a step never searches the road for a vehicle;
// only the player is looked for, in a window round where it was last found.
// Drawing is one instanced batch per kind for the bodies and one for the wheels
// (TrafficLook), whatever the number of vehicles.
class Traffic : public Node3D {
public:
    static constexpr float STEP = 4.0f;
    static constexpr float ACTIVE_DIST = 600.0f;
    static constexpr float FAR_DT = 0.3f;
    static constexpr float HORN_WAIT_S = 7.0f;
    static constexpr float HORN_AGAIN_S = 45.0f;
    static constexpr float HORN_GAP_S = 9.0f;
    // The length of one step of `advance`.
    static constexpr float TICK = 0.05f;
    static constexpr float DRAW_RANGE = 900.0f;
    static constexpr float LIGHTS_PERIOD = 0.25f;
    static constexpr int SCAN_WINDOW = 90;
    static constexpr float SCAN_MAX_DIST = 120.0f;
    // Where a hidden vehicle's obstacle circle is parked, out of everyone's way.
    static constexpr float PARKED = 10000000.0f;
    static constexpr const char* MODEL_DIR = "assets/models";
    static constexpr const char* HORN_SOUND = "assets/audio/horn_car.wav";

    // What the traffic reads of the running game, handed to `build`: the vehicle
    // the player is in or left last, the obstacle list its vehicles stand in,
    // whether the player is driving, whether lamps are wanted (after dark, or the
    // weather's wish for them) and the sound loader. With a host the horn is the
    // "horn" action of the input; an empty hook reads as nothing there.
    struct Host {
        std::function<Vehicle*()> player;
        Vehicle::Obstacles* obstacles = nullptr;
        std::function<bool()> driving;
        std::function<bool()> lights;
        std::function<std::shared_ptr<AudioStreamSample>(const std::string&, bool)> load_sound;
    };

    struct Kind {
        const char* key;
        const char* model;
        float len, wid, wheel_r, cruise, accel, brake, radius;
    };
    static const std::array<Kind, 7> KINDS;
    // Body colours per kind, in the order of KINDS.
    static const std::array<std::vector<glm::vec3>, 7> PAINTS;
    static const std::array<glm::vec3, 6> JACKETS;
    struct Spawn {
        const char* road;
        int section;
        const char* kind;
        int dir;
    };
    static const std::array<Spawn, 18> SPAWNS;
    // Kinds that lean into bends and can be knocked over.
    static bool is_two_wheeler(const std::string& kind) { return kind == "bike" || kind == "scooter"; }
    static int kind_index(const std::string& key);

    // --- the road frame
    struct Road {
        std::string name;
        int start = 0;
        int count = 0;
        float width = 0.0f;
        float lat_off = 1.1f;
    };
    struct Pose {
        glm::vec2 c{0.0f};
        glm::vec2 dir{0.0f, -1.0f};
        glm::vec2 right{1.0f, 0.0f};
        float radius = 0.0f;
        float grade = 0.0f;
        float off_l = 0.0f, off_r = 0.0f;
    };
    struct PlayerRoad {
        int road = -1;
        float fi = 0.0f;
        float lat = 0.0f;
        float dir_sign = 1.0f;
        float speed = 0.0f;
        bool on_road = false;
    };
    // A closed stretch: traffic holds `hold_pos` metres before it going +1, `hold_neg` going -1.
    struct Block {
        int road = 0;
        float fi = 0.0f;
        float hold_pos = 0.0f;
        float hold_neg = 0.0f;
    };

    // One traffic vehicle.
    struct Car {
        Node3D* node = nullptr;
        std::string kind;
        int kind_idx = 0;
        int row = 0;
        int road = 0;
        float fi = 0.0f;
        float dir_sign = 1.0f;
        float speed = 0.0f;
        float lat = 0.0f;
        float extra = 0.0f;
        float len = 0.0f, wid = 0.0f, wheel_r = 0.3f, cruise = 0.0f, accel = 0.0f, brake = 0.0f, radius = 1.0f;
        glm::vec3 paint{1.0f};
        glm::vec3 jacket{1.0f};
        float spin = 0.0f;
        // How brightly its head and tail lamps glow now.
        float head_glow = 0.25f;
        float tail_glow = 0.2f;
        Light* spot = nullptr;
        AudioPlayer3D* horn = nullptr;
        float blocked_t = 0.0f;
        float horn_cd = 0.0f;
        bool braking = false;
        int obs_idx = -1;
        float acc = 0.0f;
        bool lights = false;
        glm::vec3 pos{0.0f};
        bool off = false;
        float roll = 0.0f;
        float down = 0.0f;
        float down_side = 1.0f;
        // Held up by the player in its last step.
        bool held = false;
    };

    explicit Traffic(std::string name = "Traffic");
    ~Traffic() override;

    std::vector<Car> vehicles;
    std::vector<Block> blocks;
    float density = 1.0f;
    bool frozen = false;
    float _horn_quiet = 0.0f;
    // How many horns have sounded since build (tests and the log read it).
    int horns_sounded = 0;

    // Without a host (tests), the traffic reads these instead of the host's
    // player vehicle, obstacle list and the held horn.
    Vehicle* player = nullptr;
    Vehicle::Obstacles* obstacles = nullptr;
    bool horn_held = false;
    // Lamps on whatever the hour: the weather's wish for lights (fog, rain, storm)
    // is put here once the weather exists.
    bool lights_wanted = false;
    // The roadside riders, which the traffic keeps behind like a vehicle of its
    // own: a point, its heading and its speed, refreshed by the world each frame.
    struct Rider {
        glm::vec3 pos{0.0f};
        glm::vec3 fwd{0.0f, 0.0f, -1.0f};
        float speed = 0.0f;
    };
    std::vector<Rider> riders;

    std::vector<Road> _roads;
    PlayerRoad _player;
    std::vector<int> _player_scan;

    // A null host leaves the traffic on the fields above (tests).
    void build(const Host* host, const TerrainData* terrain);
    void set_density(float f);
    int active_count() const;
    int vehicle_count() const { return static_cast<int>(vehicles.size()); }
    void advance(float seconds);
    void place_vehicle(int i, const std::string& road, float fi, int dir);
    void physics_process(double dt) override;

    // --- the road frame (Traffic_road.cpp)
    int _road_idx(const std::string& name) const;
    Pose _pose_at(const Road& r, float fi) const;
    float _radius_at(const Road& r, float fi) const;
    void _update_player_road(bool full);
    // Signed offset of point p from section idx of a road, metres to its right.
    float _lat_at(int road, int idx, const glm::vec2& p) const;
    // Builds the road records from the height field's road bake; false without one.
    bool _build_roads();

    // The vehicle the player is in or left last (null when none).
    Vehicle* _player_vehicle() const;
    // Draws the traffic: the instanced batches, none until the models are loaded.
    TrafficLook* look() const { return _look; }

private:
    void _spawn(size_t row);
    void _step(float dt);
    void _step_vehicle(size_t i, float dt);
    void _pose_vehicle(Car& v, float dt);
    void _update_lights();
    bool _driving() const;
    bool _horn_down() const;
    Vehicle::Obstacles* _obstacles() const;
    const float* _section(const Road& r, int i) const;
    // Hands the vehicles within the draw range to the instanced batches.
    void _look_refresh();

    Host _host;
    bool _hosted = false;
    const TerrainData* _terrain = nullptr;
    TrafficLook* _look = nullptr;
    std::shared_ptr<AudioStreamSample> _horn_sound;
    float _lights_t = 0.0f;
    std::vector<TrafficLook::Item> _items;
};

} // namespace hv
