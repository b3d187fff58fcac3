/*
 * Declares the scene node that holds the terrain, the lake's position and water height, and the
 * road and mall point lists with a list of distances for each, next to helpers that work on such
 * points.
 */
#pragma once
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Json.h"
#include "engine/core/Node3D.h"
#include "game/nature/TerrainData.h"

namespace hv {

class World : public hv::Node3D {
public:
    struct RoadPoint {
        glm::vec3 pos{0.0f};
        // Starts as a unit vector along -Z, so an unset point still has a usable direction.
        glm::vec3 dir{0.0f, 0.0f, -1.0f};
    };

    World() : Node3D("World") {}

    TerrainData terrain;

    json world_info = json::object();
    glm::vec2 lake_center{0.0f, 0.0f};
    float lake_water_y = 1943.0f;
    std::vector<glm::vec3> road_points;
    std::vector<glm::vec3> mall_points;
    std::vector<float> road_cumdist;
    float road_total = 0.0f;
    std::vector<float> mall_cumdist;

    void _load_data();
    static std::vector<float> _cumdist(const std::vector<glm::vec3>& points);
    static int _nearest_idx(const std::vector<glm::vec3>& points, const glm::vec3& pos);
    float _road_dist_of(const glm::vec3& pos) const;
    // The result may be empty, so test it before reading the point.
    std::optional<RoadPoint> road_point_at(float dist) const;
};

} // namespace hv
