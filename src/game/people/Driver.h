#pragma once
#include <memory>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "game/core/PoseRecord.h"

namespace hv {

class DriverRig;
class Model;
class Vehicle;

// The player's body. Seated in the vehicle it reads the vehicle's fitting
// markers, steering and throttle every frame (on a bike also the rider
// posture, a foot put down at a stop and a sideways kick); anything else
// (walking, the boat, the boarding scene) poses it through `override_pose`.
class Driver : public Node3D {
public:
    static constexpr float KICK_TIME = 0.5f;
    static constexpr float BODY_SCALE = 0.94f;

    explicit Driver(std::string name = "Driver") : Node3D(std::move(name)) {}

    bool setup(const Model& character, const std::string& id);
    bool setup(std::unique_ptr<Node3D> character_instance, const std::string& id);
    // Puts the Driver under the vehicle at its origin, seated, foot down, no kick.
    void attach(Vehicle* v);
    bool kick(float side);
    bool is_kicking() const { return kick_t > 0.0f; }
    glm::vec3 head_point() const;
    PoseRecord seated_pose() const;

    void process(double dt) override;
    // One frame's work with the clock's milliseconds given (process uses the tree's clock).
    void update(float dt, double now_msec);

    DriverRig* rig = nullptr;
    Vehicle* vehicle = nullptr;
    std::string character_id;
    std::optional<PoseRecord> override_pose;
    float kick_t = 0.0f;
    float kick_side = 1.0f;
    float foot_down = 1.0f;
};

} // namespace hv
