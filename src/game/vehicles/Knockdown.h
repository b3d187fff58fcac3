#pragma once
#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Node.h"

namespace hv {

class ChaseCam;
class Traffic;
class Vehicle;

// Two-wheelers going over: the player thrown off the bike by a hard crash or a
// four-wheeler driving into it, and the traffic's bikes and scooters knocked
// over when the player's vehicle runs into them. Lives for the whole run, with
// a fixed-rate check of the player against the traffic.
class Knockdown : public Node {
public:
    static constexpr float FALL_SPEED = 8.5f;
    static constexpr float RAM_SPEED = 5.5f;
    static constexpr float TOPPLE_SPEED = 4.5f;
    static constexpr float DOWN_SEC = 6.0f;
    static constexpr float LIE_SEC = 2.4f;
    static constexpr float COOL_SEC = 2.0f;
    // How far the bike rolls when it goes over (a positive roll tips its top to the right).
    static constexpr float BIKE_FALL_ROLL = 1.32f;

    // What the knock-down reads of the running game, handed to `setup`: the two
    // rides whose crashes it hears, the vehicle the player is in, whether the
    // player is driving or on foot, the traffic, the camera it shakes, the
    // effect player (false when there is no effect of that name) and the toast.
    struct Host {
        Vehicle* car = nullptr;
        Vehicle* bike = nullptr;
        std::function<Vehicle*()> active;
        std::function<bool()> driving;
        std::function<bool()> on_foot;
        std::function<Traffic*()> traffic;
        std::function<ChaseCam*()> camera;
        std::function<bool(const std::string&)> play_sfx;
        std::function<void(const std::string&)> toast;
    };

    Knockdown() : Node("Knockdown") {}

    int falls = 0;
    int toppled = 0;
    bool down = false;

    // What a fall asks of the on-foot work: getting out (the world's exit_vehicle)
    // and laying the on-foot body down or standing it up (pose 2 lying, 0
    // standing, -1 as it is) with its input locked or free. Until that work is in
    // the game both stay empty, and the player never comes off the bike.
    std::function<void()> exit_vehicle;
    std::function<void(int pose, bool locked)> body_pose;
    // The roadside riders: knocks over a rider the vehicle at p heading f at
    // `speed` reaches (closer on the bike than in the 4x4); true when it did.
    std::function<bool(const glm::vec3& p, const glm::vec3& f, float speed, bool on_bike)> riders_hit;

    // Without a host nothing ever falls.
    void setup(const Host* host);
    // Throws the player off that bike.
    void fall(Vehicle* bike, float impact);
    void physics_process(double dt) override;

    float lie_left() const { return _lie; }
    Vehicle* fallen_bike() const { return _bike; }

private:
    void _on_crash(float impact, Vehicle* v);
    void _thud();
    void _check_traffic();
    void _check_riders();
    Vehicle* _active() const { return _host.active ? _host.active() : nullptr; }
    bool _driving() const { return _host.driving && _host.driving(); }
    bool _on_foot() const { return _host.on_foot && _host.on_foot(); }

    Host _host;
    bool _hosted = false;
    float _lie = 0.0f;
    float _cool = 0.0f;
    Vehicle* _bike = nullptr;
};

} // namespace hv
