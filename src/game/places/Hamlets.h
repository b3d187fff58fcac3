#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "engine/core/Rng.h"
#include "game/places/PlacedPerson.h"

namespace hv {

class AudioStreamSample;
class InstancedBatch;
class Light;
class Material;
class Mesh;
class PlaceSigns;
class Stonework;
class TerrainData;
class TerrainView;
class Texture;

// What the villages' plan needs of the world: the ground, the road, the stops,
// the lake (the world hands them over, `World::hamlets_inputs`).
struct HamletsInputs {
    const TerrainData* terrain = nullptr;
    std::vector<std::pair<std::string, float>> stops; // name, metres along the main road
    std::vector<glm::vec3> road;                      // main road polyline
    float road_len = 0.0f;
    std::function<std::optional<std::pair<glm::vec3, glm::vec3>>(float)> road_at; // point, unit direction
    float water_y = 1943.0f;
    glm::vec2 lake_centre{0.0f};
};

// The villages and small hill camps off the main road, each at the end of a
// dirt track that leaves the road edge and climbs to it.
//
// Planning (early in boot) picks up to eight village sites at named stops and
// five camp sites spread along the road, each with a drivable track found by a
// greedy step search over the ground; the plan is read from the baked plan file
// when it was made from the same world data. Building (late in boot) lays out
// the houses, yards, walls, fires, pump, tents, name boards and people, and
// paints the tracks and trodden yards into the ground. A village draws as a
// handful of batches: its boxes share one vertex-coloured batch and the stone
// batches, its roofs, gables and haystacks one more mesh.
//
// Headings: a heading h names the direction (sin h, 0, cos h); a larger heading
// turns left. A yaw θ faces (-sin θ, 0, -cos θ), so a heading h faces as h + π.
class Hamlets : public Node3D {
public:
    static constexpr float STEP = 7.0f;
    static constexpr float TRACK_W = 3.6f;
    static constexpr float MAX_GRADE = 0.3f;
    static constexpr int MIN_LEN = 16;
    static constexpr int MAX_LEN = 52;
    static constexpr int VILLAGES = 8;
    static constexpr int CAMPS = 5;
    static constexpr const char* PLAN_FILE = "data/hamlets_plan.bin";
    static constexpr uint64_t SEED = 20261127;
    static constexpr float SHOW_M = 900.0f;
    static constexpr float LIGHT_M = 85.0f;
    static constexpr const char* ANIMAL_DIR = "assets/models/animals/";
    static constexpr const char* FIRE_SOUND = "assets/audio/fire.wav";
    static constexpr const char* FLAME_SHADER = "assets/nature/flame.frag.glsl";
    static constexpr const char* WEATHERED_SHADER = "assets/nature/weathered.frag.glsl";
    // The weathered shader for painted batches, shared by every village, camp
    // and roadside stall; none without its code. A box's wear rides in the
    // alpha of its vertex colour (see assets/nature/weathered.frag.glsl).
    static std::shared_ptr<Material> weathered_paint();
    static constexpr float CATTLE_M = 400.0f; // draw range of the tethered animals
    static constexpr float POSE_M = 90.0f;    // animals nearer the camera than this move
    static constexpr int PAINT_TILE = 384;
    static constexpr int PAINT_COLS = 4;
    static constexpr float PAINT_REACH = 7.0f;

    // A village (name and dist set) or a camp (name empty).
    struct House {
        glm::vec3 pos{0.0f};
        float yaw = 0.0f;
        int side = 0;
    };
    struct Site {
        glm::vec3 centre{0.0f};
        std::vector<glm::vec3> track;
        float head = 0.0f;
        bool has_head = true;
        std::string name;
        float dist = 0.0f;
        // A biker camp the roadside life found and joined to the camps.
        bool bikers = false;
        // Added by the build.
        glm::vec3 lane{0.0f, 0.0f, 1.0f};
        std::vector<House> houses;
        std::vector<glm::vec3> tents; // a camp's tents, where each stands
    };
    struct Fire {
        std::shared_ptr<Material> flame;
        std::shared_ptr<Material> glow;
        Light* light = nullptr;
        glm::vec3 pos{0.0f};
        float ph = 0.0f;
        float d = 0.0f;
    };
    // A tethered cow or buffalo. Its body stands still and is drawn with the
    // village's painted work; each village draws the heads and the tails as an
    // instanced batch of each per kind, the instances the per-frame work turns.
    struct Cattle {
        std::string kind;
        glm::mat4 xf{1.0f}; // where the animal stands and how it is turned
        InstancedBatch* head = nullptr;
        InstancedBatch* tail = nullptr;
        size_t slot = 0; // its instance in the head and tail batches
        float t0 = 0.0f;
        bool graze = false;
    };
    struct Bed {
        glm::vec3 centre{0.0f};
        float radius = 0.0f;
        int count = 0;
    };
    struct Stroke {
        int site = 0;
        glm::vec3 a{0.0f}, b{0.0f};
        float r = 1.0f;
        float strength = 1.0f;
    };
    using Inputs = HamletsInputs;
    // What the build needs of the game besides the plan; every field may be empty.
    struct Host {
        const PlaceSigns* signs = nullptr;   // the road's boards: the village boards take their lettering
        TerrainView* terrain_view = nullptr; // takes the tracks' paint
        std::shared_ptr<Texture> glow;       // the fires' soft glow
        AddPerson add_person;                // the villagers and campers
    };

