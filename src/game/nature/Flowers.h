#pragma once
// The world's flowers and its lakeside coconut palms. A flower clump is a pair
// of crossed upright pictures, one of six kinds from one sheet; clumps line the
// verges of both roads in strips and stand in beds at the viewpoints, round the
// temple court, along the lakefront and at the villages and camps. All clumps
// of a 160 m square share one instanced batch. The palms stand along the
// lakefront terrace and beside the boat hire stations; each is an obstacle
// circle, and all palms of one of the three shapes share a batch per surface.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "engine/core/Rng.h"
#include "engine/render/InstancedBatch.h"

namespace hv {

class Hamlets;
class Material;
class Mesh;
class TerrainData;
class WalkSpace;

class Flowers : public Node3D {
public:
    static constexpr const char* SHEET = "assets/nature/flowers.png";
    static constexpr const char* FROND = "assets/nature/palm_frond.png";
    static constexpr const char* SHADER = "assets/nature/flowers.frag.glsl";
    static constexpr const char* FROND_SHADER = "assets/nature/palm_frond.frag.glsl";
    static constexpr int KINDS = 6;
    static constexpr float SEE_M = 170.0f;
    static constexpr float BAND_M = SEE_M + 120.0f;
    static constexpr float PALM_SEE_M = 900.0f;
    static constexpr float CHUNK_M = 160.0f;
    static constexpr uint64_t SEED = 20261127;
    static constexpr float PALM_R = 0.32f;
    // The temple court in the temple's own frame (x, z) and its gate on the front side.
    static constexpr glm::vec2 COURT_MIN{-7.5f, -9.5f};
    static constexpr glm::vec2 COURT_MAX{17.5f, 7.5f};
    static constexpr float GATE_X = 0.0f, GATE_W = 3.8f;

    // A place's site: where it stands and its turn about the vertical.
    struct Site {
        glm::vec3 pos{0.0f};
        float yaw = 0.0f;
    };
    // A point on the road and its horizontal unit direction along it.
    struct Along {
        glm::vec3 pos{0.0f};
        glm::vec3 dir{0.0f, 0.0f, -1.0f};
    };
    struct Viewpoint {
        glm::vec3 pos{0.0f};
        std::optional<Site> deck;
    };
    // A boat hire station: its sign on the shore and the way inland from it.
    struct Station {
        glm::vec3 shore{0.0f};
        glm::vec2 dir{0.0f, 1.0f};
    };
    // What the flowers are planted round, filled in before `build`: what is
    // built on the ground, the lake's depth, the roads (the main road then Mall
    // Road, by distance), the viewpoints and their decks, the villages' beds, the
    // temple's site, the lakefront terrace and the boat hire stations. The
    // palms' circles go into `obstacles`.
    struct Ground {
        const WalkSpace* walk = nullptr;
        std::function<float(float x, float z)> water_depth;
        float road_length = 0.0f;
        std::function<std::optional<Along>(float dist)> road_at;
        std::vector<Viewpoint> viewpoints;
        const Hamlets* hamlets = nullptr;
        // The temple is built later in the boot than the flowers: `temple` says it
        // will stand, `temple_pos` (none while zero) and `temple_yaw` where.
        bool temple = false;
        glm::vec3 temple_pos{0.0f};
        float temple_yaw = 0.0f;
        std::optional<Site> lakefront;
        std::vector<Station> stations;
        std::vector<glm::vec3>* obstacles = nullptr;
    };

    Flowers() : Node3D("Flowers") {}

    Ground ground;
    void build(const TerrainData* terrain);

    size_t clumps = 0;
    size_t palms = 0;
    size_t chunks = 0;
    // What was planted, for the checks: every clump's foot (x, z) and each
    // roadside strip's start, length along the road and clumps.
    std::vector<glm::vec2> clump_feet;
    struct Strip {
        float start = 0, length = 0;
        size_t planted = 0;
    };
    std::vector<Strip> strips;
    std::vector<glm::vec2> palm_spots;
    std::vector<glm::vec2> temple_beds;

    // A palm's three surfaces (trunk, fronds, nuts) in its own frame.
    struct PalmMesh {
        std::shared_ptr<Mesh> trunk, fronds, nuts;
    };
    static PalmMesh palm_mesh(float height, float bend, uint64_t seed);

private:
    struct Clump {
        glm::mat4 transform;
        int kind;
    };
    float _rand(float lo, float hi) { return float(_rng.randf_range(lo, hi)); }
    std::vector<int> _draw_kinds();
    void _add(const glm::vec3& pos, int kind, float size);
    void _patch(const glm::vec3& centre, float radius, int count, std::vector<int> kinds = {});
    void _roadside();
    void _beds();
    void _flush();
    void _palms();
    bool _built_on(float x, float z) const;
    bool _shore(const glm::vec3& c, float r) const;
    bool _lake(float x, float z) const;
    bool _road(float x, float z) const;

    const TerrainData* _terrain = nullptr;
    Rng _rng;
    std::shared_ptr<Material> _material;
    std::shared_ptr<Mesh> _clump_mesh;
    std::map<std::pair<int, int>, std::vector<Clump>> _pending;
    std::vector<std::pair<int, int>> _order;
};

} // namespace hv
