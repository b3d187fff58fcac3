// road_surface.json and road_surface.bin in one input (split at the first NUL),
// then the road queries the game makes every frame.
#include <cmath>

#include "FuzzSupport.h"
#include "game/terrain/TerrainData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hvfuzz::quiet_start();
    const std::string in = hvfuzz::bytes_of(data, size);
    std::string meta, body;
    hvfuzz::split_two(in, meta, body);
    hvfuzz::data_folder().files = {{"road_surface.json", meta}, {"road_surface.bin", body}};
    hv::TerrainData t;
    const bool ok = t.load_road_surface("data/road_surface.json", "data/road_surface.bin");
    std::vector<float> p = hvfuzz::points_from(in, 8);
    // Near the first sections too, where the road actually is.
    for (int i = 0; ok && i < t.section_count() && i < 4; ++i) {
        p.push_back(t.section(i)[hv::TerrainData::CX] + 1.5f);
        p.push_back(t.section(i)[hv::TerrainData::CZ] - 0.5f);
    }
    for (size_t i = 0; i + 1 < p.size(); i += 2) {
        const float h = t.height_at(p[i], p[i + 1]);
        if (ok && !std::isfinite(h)) __builtin_trap();
        (void)t.on_road(p[i], p[i + 1]);
        (void)t.normal_at(p[i], p[i + 1]);
        if (auto r = t.nearest_road(p[i], p[i + 1])) (void)r->dist;
    }
    (void)t.fine_texture();
    return 0;
}
