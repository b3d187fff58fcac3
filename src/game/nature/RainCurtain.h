#pragma once
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "engine/core/Rng.h"

namespace hv {

class InstancedBatch;

// A sheet of falling drops in world space around a point the weather moves with
// the camera: one instanced batch of thin boxes, so a curtain is one draw
// whatever it holds. Drops are born in a flat box, fall along one direction and
// live a fixed time; a curtain that stops emitting lets its drops fall out.
class RainCurtain : public Node3D {
public:
    struct Look {
        int max_drops = 900;
        float life = 0.75f;
        glm::vec3 box{44.0f, 2.0f, 44.0f};
        glm::vec3 dir{0.1f, -1.0f, 0.03f};
        float spread_deg = 3.0f;
        float speed_lo = 25.0f, speed_hi = 30.0f;
        float gravity = 3.0f;
        glm::vec3 drop{0.016f, 0.55f, 0.016f};
        glm::vec4 colour{0.68f, 0.78f, 0.88f, 0.42f};
    };

    explicit RainCurtain(std::string name = "RainCurtain") : Node3D(std::move(name)) {}

    void build(const Look& look, uint64_t seed);
    // Drops born from now on; at most the look's count.
    void set_amount(int drops);
    int amount() const { return _amount; }
    // Starting to emit pre-warms the curtain, so rain is there at once.
    void set_emitting(bool on);
    bool emitting() const { return _emitting; }
    // The centre of the emission box, in world space.
    void set_centre(const glm::vec3& p) { _centre = p; }
    void step(float dt);
    int live() const { return _live; }
    InstancedBatch* batch() const { return _batch; }

private:
    struct Drop {
        glm::vec3 pos{0.0f}, vel{0.0f};
        float age = 1e9f;
    };
    void _spawn(Drop& d, float age);

    Look _look;
    Rng _rng{1};
    std::vector<Drop> _drops;
    InstancedBatch* _batch = nullptr;
    glm::mat3 _turn{1.0f};
    glm::vec3 _centre{0.0f};
    int _amount = 0;
    int _live = 0;
    bool _emitting = false;
};

} // namespace hv
