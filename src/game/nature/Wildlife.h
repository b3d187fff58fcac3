#pragma once
// The animals beside the main road: troops of langurs, macaques and squirrels
// along the whole climb, goats, deer (now and then a stag) and boar herds on the
// gentler ground, monkeys at the temple and the lakeside terrace. Each runs a
// small state machine against the player's active vehicle (calm, alert, flee,
// watch, return) and is posed from its record every step. They are scenery:
// nothing collides with them and they change nothing in the game.
//
// Every kind's model is read once; each part mesh of a kind is one instanced
// batch holding the animals within DRAW_M of the camera.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "engine/core/Rng.h"
#include "game/nature/AnimalPose.h"

namespace hv {

class TerrainData;
class RoadFurniture;
class Model;
class Material;
class Texture;
class InstancedBatch;
class Mesh;

class Wildlife : public Node3D {
public:
    static constexpr const char* DIR = "assets/models/animals/";
    static constexpr float DRAW_M = 260.0f;
    static constexpr float STEP_M = 320.0f;
    static constexpr float KEEP_OFF_M = 5.4f;
    static constexpr double STEP_DT = 0.05;
    static constexpr uint64_t SEED = 51129;
    enum A { IDLE = 0, ALERT = 1, FLEE = 2, WATCH = 3, RETURN = 4 };

    struct Species {
        const char* kind;
        const char* scene;
        float walk, run, amp, graze;
        bool sit;
        float alert, flee, flee_dist, hip, rump, scale_lo, scale_hi;
    };
    static const std::vector<Species>& SPECIES();
    static const Species* species(const std::string& kind);
    static const std::vector<glm::vec3>* coats(const std::string& kind);

    struct Group;
    struct Animal {
        std::string kind;
        const Species* sp = nullptr;
        const AnimalPose* rig = nullptr;
        glm::vec3 pos{0.0f};
        float yaw = 0.0f;
        glm::vec3 home{0.0f};
        float roam = 0.0f;
        float scale = 1.0f;
        int state = IDLE;
        float t = 0.0f;
        float phase = 0.0f;
        float speed = 0.0f;
        glm::vec3 target{0.0f};
        std::string act = "stand";
        float sit = 0.0f, graze = 0.0f, look = 0.0f, look_to = 0.0f;
        bool moving = false;
        float seed = 0.0f;
        glm::vec3 coat{1.0f};
        bool has_coat = false;
        Group* group = nullptr;
        // The pose: the animal's frame in the world and each part's model-space matrix.
        glm::mat4 xf{1.0f};
        std::vector<glm::mat4> parts;
    };
    struct Group {
        std::string kind;
        glm::vec3 home{0.0f};
        float radius = 0.0f;
        std::vector<Animal*> members;
        glm::vec3 along{0.0f};
        glm::vec3 away{0.0f};
    };

    // The player's active vehicle as the animals see it: where it stands and how fast it goes.
    struct Threat {
        glm::vec3 pos{0.0f};
        float speed = 0.0f;
    };
    // What the animals ask of the world that places them: the temple and the
    // lakeside terrace where they stand (read once, at the build), and each
    // frame the player's vehicle and the camera. An empty hook counts as not there.
    struct Surroundings {
        std::optional<glm::vec3> temple;
        // The terrace's centre and the yaw it faces the lake by.
        std::optional<std::pair<glm::vec3, float>> lakefront;
        std::function<std::optional<Threat>()> threat;
        std::function<const Node3D*()> camera;
    };

    Wildlife() : Node3D("Wildlife") {}
    ~Wildlife() override;

    void build(const Surroundings& around, const TerrainData* terrain, const RoadFurniture* road_furniture);
    void set_enabled(bool on);
    bool enabled() const { return _enabled; }
    // Whole steps of STEP_DT: the quotient truncated, so 0.3 s runs five.
    void advance(double sec, const glm::vec3& threat, float speed, bool horn = false);
    void step(float dt, const glm::vec3& threat, float speed, bool horn);
    void process(double dt) override;

    glm::vec3 _on_ground(const glm::vec3& p) const;
    glm::vec3 _off_road(const glm::vec3& p) const;
    void _pose(Animal& a, float dt);
    // The idle clock: seconds since start plus the animal's own offset.
    float idle_clock(const Animal& a) const;
    // Fills the batches with the animals within DRAW_M of `eye`; the number drawn.
    size_t draw_near(const glm::vec3& eye);

    std::vector<std::unique_ptr<Group>> groups;
    std::vector<std::unique_ptr<Animal>> animals;
    std::map<std::string, int> counts;
    bool frozen = false;
    // Stands in for reading a kind's model file (tests); null reads DIR + scene.
    std::function<std::shared_ptr<Model>(const std::string& kind)> model_source;
    // Kinds left out because their model would not load or had no body.
    std::vector<std::string> skipped_kinds;
    size_t batch_count() const;
    size_t drawn = 0;

private:
    struct Batch {
        const Mesh* mesh = nullptr;
        std::vector<int> parts; // every part that draws this mesh (a kind's four legs share one)
        bool fur = false;       // a "Fur" surface (takes the coat)
        glm::vec3 own{1.0f};    // the surface's own colour
        InstancedBatch* node = nullptr;
    };
    struct Kind {
        std::shared_ptr<Model> model;
        AnimalPose rig;
        bool ok = false;
        std::vector<Batch> batches;
    };
    Kind* _kind(const std::string& kind);
    float U(float a, float b) { return float(_rng.randf_range(a, b)); }
    int N(int a, int b) { return int(_rng.randi_range(a, b)); }
    std::pair<int, float> _gentle_side(int i, float near_b, float far_b) const;
    void _troop(const std::string& kind, float dist, int n);
    void _herd(const std::string& kind, float dist, int n, float near_b, float far_b);
    void _cluster(const std::string& kind, const glm::vec3& home, int n, float radius, const glm::vec3& away);
    Group* _group(const std::string& kind, const glm::vec3& home, float radius, const glm::vec3& along,
                  const glm::vec3& away);
    void _spawn(Group* g, const std::string& kind, const glm::vec3& point, float roam);
    void _step_animal(Animal& a, float dt, const glm::vec3& T, float s, bool h);
    void _start_flee(Animal& a, const glm::vec3& T);
    void _pick_idle(Animal& a);
    bool _move_to(Animal& a, const glm::vec3& target, float v, float dt);
    void _turn_to(Animal& a, const glm::vec3& T, float dt);
    void _face_look(Animal& a, const glm::vec3& T, float dt);
    std::shared_ptr<Texture> _fur_texture();

    Surroundings _around;
    const TerrainData* _terrain = nullptr;
    const RoadFurniture* _rf = nullptr;
    Rng _rng{SEED};
    bool _enabled = true;
    double _clock = 0.0;
    std::map<std::string, Kind> _kinds;
    std::map<std::string, std::shared_ptr<Material>> _fur_mats;
    std::shared_ptr<Texture> _fur_tex;
};

} // namespace hv
