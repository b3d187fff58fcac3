#pragma once
// Plants the forest the game reads from data/forest.json and data/forest.bin:
// sal and young trees on the plains, chir pine up the climb, deodar, oak and
// rhododendron round the lake, island trees on its shore, and ferns, grass,
// rocks and dead trunks along the road. Nothing stands on a road corridor, in
// the lake or on a cliff. The same roads and ground give the same bytes.
#include <array>
#include <string>
#include <vector>

#include "RoadPlan.h"
#include "TerrainBake.h"
#include "engine/core/Json.h"

namespace hv {

class ForestBake {
public:
    static constexpr int RECORD_FLOATS = 8;
    static constexpr double CARD_CELL = 800.0;                // big groups for the far-reaching cards
    static constexpr double NEAR_CELL = 400.0;                // small groups for the short bands
    static constexpr double CLEAR = WorldGeo::ROAD_CUT + 3.5; // from a road centre line
    static constexpr double REACH = 900.0;                    // trees this far from a road
    static constexpr double CLIFF_SLOPE = 1.1;                // rise over run

    struct Plant {
        int kind = 0;
        float x = 0, y = 0, z = 0, scale = 1, yaw = 0, r = 1, g = 1, b = 1;
    };

    static const std::vector<std::string>& kinds();
    // Which kind stands at a height (metres) for a random draw u in [0, 1).
    static int tree_kind_at(double y, double u);

    void build(const RoadPlan& roads, const TerrainBake& terrain);
    json doc() const;
    std::string records() const;

    std::vector<Plant> plants; // in group order
    struct Group {
        int kind = 0;
        double cx = 0, cz = 0;
        size_t first = 0, count = 0;
    };
    std::vector<Group> groups;
    std::vector<std::array<float, 3>> rocks, trunks;
    float show_x = 0, show_y = 0, show_z = 0, show_h = 9.0f;

    // Distance to the nearest road centre line (main or mall), exact within 60 m.
    double road_distance(double x, double z) const;

private:
    void index_roads(const RoadPlan& roads);
    std::vector<std::vector<WorldGeo::V2>> _cells;
    std::vector<float> _coarse; // distance per 30 m square, capped
    int _cw = 0, _ch = 0;
};

} // namespace hv
