#pragma once
#include <functional>
#include <set>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Node.h"
#include "engine/core/Signal.h"
#include "game/core/PoseRecord.h"

namespace hv {

class ChaseCam;
class Driver;
class Vehicle;

// The boarding scene before a ride: the player's character walks up to the car
// from behind, opens the driver's door, climbs in and starts the engine, or
// swings a leg over the bike, flicks the stand up and kick-starts it. Four
// camera shots; any key ends it at once in the same end state. Every point is
// in the vehicle's own frame (x right, y up, z back), where the seated driver
// hangs at identity.
class IntroCutscene : public Node {
public:
    static constexpr float CAR_LENGTH = 7.2f;
    static constexpr float BIKE_LENGTH = 6.4f;
    static constexpr float CAM_CLEARANCE = 0.25f;
    static constexpr float END_FOV = 75.0f;

    // What the scene moves besides the vehicle and the driver: the world's camera
    // and sounds. A hook left empty is skipped.
    struct Stage {
        ChaseCam* cam = nullptr;
        std::function<void(const std::string&)> play_sfx;
        std::function<void()> engine_audio_on;
        std::function<void(float)> set_engine_rev;
        // Ground height under a world point (x, z); empty: no ground to keep above.
        std::function<float(float, float)> height_at;
    };

    explicit IntroCutscene(std::string name = "IntroCutscene") : Node(std::move(name)) {}

    void start(const Stage& stage, Vehicle* vehicle, Driver* driver);
    // Ends a running scene at once: every cue not yet fired fires now, then the end actions.
    void skip();
    // One frame of the timeline (process calls it with the frame time).
    void step(float dt);
    void process(double dt) override;

    // The camera shot showing at the present time (1..4), 0 when not running.
    int shot() const;

    Signal<> finished;

    Stage stage;
    Vehicle* vehicle = nullptr;
    Driver* driver = nullptr;
    float t = 0.0f;
    float length = CAR_LENGTH;
    // The world clears this to stop the scene without its end actions.
    bool running = false;

    static float _s(float x, float a, float b);
    // A walking step pose: at is the ground under the hips, dist the way walked,
    // moving 0..1 how much gait shows.
    PoseRecord _walk_pose(const glm::vec3& at, float dist, float moving) const;

private:
    bool _once(const std::string& key, float at);
    void _cam(const glm::vec3& pos, const glm::vec3& look, float fov = 50.0f);
    void _car(const PoseRecord& seat, float hip);
    void _bike(const PoseRecord& seat, float hip);
    void _end();
    void _sfx(const std::string& name);
    void _engine_on();
    void _rev(float v);

    std::set<std::string> _fired;
    bool _lights_before = false;
    float _placed_lean = 0.0f;
};

} // namespace hv
