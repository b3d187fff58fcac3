#pragma once
// Ground, road and stone textures: tileable, deterministic, small enough for a
// software renderer.
#include <string>
#include <vector>

#include "BakeImage.h"

namespace hv {

struct BakedTexture {
    std::string path; // relative to the assets folder
    BakeImage image;
    bool jpeg = false;
};

class TextureBaker {
public:
    // Every texture, in a fixed order; `size` is the edge of the large ones.
    static std::vector<BakedTexture> bake_all(int size = 512);
    // Periodic fractal noise in 0..1 with the given period in lattice cells.
    static float tile_noise(float x, float y, int period, int octaves, uint32_t seed);
};

} // namespace hv
