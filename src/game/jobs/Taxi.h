#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node.h"
#include "engine/core/Rng.h"
#include "engine/core/Signal.h"
#include "game/people/Tourists.h"
#include "game/people/VoiceTaxi.h"

namespace hv {

class MeshInstance;
class Node3D;
class TerrainData;
class Vehicle;
class Wallet;

// What the taxi job reads of the running game, handed to `setup`. Every field
// may be empty: a taxi without them has no stands, no light columns and no
// vehicle, which is how the fare tests use it.
struct TaxiHost {
    struct RoadPoint {
        glm::vec3 pos{0.0f};
        glm::vec3 dir{0.0f, 0.0f, -1.0f};
    };
    // The passenger shed, the first stand: its floor's centre, yaw and road distance.
    struct Shed {
        glm::vec3 pos{0.0f};
        float yaw = 0.0f;
        float road_dist = 0.0f;
    };
    // Where the stands may go: the place boards' stops, then the other named
    // places (the temple, Chai Point, the viewpoints), each by road distance.
    std::vector<std::pair<std::string, float>> stops;
    std::optional<Shed> shed;
    // The road point and its direction at a distance along the main road.
    std::function<std::optional<RoadPoint>(float)> road_point_at;
    // How far along the main road a point lies.
    std::function<float(const glm::vec3&)> road_dist_of;
    const TerrainData* terrain = nullptr;
    // The light columns over the stands hang under it.
    Node* beacon_parent = nullptr;
    // The vehicle the player is in, and whether the job can run now (driving).
    std::function<Vehicle*()> vehicle;
    std::function<bool()> can_work;
    // A place's name as the map shows it in the current language.
    std::function<std::string(const std::string&)> place_text;
    std::function<void(const std::string&)> toast;
    std::function<void(const std::string&)> play_sfx;
    std::function<void()> click;
    // Once the passenger is seated (the voices' first line).
    std::function<void()> ride_started;
};

// The taxi job. On duty, people wave at taxi stands along the road; stopping
// beside one lets the passenger walk to the car, get in and name a stand up or
// down the road. Every hard bend, crash, hard landing and stretch off the road
// costs comfort; stopping at the destination lets them out and pays a fare by
// distance, climb, comfort and (for a hurried passenger) time, with 1 to 5
// stars. The whole job runs in the fixed-rate update, which comes before the
// frame's own work, so the voices always read this step's ride.
class Taxi : public Node, public VoiceTaxi {
public:
    static constexpr float STAND_GAP_M = 900.0f;
    static constexpr size_t OFFER_COUNT = 2;
    static constexpr float PICKUP_M = 10.0f;
    static constexpr float DROP_M = 16.0f;
    static constexpr float STOP_SPEED = 1.0f;
    static constexpr float BASE_FARE = 25.0f;
    static constexpr float PER_KM = 16.0f;
    static constexpr float HURRY_PACE = 13.0f;
    static constexpr float WALK_MPS = 1.55f;
    static constexpr float DOOR_OPEN_S = 0.45f;
    static constexpr float DOOR_SHUT_S = 0.4f;
    static constexpr float SIT_S = 0.6f;
    static constexpr float BEACON_H = 60.0f;
    static const std::array<const char*, 20> NAMES;

    struct Stand {
        std::string name;
        float dist = 0.0f;
        glm::vec3 pos{0.0f};
        glm::vec3 road{0.0f};
        float yaw = 0.0f;
    };
    struct TaxiOffer {
        int stand = -1;
        VisitorHandle who;
        int dest = -1;
        VoiceTaxi::Offer voice; // name, hurry, destination name, asked
    };
    struct DoorPlan {
        std::string side; // "L", or "" without a door
        glm::vec3 at{0.0f};
        glm::vec3 from{0.0f};
        glm::vec3 seat{0.0f};
        std::string kind; // "ride" or "pillion"
    };
    struct Scene {
        std::string kind; // "board" | "alight"
        float t = 0.0f;
        std::string step;
        float st = 0.0f;
        TaxiOffer offer;
        VisitorHandle who;
        Vehicle* vehicle = nullptr;
        DoorPlan door;
        float dist = 0.0f;
        float opening = -1.0f;
        glm::vec3 goal{0.0f};
        bool door_sounded = false;
    };
    struct Leaving {
        VisitorHandle who;
        float t = 0.0f;
        float walk = -1.0f; // path length while still walking
    };

    Taxi() : Node("Taxi") { set_physics_process(true); }
    ~Taxi() override;

