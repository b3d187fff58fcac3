/*
 * Lends the terrain's height grid to a collision body and answers heights on it. build() has to
 * run first and again whenever the grid's buffer changes, because the body keeps a bare pointer
 * into it. Both queries then combine that pointer with the cell scale and the node's position.
 */
#include "game/terrain/TerrainBody.h"

#include <algorithm>
#include <cmath>

#include "game/terrain/TerrainData.h"

namespace hv {

void TerrainBody::build(const TerrainData& terrain) {
    const int n = TerrainData::GRID;
    map_data = nullptr;
    map_width = map_depth = 0;
    // A grid of any other size leaves the width at 0, which both queries test before they touch
    // the pointer.
    if (terrain.heights.size() == size_t(n) * n) {
        map_data = terrain.heights.data();
        map_width = map_depth = n;
    }
    shape_scale = {TerrainData::CELL_X, 1.0f, TerrainData::CELL_Z};
    set_position({TerrainData::WORLD_W * 0.5f, 0.0f, TerrainData::WORLD_D * 0.5f});
}

glm::vec3 TerrainBody::sample_position(int c, int r) const {
    if (map_width < 2 || map_depth < 2) return position();
    c = std::clamp(c, 0, map_width - 1);
    r = std::clamp(r, 0, map_depth - 1);
    const glm::vec3 local((float(c) - float(map_width - 1) * 0.5f) * shape_scale.x,
                          map_data[size_t(r) * size_t(map_width) + size_t(c)] * shape_scale.y,
                          (float(r) - float(map_depth - 1) * 0.5f) * shape_scale.z);
    return position() + local;
}

float TerrainBody::height_at(float x, float z) const {
    if (map_width < 2 || map_depth < 2) return 0.0f;
    const glm::vec3 o = sample_position(0, 0);
    // Stopping just short of the last sample keeps c + 1 inside the map: with 901 samples fx stays
    // under 900 and floors to 899 at most.
    const float fx = std::clamp((x - o.x) / shape_scale.x, 0.0f, float(map_width - 1) - 1e-4f);
    const float fz = std::clamp((z - o.z) / shape_scale.z, 0.0f, float(map_depth - 1) - 1e-4f);
    const int c = int(std::floor(fx)), r = int(std::floor(fz));
    const float tx = fx - float(c), tz = fz - float(r);
    auto h = [&](int cc, int rr) { return map_data[size_t(rr) * size_t(map_width) + size_t(cc)] * shape_scale.y; };
    const float a = h(c, r), b = h(c + 1, r), cc = h(c, r + 1), d = h(c + 1, r + 1);
    if (tx + tz <= 1.0f) return a + (b - a) * tx + (cc - a) * tz;
    return d + (cc - d) * (1.0f - tx) + (b - d) * (1.0f - tz);
}

} // namespace hv
