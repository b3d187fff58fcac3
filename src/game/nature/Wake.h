#pragma once
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "engine/core/Rng.h"

namespace hv {

class InstancedBatch;
class Material;

// Foam behind the boats: every hull that moves lays patches at its stern and
// bow that spread, drift and fade on the swell, and now and then sends a ring
// over the lake. All patches are one instanced batch of MAX slots.
class Wake : public Node3D {
public:
    static constexpr int MAX = 260;
    static constexpr float LIFE = 4.2f;
    static constexpr float NEAR = 190.0f;
    static constexpr float MIN_SPEED = 0.3f;

    struct Hull {
        Node3D* node = nullptr;
        glm::vec3 last{0.0f};
        float acc = 0.0f, len = 3.6f, ring = 0.0f;
    };
    struct Patch {
        glm::vec3 pos{0.0f}, vel{0.0f};
        float age = 0.0f, size = 1.0f, grow = 0.5f, rnd = 0.0f;
    };

    // What the foam asks of the world that makes it: the lake's level and centre,
    // and each frame whether the world runs, the camera, the clock, the daylight
    // and where a ring goes on the water. An empty hook counts as not there.
    struct Lake {
        float water_y = 0.0f;
        glm::vec2 centre{0.0f};
        std::function<bool()> running;
        std::function<const Node3D*()> camera;
        std::function<float()> clock;
        std::function<float()> daylight;
        std::function<void(const glm::vec3& at, float strength)> ripple;
    };

    Wake() : Node3D("Wake") {}

    void setup(const Lake& lake);
    void add_hull(Node3D* node, float length = 3.6f);
    void update(float dt);
    void process(double dt) override;

    int live = 0;
    int born = 0;
    const std::vector<Patch>& patches() const { return _patches; }
    // Where the foam's distance test stands; null asks the camera.
    const glm::vec3* eye_override = nullptr;

private:
    void _make(const glm::vec3& pos, const glm::vec3& vel, float size, float grow);
    Lake _lake;
    bool _set_up = false;
    std::vector<Hull> _hulls;
    std::vector<Patch> _patches;
    InstancedBatch* _foam = nullptr;
    std::shared_ptr<Material> _mat;
    Rng _rng{52017};
};

} // namespace hv