    using Host = TaxiHost;
    void setup(const Host& host, Tourists* people, Wallet* wallet);

    // --- duty
    bool on_duty() const override { return _phase != Phase::OFF; }
    void toggle();
    void start();
    void stop();
    bool busy() const { return _scene.has_value(); }
    // Seats a registry person in the vehicle the way a finished boarding leaves them
    // (kind, seat point and place from the vehicle's seat markers).
    void seat_in(VisitorHandle who, Vehicle* v) { _sit_in(who, v, _door_plan(v), 0.0f); }

    // --- reads of the HUD and the map
    std::vector<glm::vec3> map_targets() const;
    std::string status_line() const;
    int fare_for(int a, int b) const;
    int payout() const;
    int stars_now() const;
    float seconds_left() const { return allowed_seconds - ride_seconds; }

    // The fare rules, on their own (the table tests read them).
    static int fare_of(float km, float climb_m);
    static int pay_of(int fare, float comfort, bool hurry, float ride_s, float allowed_s);
    static int stars_of(float comfort, bool hurry, float ride_s, float allowed_s);
    static std::string distance_text(float metres);

    // --- VoiceTaxi
    Phase phase() const override { return _phase; }
    std::vector<VoiceTaxi::Offer*> voice_offers() override;
    Node3D* rider() const override;
    std::string passenger_name() const override { return _passenger; }
    bool hurry() const override { return _hurry; }
    int last_stars() const override { return _last_stars; }
    std::string scene_kind() const override { return _scene ? _scene->kind : std::string(); }
    Node3D* scene_rig() const override;

    // --- state (read by the HUD, the voices and the tests)
    std::vector<Stand> stands;
    std::vector<TaxiOffer> offers;
    std::optional<Scene> scene() const { return _scene; }
    const std::vector<Leaving>& leaving() const { return _leaving; }
    VisitorHandle rider_handle() const { return _rider; }
    int origin = -1;
    int dest = -1;
    int fare = 0;
    float comfort = 1.0f;
    float ride_seconds = 0.0f;
    float allowed_seconds = 0.0f;
    int last_pay = 0;
    int door_cycles = 0;
    std::vector<MeshInstance*> beacons;

    // changed(): phase, offers or ride changed (also four times a second in a ride).
    Signal<> changed;
    // ride_finished(coins paid, stars)
    Signal<int, int> ride_finished;

    void physics_process(double dt) override;
    void tick(float dt);

private:
    void _build_stands();
    void _make_beacons();
    void _refresh_beacons();
    void _refill_offers();
    int _pick_dest(int from);
    void _clear_offers();
    void _watch(Vehicle* v);
    void _board(size_t offer_index, Vehicle* v);
    void _play_board(float dt);
    void _play_alight(float dt);
    void _seated(const TaxiOffer& o, VisitorHandle who, Vehicle* v);
    // slide: 1 at the door's `from` offset, 0 in the seat.
    void _sit_in(VisitorHandle who, Vehicle* v, const DoorPlan& plan, float slide);
    static glm::vec3 _seat_place(const DoorPlan& plan, float slide);
    void _arrive(Vehicle* v);
    void _let_out();
    void _paid();
    void _end_scene();
    void _set_door(Vehicle* v, const DoorPlan& plan, float open);
    DoorPlan _door_plan(const Vehicle* v) const;
    void _stand_on_ground(VisitorHandle who, const glm::vec3& at, float yaw);
    void _leave_walking(VisitorHandle who, const std::vector<glm::vec3>& path);
    bool _can_work() const;
    Vehicle* _vehicle() const;
    float _here_dist() const;
    float _ground(float x, float z, float fallback) const;
    std::string _place_text(const std::string& name) const { return _host.place_text ? _host.place_text(name) : name; }
    void _sfx(const std::string& name) {
        if (_host.play_sfx) _host.play_sfx(name);
    }
    void _toast(const std::string& msg) {
        if (_host.toast) _host.toast(msg);
    }

    Host _host;
    Tourists* _people = nullptr;
    Wallet* _wallet = nullptr;
    Rng _rng;
    Phase _phase = Phase::OFF;
    std::optional<Scene> _scene;
    std::vector<Leaving> _leaving;
    VisitorHandle _rider;
    std::string _passenger;
    bool _hurry = false;
    int _last_stars = 0;
    int _last_drop = -1;
    int _name_k = 0;
    int _frame = 0;
    float _crash_cool = 0.0f;
    std::vector<Vehicle*> _watched;
};

} // namespace hv