    Hamlets() : Node3D("Hamlets") {}

    std::vector<Site> villages;
    std::vector<Site> camps;
    std::vector<Fire> fires;
    std::vector<Cattle> cattle;
    std::vector<Bed> flower_spots;
    std::vector<Stroke> strokes;
    std::vector<glm::vec3> obstacles; // circles (x, z, r) made by the build
    // Circles (x, z, r) over each house and its walled yard, each fire circle and
    // pump, each camp and along every track and trodden stroke: the ground the
    // forest must leave clear once built.
    std::vector<glm::vec3> footprints;
    int people = 0;
    int walls = 0;
    int fire_sounds = 0;
    int houses_built = 0;
    bool from_file = false;
    std::shared_ptr<Texture> paint_tex;
    std::vector<float> paint_rects;
    // Where the camera is and how bright the day (0.25 night .. 1 day); the world sets both.
    std::function<std::optional<glm::vec3>()> camera_pos;
    std::function<float()> daylight;

    // --- the plan
    void plan(const Inputs& in);
    std::vector<glm::vec2> keep_outs() const;
    std::vector<glm::vec3> fields() const;
    static std::string data_print(const Inputs& in);
    // The plan file: written atomically to a real path; read with every count,
    // length and number checked. False (and nothing taken) on any fault.
    static std::string encode_plan(const std::string& print, const std::vector<Site>& v, const std::vector<Site>& c);
    static bool decode_plan(const std::string& bytes, std::string& print, std::vector<Site>& v, std::vector<Site>& c,
                            std::string& why);

    // Site helpers (also for other places' own site searches).
    float _g(const glm::vec3& p) const;
    float _relief(const glm::vec3& c, float r) const;
    float _road_gap(const glm::vec3& p) const;
    bool _wet(const glm::vec3& p, float level) const;
    bool _clear_of_sites(const glm::vec3& p, float gap) const;
    std::optional<Site> _feel_out(float dist, int min_steps, int max_steps, float patch, float relief) const;

    // --- the build
    void build(const Host& host);
    void update(float dt);
    void process(double dt) override { update(static_cast<float>(dt)); }

    // --- ground paint
    void _tread(const glm::vec3& a, const glm::vec3& b, float r, float strength = 1.0f);
    void _bake_paint();
    float earth_at(float x, float z) const;
    static std::vector<glm::vec3> _smooth(const std::vector<glm::vec3>& pts);

    // Pieces (in Hamlets_build.cpp).
    glm::vec3 _front(const House& h, float d) const;
    float _plinth_y(const glm::vec3& p, float yaw) const;
    struct Batches;
    struct Herd;

private:
    void _lay_village(Site& v, Batches& b);
    void _lay_camp(Site& c, int j, Batches& b);
    void _house(Batches& b, const glm::vec3& p, float yaw, int index);
    void _yard(Batches& b, const House& h, int index);
    void _walls(Batches& b, const House& h, int index);
    void _yard_wall(Batches& b, glm::vec2 a, glm::vec2 c, float height = 0.75f);
    void _roof(Batches& b, const glm::vec3& o, float yaw, float w, float d, float rise, float z_off, int kind,
               glm::vec3 base, float rust);
    void _bonfire(Batches& b, const glm::vec3& at, int sitters);
    void _tent(Batches& b, const glm::vec3& at, float yaw, glm::vec3 colour);
    void _sign(Batches& b, const std::string& text, const glm::vec3& at, float yaw);
    void _tether(Batches& b, const std::string& kind, const glm::vec3& at, float yaw);
    const Herd* _herd(const std::string& kind);
    void _commit_cattle(const std::vector<size_t>& animals, Stonework& painted, Node3D* root);
    void _pose_cattle(const glm::vec3& cp, float t);
    void _fire_sound(const glm::vec3& at);
    void _commit(Batches& b, const std::string& name);
    void _solid(const glm::vec3& at, float r) { obstacles.push_back({at.x, at.z, r}); }
    float _u(float a, float b) { return static_cast<float>(_rng.randf_range(a, b)); }
    glm::vec3 _on_ground(glm::vec3 p) const {
        p.y = _g(p);
        return p;
    }

    // A person posed by kind, playing a clip, or walking a loop, handed to the host.
    bool _add(const std::string& kind, const glm::vec3& at, float yaw, float seat_h = 0.46f);
    bool _add_clip(const std::string& clip, const glm::vec3& at, float yaw);
    bool _add_mover(const std::string& kind, const std::vector<glm::vec3>& loop, float speed, float start);

    Inputs _in;
    Host _host;
    std::map<std::string, std::shared_ptr<Herd>> _herds; // null: that kind's model is missing
    std::shared_ptr<AudioStreamSample> _crackle;
    bool _crackle_tried = false;
    Rng _rng;
    int _site = 0;
    double _t = 0.0;
};

} // namespace hv
