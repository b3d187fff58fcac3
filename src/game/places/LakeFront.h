#pragma once
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "game/places/PlacedPerson.h"
#include "game/terrain/Stonework.h"

namespace hv {

class Rng;
class TerrainData;
class TerrainView;
class WalkSpace;

// The paved terrace on the lake side of Mall Road: steps down (or up) from the
// road, a railing on its three open sides, four benches facing the water, the
// "CHAI POINT" tea stall and a crowd. Its frame: origin at the middle of the
// floor, x along the road, +z towards the lake, -z towards the road.
class LakeFront : public Node3D {
public:
    static constexpr float W = 22.0f;
    static constexpr float D = 6.4f;
    static constexpr float RAIL_H = 1.05f;
    static constexpr float STALL_X = -W / 2.0f + 2.1f;
    static constexpr float PATH_X = -1.1f;
    static constexpr float PATH_W = 2.3f;
    static constexpr float SEAT_H = 0.475f;
    static constexpr float VISIBLE_TO = 900.0f;

    struct Site {
        glm::vec3 pos{0.0f}; // floor centre, at the floor height
        float yaw = 0.0f;    // +z points from the road towards the lake
        float path = 1.0f;   // length of the stepped path from the road
        float rise = 0.0f;   // road surface above the floor
    };
    // What the search reads of the world.
    struct Ground {
        const TerrainData* terrain = nullptr;
        std::vector<glm::vec3> mall_points;
        std::vector<glm::vec3> road_points;
        std::function<float(float, float)> water_depth;
        float water_y = 0.0f;
        std::vector<glm::vec3> deck_sites;
        std::optional<glm::vec3> temple;
    };
    // One person of the crowd, as handed to the visitors' registry.
    using Person = PlacedPerson;

    explicit LakeFront(std::string name = "LakeFront") : Node3D(std::move(name)) {}

    // The cheapest spot by the water along Mall Road, or none.
    static std::optional<Site> site(const Ground& g);
    // The stairs of a path: number of steps and the run of each.
    static int step_count(float rise) {
        return std::max(1, static_cast<int>(std::ceil(std::fabs(rise) / 0.16f - 1e-4f)));
    }

    // Builds where the node stands now. The crowd is drawn from rng (children
    // only when `kids`); each person goes to add_person, and the seats they take
    // are left out of the walk space so the player never sits inside a visitor.
    void build(const TerrainData& terrain, TerrainView* terrain_view, WalkSpace* walk, Rng& rng, bool kids,
               const AddPerson& add_person, float path_len = 0.0f, float rise = 0.0f);

    std::vector<glm::vec3> benches; // bench centres, local
    // The tea stall's walls and roof in the terrace's frame: the camera keeps out of them.
    std::vector<Stonework::SolidBox> solids;
    std::vector<Person> crowd;         // the people placed, in order
    std::vector<glm::vec3> free_seats; // local seats registered for the player
    int steps = 0;
    bool hole_cut = false;
};

} // namespace hv
