#pragma once
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "game/terrain/Stonework.h"

namespace hv {

class Material;
class MeshInstance;
class WalkSpace;

// Everything around the shrine on the temple's hill: the paved court on its
// terrace, the court walls, the gate with five hanging bells, the stairs down (or
// up) to the ground outside, benches, oil lamps, a planter, a flag, and the open
// hall with its television and radio set. All of it is registered in the walk
// space so people climb the stairs, cross the court, go up onto the plinth, into
// the sanctum and the hall, and sit on the benches. Its frame is the temple's:
// origin on the court floor at the shrine's centre, -z toward the road and gate.
class TempleHall : public Node3D {
public:
    static constexpr glm::vec3 HALL_C{11.5f, 0.0f, 1.0f};
    static constexpr float HALL_W = 9.0f;
    static constexpr float HALL_D = 7.0f;
    static constexpr float HALL_H = 3.3f;
    static constexpr glm::vec2 COURT_MIN{-7.5f, -9.5f};
    static constexpr glm::vec2 COURT_MAX{17.5f, 7.5f};
    static constexpr float GATE_X = 0.0f;
    static constexpr float GATE_W = 3.8f;
    static constexpr float STEP_RISE = 0.16f;
    static constexpr float STEP_RUN = 0.32f;
    static constexpr float SHRINE_FLOOR = 1.29f;
    static constexpr glm::vec2 SHRINE_MIN{-4.3f, -4.6f};
    static constexpr glm::vec2 SHRINE_MAX{4.3f, 5.9f};
    static constexpr glm::vec2 TV_SIZE{2.4f, 1.35f};
    static constexpr int MAX_TREADS = 69;
    static constexpr glm::vec3 RADIO_AT{14.4f, 1.30f, 4.12f};
    static constexpr glm::vec3 SCREEN_AT{11.5f, 2.17f, 4.25f};

    // Ground height at a point (x, z) of the frame, relative to the court floor.
    using GroundFn = std::function<float(glm::vec2)>;
    // Cuts a hole in the drawn ground: centre (x, z) of the frame, half extents; true when granted.
    using HoleFn = std::function<bool(glm::vec2, glm::vec2)>;
    struct Site {
        WalkSpace* walk = nullptr;
        glm::mat4 xf{1.0f};
        HoleFn hole;
    };

    explicit TempleHall(std::string name = "Grounds") : Node3D(std::move(name)) {}

    void build(const GroundFn& ground, const Site& site);
    void build(const GroundFn& ground) { build(ground, Site()); }
    // The television's two lines; both show only when lit.
    void set_screen(const std::string& title, const std::string& sub, bool lit = true);
    std::vector<glm::vec3> screen_corners() const;
    glm::vec3 screen_centre() const;
    // The direction the screen's back faces (toward the hall's back wall), in world space.
    glm::vec3 screen_back() const;
    void ring() { _kick = 1.0f; }
    void process(double dt) override;

    float floor_y = 0.0f;
    int stairs_steps = 0;
    int stairs_dir = 0;
    glm::vec3 stairs_foot{0.0f, 0.0f, -9.5f};
    int holes_cut = 0;
    int holes_asked = 0;
    MeshInstance* tv_screen = nullptr;
    std::string tv_label, tv_sub;
    bool tv_lit = true;
    Node3D* radio = nullptr;
    std::vector<Node3D*> bells;
    std::vector<glm::vec2> pillars;
    // The solid blocks of the grounds (walls, stairs, gate, hall), in this frame,
    // which the camera keeps out of.
    std::vector<Stonework::SolidBox> solids;
    Node3D* flag = nullptr;
    float clock = 0.0f;
    float kick() const { return _kick; }

private:
    std::shared_ptr<Material> _mat(const std::string& name);
    MeshInstance* _piece(Node3D* parent, const std::string& mat, const glm::vec3& size, const glm::vec3& at);
    MeshInstance* _cyl(Node3D* parent, const std::string& mat, float r_bottom, float r_top, float h,
                       const glm::vec3& at);
    void _draw_screen_text();
    std::unordered_map<std::string, std::shared_ptr<Material>> _mats;
    float _kick = 0.0f;
    bool _built = false;
};

} // namespace hv
