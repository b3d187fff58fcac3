#pragma once
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "engine/core/Rng.h"

namespace hv {

class Material;
class InstancedBatch;
class TerrainData;

// What the rain does near the viewer: splash rings round the camera (and on the
// 4x4's roof), ripples and bubbles on road puddles, and the puddles themselves,
// which fade in as the road gets wet. Each kind is one instanced batch of fixed
// slots, so the rain costs the same few draws however hard it falls.
class RainFx : public Node3D {
public:
    static constexpr int SPLASH_POOL = 240;
    static constexpr int RIPPLE_POOL = 120;
    static constexpr int BUBBLE_POOL = 60;
    static constexpr float SPLASH_LIFE = 0.45f;
    static constexpr float RIPPLE_LIFE = 0.95f;
    static constexpr float BUBBLE_LIFE = 0.55f;
    static constexpr float SPAWN_RADIUS = 15.0f;
    static constexpr int PUDDLE_MAX = 28;
    static constexpr float PUDDLE_MIN_GAP = 70.0f;

    struct Effect {
        glm::vec3 pos{0.0f};
        float age = 0.0f, life = 1.0f, size = 1.0f;
    };
    struct Puddle {
        glm::vec3 pos{0.0f};
        float yaw = 0.0f;
        glm::vec2 size{3.0f, 6.0f}; // across, along
    };

    // Where the rain falls round: the camera it splashes about, and the player's
    // vehicle whose roof takes a share of the splashes (null when there is none
    // or it has no roof, as a bike). An empty hook counts as not there.
    struct Viewer {
        std::function<const Node3D*()> camera;
        std::function<const Node3D*()> roof;
    };

    RainFx() : Node3D("RainFx") {}

    void build(const Viewer& viewer, const TerrainData* terrain);
    void update(float dt, float rain, float wet);
    float puddle_alpha() const;

    // The low, flat road spots that take puddles, at most PUDDLE_MAX, each at
    // least PUDDLE_MIN_GAP from the one kept before it in road order.
    static std::vector<glm::vec3> find_spots(const TerrainData& t);
    // Thins spots in road order to at most PUDDLE_MAX.
    static std::vector<glm::vec3> thin(std::vector<glm::vec3> spots);

    std::vector<Puddle> puddles;
    int active_splashes = 0, active_ripples = 0, active_bubbles = 0;
    InstancedBatch* puddle_batch() const { return _puddle_batch; }

private:
    void _set_opacity(float wet);
    void _splash(const glm::vec3& focus);
    void _puddle_life(float dt, float rain, const glm::vec3& focus);
    static void _add(std::vector<Effect>& pool, size_t cap, const Effect& e);
    static int _age_and_draw(std::vector<Effect>& pool, InstancedBatch* batch, float dt, bool bubble);

    Viewer _viewer;
    const TerrainData* _terrain = nullptr;
    Rng _rng{424011};
    std::vector<Effect> _splashes, _ripples, _bubbles;
    InstancedBatch* _splash_batch = nullptr;
    InstancedBatch* _ripple_batch = nullptr;
    InstancedBatch* _bubble_batch = nullptr;
    InstancedBatch* _puddle_batch = nullptr;
    std::shared_ptr<Material> _puddle_mat;
    float _shown_wet = -1.0f;
    float _opacity = 0.0f;
    float _splash_acc = 0.0f, _ripple_acc = 0.0f, _bubble_acc = 0.0f;
};

} // namespace hv
