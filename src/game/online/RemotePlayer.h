#pragma once
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Json.h"
#include "engine/core/Node3D.h"
#include "game/online/MultiplayerClient.h"
#include "game/core/PoseRecord.h"

namespace hv {

class Model;
class DriverRig;
class NamePlate;
class NameTag;
class TerrainData;

// Another rider of the room as a puppet: their vehicle, their character in the
// seat and their name over them, moved from the states the relay passes on.
// It is shown 120 ms in the past, blended between the two samples around that
// moment, and carried on along its heading for at most 0.25 s when samples
// stop. Out of the vehicle the character walks (or only the name travels with
// the boat), while the vehicle stays where it was left.
class RemotePlayer : public Node3D {
public:
    using Sample = MultiplayerClient::StateSample;
    static constexpr int64_t RENDER_DELAY_MS = 120;
    static constexpr float EXTRAP_CAP = 0.25f;
    static constexpr size_t MAX_SAMPLES = 4;

    explicit RemotePlayer(std::string name = "RemotePlayer") : Node3D(std::move(name)) {}

    int player_id = 0;
    std::string player_name = "Player";
    std::string vehicle_kind = "car";
    int character_index = 0;
    Node3D* model = nullptr;
    DriverRig* rig = nullptr;
    NameTag* name_label = nullptr;
    NamePlate* plate = nullptr;
    const TerrainData* terrain = nullptr;
    float fall_to = 0.0f;
    float fall_roll = 0.0f;
    // The local clock in milliseconds, the one the samples are stamped with.
    std::function<int64_t()> clock_msec;
    // Where the camera is, for the name label to face; none leaves it as it is.
    std::function<glm::vec3()> eye;

    // info: a room player record. False only when the vehicle model is missing.
    bool setup(const json& info, const Model* vehicle_scene, const Model* character_scene, const TerrainData* terrain);
    void push_state(const Sample& s);
    glm::vec3 shown_position() const;
    float shown_yaw() const { return _yaw; }
    float shown_speed() const { return _speed; }
    float steer_angle() const { return _steer; }
    const std::string& mode() const { return _mode; }
    // The node standing where the person on foot is (made the first time it is needed).
    Node3D* walker() const { return _walker; }
    glm::vec3 walker_position() const { return _walker_pos; }
    bool placed() const { return _placed; }
    size_t sample_count() const { return _samples.size(); }

    // One frame at the clock's present; `process` calls it.
    void step(float dt);
    void process(double dt) override { step(static_cast<float>(dt)); }

private:
    struct Kept {
        int64_t at = 0;
        glm::vec3 pos{0.0f};
        float yaw = 0.0f;
        float speed = 0.0f;
    };
    int64_t _now() const;
    void _place_body();
    void _move_parts();
    void _seat_pose();
    void _walk(float dt);
    PoseRecord _gait(float dt);

    bool _bike = false;
    std::vector<Node3D*> _front, _rear;
    std::vector<glm::mat4> _front_rest, _rear_rest;
    Node3D* _fork = nullptr;
    glm::mat4 _fork_rest{1.0f};
    glm::vec3 _steer_axis{0.0f, 1.0f, 0.0f};
    Node3D* _wheel = nullptr;
    glm::mat4 _wheel_rest{1.0f};
    std::map<std::string, glm::vec3> _markers;
    float _wheel_r = 0.33f;
    float _wheelbase = 2.6f;
    std::deque<Kept> _samples;
    glm::vec3 _pos{0.0f};
    float _yaw = 0.0f;
    float _speed = 0.0f;
    float _spin = 0.0f;
    float _steer = 0.0f;
    bool _placed = false;
    std::string _mode;
    Node3D* _walker = nullptr;
    glm::vec3 _walk_to{0.0f};
    float _walk_yaw = 0.0f;
    float _walk_speed = 0.0f;
    float _walker_yaw = 0.0f;
    float _gait_phase = 0.0f; // 0..1 through the stride, left foot forward at 0
    float _gait_t = 0.0f;     // the idle clip's clock
    glm::vec3 _walker_pos{0.0f};
    float _label_h = 2.35f;
    bool _on_walker = false;
};

} // namespace hv
