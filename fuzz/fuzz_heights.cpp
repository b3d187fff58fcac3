// heights.bin: any length, any bytes. An input whose first byte is odd is tiled out
// to the exact grid size, so hostile values reach the accepted path and the queries.
#include <cmath>

#include "FuzzSupport.h"
#include "game/terrain/TerrainData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hvfuzz::quiet_start();
    std::string in = hvfuzz::bytes_of(data, size), file;
    if (!in.empty() && (in[0] & 1) && in.size() > 1) {
        const size_t want = size_t(hv::TerrainData::GRID) * hv::TerrainData::GRID * sizeof(float);
        file.reserve(want);
        while (file.size() < want)
            file.append(in, 1, std::min(in.size() - 1, want - file.size()));
    } else {
        file = in;
    }
    hvfuzz::data_folder().files = {{"heights.bin", file}};
    hv::TerrainData t;
    const bool ok = t.load_heights("data/heights.bin");
    const std::vector<float> p = hvfuzz::points_from(in, 8);
    for (size_t i = 0; i + 1 < p.size(); i += 2) {
        const float h = t.height_at(p[i], p[i + 1]);
        const glm::vec3 n = t.normal_at(p[i], p[i + 1]);
        // A loaded grid only ever answers numbers.
        if (ok && (!std::isfinite(h) || !std::isfinite(n.x) || !std::isfinite(n.y))) __builtin_trap();
        (void)t.slope_at(p[i], p[i + 1]);
    }
    return 0;
}
