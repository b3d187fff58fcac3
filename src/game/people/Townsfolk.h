#pragma once
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"

namespace hv {

class DriverRig;
class Model;
class Rng;
class TerrainData;

// The simple people of the towns: figures standing about in Nainital, Tallital
// and Kathgodam, and three walkers strolling up and down Mall Road by the lake.
// Each is a posed character told apart by the colour of its clothes. Their
// movement is a function of the world clock, so it looks the same at any
// frame rate.
class Townsfolk : public Node3D {
public:
    static constexpr float TURN_M = 6.0f;       // walkers turn back this far from either end
    static constexpr float LOOK_AHEAD = 2.0f;
    static constexpr float KEEP_LEFT = 4.3f;    // walkers' offset to their left where the road gives none
    static constexpr float SWAY = 0.072f;       // standing figures' slow turn, radians
    static constexpr float VISIBLE_TO = 90.0f;
    static constexpr float FACE_TO = 20.0f;
    static constexpr float HAIR_TO = 40.0f;

    struct Walker {
        DriverRig* rig = nullptr;
        float offset = 0.0f;
        float dir = 1.0f;
        float speed = 1.3f;
        float phase = 0.0f;
        float cycle = 0.0f; // walk clip phase, 0..1
        int variant = 0;
    };
    struct Standing {
        DriverRig* rig = nullptr;
        float yaw = 0.0f;
        int variant = 0;
    };
    // A spot for a standing figure (world x, z).
    using ModelFor = std::function<const Model*(int variant)>;

    Townsfolk() : Node3D("Townsfolk") {}

    static const std::vector<glm::vec3>& shirt_colors();
    static const std::vector<glm::vec3>& pants_colors();

    // Standing figures at the spots in order (a yaw drawn for each), then the
    // walkers when Mall Road has more than four points.
    void build(const TerrainData& terrain, const std::vector<glm::vec2>& spots, const std::vector<glm::vec3>& mall,
               Rng& rng, const ModelFor& model_for);
    // Poses everyone for world clock t (seconds) after dt seconds.
    void update(double t, float dt);

    // The point of the walkers' path at a distance along it, and its direction there.
    glm::vec3 path_point(float s) const;
    glm::vec3 walker_pos(const Walker& w) const;

    std::vector<Standing> standing;
    std::vector<Walker> walkers;
    std::vector<glm::vec3> path;
    std::vector<float> path_cum;
    std::vector<glm::vec2> pave; // pavement offsets per path point (see build)
    float length = 0.0f;

private:
    DriverRig* _make(const Model& model, const glm::vec3& pos, float yaw, int variant);
    const TerrainData* _terrain = nullptr;
};

} // namespace hv
