#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"

namespace hv {

class TerrainData;

// The ground's static collision: one height map over the raw grid (no
// refinement, no road bed), centred on the world and scaled to the grid's
// cells, so sample (c, r) stands at world (c x CELL_X, height, r x CELL_Z).
class TerrainBody : public Node3D {
public:
    TerrainBody() : Node3D("TerrainBody") {}

    // The shape: `map_width` x `map_depth` samples, row = z, in its own frame
    // centred on the body's origin with one unit between samples before `scale`.
    int map_width = 0;
    int map_depth = 0;
    // The terrain's own grid, read where it lies: the grid is the world's, loaded
    // once at boot, and outlives the body.
    const float* map_data = nullptr;
    glm::vec3 shape_scale{1.0f};

    // Fills the shape from the terrain's grid and places the body; a grid that
    // never loaded gives an empty shape.
    void build(const TerrainData& terrain);
    // Where sample (c, r) of the shape lies in the world.
    glm::vec3 sample_position(int c, int r) const;
    // The collision surface's height below (x, z): the two triangles of the
    // sample cell, split as the drawn coarse ground is; 0 without a shape.
    float height_at(float x, float z) const;
};

} // namespace hv
