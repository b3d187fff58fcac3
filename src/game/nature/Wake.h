#pragma once
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "engine/core/Rng.h"

namespace hv {

class World;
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

    Wake() : Node3D("Wake") {}

    void setup(World* world);
    void add_hull(Node3D* node, float length = 3.6f);
    void update(float dt);
    void process(double dt) override;

    int live = 0;
    int born = 0;
    const std::vector<Patch>& patches() const { return _patches; }
    // Where the foam's distance test stands; null asks the world's camera.
    const glm::vec3* eye_override = nullptr;

private:
    void _make(const glm::vec3& pos, const glm::vec3& vel, float size, float grow);
    World* _world = nullptr;
    std::vector<Hull> _hulls;
    std::vector<Patch> _patches;
    InstancedBatch* _foam = nullptr;
    std::shared_ptr<Material> _mat;
    Rng _rng{52017};
};

} // namespace hv
