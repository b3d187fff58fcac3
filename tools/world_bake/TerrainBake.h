#pragma once
// Raises the ground around the roads: the plains below Kathgodam, the wooded
// ridges of the climb, the basin of ridges around the lake with its bed, and a
// road corridor cut and filled so the ground under each road follows its bed.
#include <vector>

#include "RoadPlan.h"

namespace hv {

class TerrainBake {
public:
    // Fills `heights` (GRID x GRID, row = z) from the roads.
    void build(const RoadPlan& roads);

    std::vector<float> heights;

    // Bilinear height of the grid, clamped to its edges.
    double sample(double x, double z) const;

    // How far the drawn ground stays below the road bed under the carriageway
    // and shoulders, so the road ribbon is never hidden under it.
    static constexpr double BED_MARGIN = 0.1;

private:
    // Lowers the grid wherever the drawn ground would rise above a road's bed.
    void carve_under(const RoadPlan& roads);
    double far_field(double x, double z, double road_h, double road_d) const;
    std::vector<float> _noise;
    double noise(double x, double z) const; // -1..1, smooth
    double fbm(double x, double z, int octaves) const;
};

} // namespace hv
