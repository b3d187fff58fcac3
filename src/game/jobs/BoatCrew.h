#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node.h"

namespace hv {

class Boats;
class DriverRig;
class Model;
class Node3D;

// The people aboard the AI boats: one figure on every seat the boats list, a
// rower pulling at the oars, a passenger sitting facing them, two pedallers on
// each pedal boat. The figures hang under their boats; those near the camera
// are posed every frame and those far off are hidden and left alone.
class BoatCrew : public Node {
public:
    static constexpr float SHOW_M = 90.0f;
    static constexpr float POSE_M = 75.0f;
    static constexpr float BODY_SCALE = 0.94f;

    struct Member {
        Node3D* figure = nullptr;
        DriverRig* rig = nullptr;
        Node3D* boat = nullptr;
        std::string kind;
        std::string char_id;
        float phase = 0.0f;
        glm::vec3 last{0.0f};
        float speed = 0.0f;
    };

    BoatCrew() : Node("BoatCrew") {}

    // Seats a figure of the next character (in turn from `ids`, models in `dir`)
    // on every seat of the boats; a seat whose character is missing stays empty.
    void build(Boats* boats, const std::vector<std::string>& ids, const std::string& dir);
    // Poses the near figures and hides the far ones; `eye` is where the camera stands.
    void update(float dt, double t, const glm::vec3& eye);

    const std::vector<Member>& members() const { return _members; }
    int posed = 0;

private:
    std::vector<Member> _members;
    std::map<std::string, std::shared_ptr<Model>> _models;
};

} // namespace hv
