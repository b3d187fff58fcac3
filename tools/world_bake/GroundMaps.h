#pragma once
// The terrain shader's two world-wide maps: the ground's normals, one texel
// per grid sample, and the forest mask, how much tree cover stands over each
// spot (for the litter under the trees and the thinner grass there).
#include "ForestBake.h"
#include "Image.h"
#include "TerrainBake.h"

namespace hv {

class GroundMaps {
public:
    static constexpr int MASK_PX = 1024;
    // The normal at each grid sample from central differences (one-sided at the
    // edges), stored as n * 0.5 + 0.5 in RGB; row = z.
    static Image normals(const std::vector<float>& heights);
    // Tree cover over the world: each tree's crown counted into the texels it
    // covers, then softened; R = G = B = cover 0..1.
    static Image forest_mask(const ForestBake& forest, int px = MASK_PX);
};

} // namespace hv
