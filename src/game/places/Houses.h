#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"

namespace hv {

class Mesh;
class Model;
class Stonework;
class Rng;
class TerrainData;
class PropBatch;

// The houses of the towns and the three roadside shops that belong to no place.
// Houses are drawn at random around the towns (the same every run for the same
// data and seed), kept off the roads, apart from each other and out of the
// places' room; each baked house model draws as one instanced batch. The shops
// are built from boxes with a name board over the awning. Everything solid
// comes back as obstacle circles (x, z, radius) and keep-out points (x, z).
class Houses : public Node3D {
public:
    static constexpr float HOUSE_R = 8.0f;
    static constexpr float SHOP_R = 5.5f;
    static constexpr float WORLD_W = 24300.0f;
    static constexpr float WORLD_D = 27800.0f;
    static constexpr float EDGE = 60.0f;
    static constexpr float GRID = 100.0f;
    static constexpr float FAR_FROM_ROAD = 1.0e9f;

    struct Group {
        glm::vec2 centre{0.0f};
        float r_min = 0.0f, r_max = 0.0f;
        int count = 0;
        float min_elev = 0.0f, max_elev = 0.0f, max_slope = 0.0f;
    };
    struct Shop {
        std::string name;
        int road_point = 0;
        float side = 1.0f; // +1 right of the climb, -1 left
        glm::vec3 accent{1.0f};
    };
    struct Placed {
        glm::vec3 pos{0.0f};
        float yaw = 0.0f;
        int model = 0;
    };

    Houses() : Node3D("Houses") {}

    static const std::vector<Shop>& shops_table();

    // The road grid of both roads' points in cells of GRID metres.
    void build_road_grid(const std::vector<glm::vec3>& road, const std::vector<glm::vec3>& mall);
    // Distance to the nearest road point in the 3 x 3 cells around (x, z); FAR_FROM_ROAD when none.
    float dist_to_road(float x, float z) const;

    // The shops beside the main road (needs 16 road points); they stand even
    // when no house model could be loaded.
    void build_shops(const TerrainData& terrain, const std::vector<glm::vec3>& road);
    // One group of houses; `models` holds the loaded house models (missing ones
    // are left out beforehand, so their turns are not wasted).
    void place_houses(const TerrainData& terrain, const Group& g, Rng& rng,
                      const std::vector<std::pair<int, const Model*>>& models,
                      const std::vector<glm::vec2>& keep_clear = {});

    std::vector<Placed> houses;
    std::vector<Placed> shops;
    std::vector<glm::vec3> circles;       // obstacle circles of houses and shops, in order
    std::vector<glm::vec2> keep_out;      // every shop and house centre, in order
    std::vector<PropBatch*> house_batches; // every house batch, by model and stretch of map
    static constexpr float BATCH_CELL = 1500.0f; // side of the stretch one batch covers
    static constexpr float BATCH_SEE = 1200.0f;  // drawn this far from its copies' bounds

private:
    void _make_shop(Stonework& sw, Mesh& boards, const glm::vec3& origin, const Shop& s, const glm::vec3& pos,
                    float yaw);
    PropBatch* _batch_for(int index, const Model& model, glm::vec2 at);
    std::map<std::pair<int, std::pair<int, int>>, PropBatch*> _cell_batches;
    std::map<std::pair<int, int>, std::vector<glm::vec2>> _road_grid;
};

} // namespace hv
