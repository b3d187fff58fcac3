#pragma once
// Birds over the hills, all from one model: V flocks and two lone birds on wide
// ellipses over the lake and the valley, single birds perched in trees near the
// viewpoints, the lake, Mall Road and the road that fly up when the player's
// vehicle comes close and settle again once it has gone, and small parties that
// cross the road ahead of the player. Drawn as instanced batches, one per part
// mesh (and a tinted set for the coloured perched and crossing birds).
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "engine/core/Rng.h"

namespace hv {

class Model;
class TerrainData;
class InstancedBatch;
class Material;

class Birds : public Node3D {
public:
    static constexpr const char* MODEL = "assets/models/bird.glb";
    static constexpr double STEP_DT = 0.05;
    static constexpr int NEAR_PARTIES = 4;
    static constexpr uint64_t SEED = 987123;

    struct Bird {
        glm::mat4 xf{1.0f};
        float scale = 1.0f;
        bool visible = true;
        bool tinted = false;
        int colours = 0;
        float wing = 0.1f;       // open wing angle; folded when `folded`
        bool folded = false;
        glm::vec2 head{0.0f};   // head roll, pitch
        float phase = 0.0f, flap_t = 0.0f, amp = 1.0f;
        bool glide = false;
        float cycle_t = 0.0f;
        glm::vec3 off{0.0f};
        // perched birds
        std::string state = "perched";
        int perch = -1;
        float idle_t = 0.0f;
        std::string act;
        float act_t = 0.0f, fly_t = 0.0f, land_t = 0.0f;
        glm::vec3 circle_c{0.0f}, land_from{0.0f}, pos{0.0f};
        float yaw = 0.0f;
        glm::mat3 fly_basis{1.0f};
    };
    struct Flock {
        glm::vec3 c{0.0f};
        glm::vec2 r{0.0f};
        float w = 0.0f, a = 0.0f;
        std::vector<Bird> birds;
    };
    struct PerchSpot {
        glm::vec3 pos{0.0f}, tree{0.0f};
        std::string kind;
        glm::vec3 out{1.0f, 0.0f, 0.0f};
    };
    struct Party {
        std::vector<Bird> birds;
        int state = 0;
        float t = 0.0f;
        glm::vec3 from{0.0f}, to{0.0f};
        float k = 0.0f, speed = 12.0f;
    };

    // The player's vehicle as the birds see it: where it is, which way it faces
    // and its speed.
    struct Threat {
        glm::vec3 pos{0.0f};
        glm::vec3 fwd{0.0f, 0.0f, -1.0f};
        float speed = 0.0f;
    };
    // Where the birds live, handed over at build: the ground the crossing
    // parties fly over, the main road's and Mall Road's points, the viewpoints
    // and the lake's centre at its water level.
    struct Ground {
        const TerrainData* terrain = nullptr;
        std::vector<glm::vec3> road_points, mall_points, viewpoints;
        glm::vec3 lake{0.0f};
    };

    Birds() : Node3D("Birds") {}
    ~Birds() override;

    // Fills in where the player's vehicle is; false (or unset) while there is none.
    std::function<bool(Threat&)> threat;

    void build(const Ground& ground);
    void process(double dt) override;
    // Whole steps of STEP_DT, also while frozen: 0.3 s runs five.
    void advance(double sec);
    void step(float dt);
    void set_flying_visible(bool v);
    std::string perch_state(int i) const;
    glm::vec3 flock_bird_pos(int f, int b) const;
    bool loaded() const { return _model != nullptr; }
    // The perch search against a list of trees (base, kind, scale) and anchors.
    struct Tree {
        glm::vec3 base{0.0f};
        std::string kind;
        float scale = 1.0f;
    };
    void seat_birds(const std::vector<Tree>& trees, const std::vector<glm::vec3>& anchors);
    // The anchors of the perch search: viewpoints, the lake, Mall Road and road points.
    std::vector<glm::vec3> anchors() const;
    static std::vector<Tree> read_forest(bool& ok);

    std::vector<Flock> flocks, singles;
    std::vector<PerchSpot> perch_spots;
    std::vector<Bird> perched;
    std::vector<Party> near_parties;
    int near_crossings = 0;
    bool frozen = false;
    // Fills the batches with every shown bird; the number drawn.
    size_t draw();

private:
    float U(float a, float b) { return float(_rng.randf_range(a, b)); }
    glm::vec3 _road_point(int i) const;
    void _flap(Bird& b, float dt, float f);
    void _step_flock(Flock& f, float dt, bool lone);
    void _step_perched(Bird& b, float dt);
    void _step_party(Party& p, float dt);
    void _launch_near(Party& p);
    bool _vehicle(glm::vec3& pos, glm::vec3& fwd, float& speed) const;

    Ground _ground;
    bool _have_ground = false;
    std::shared_ptr<Model> _model;
    Rng _rng{SEED};
    double _clock = 0.0;
    struct Part {
        int parent = -1;
        glm::mat4 local{1.0f};
        int role = 0; // 0 other, 1 head, 2 left wing, 3 right wing
        std::vector<std::pair<std::shared_ptr<class Mesh>, bool>> meshes; // mesh, takes the wing colour
    };
    std::vector<Part> _parts;
    struct Batch {
        int part = 0;
        bool wing = false;
        bool tinted = false;
        InstancedBatch* node = nullptr;
    };
    std::vector<Batch> _batches;
    std::shared_ptr<Material> _tint;
};

} // namespace hv
