/*
 * Follows the road section nearest to one moving point with a short local walk, and falls back on
 * the terrain's full search. update() keeps the section and its distance, which nearest() later
 * turns into a position and direction without searching again, so update() has to run first. An
 * unusable point or an empty terrain clears both.
 */
#include "game/terrain/RoadTracker.h"

#include <cmath>

namespace hv {

float RoadTracker::_d2(int i, float x, float z) const {
    const float* s = _terrain->section(i);
    const float dx = x - s[TerrainData::CX], dz = z - s[TerrainData::CZ];
    return dx * dx + dz * dz;
}

int RoadTracker::update(float x, float z) {
    const int n = _terrain ? _terrain->section_count() : 0;
    if (n == 0 || !std::isfinite(x) || !std::isfinite(z)) {
        reset();
        return -1;
    }
    if (_section >= n) reset(); // the terrain was loaded again with fewer sections
    const auto& road_of = _terrain->_sec_road;
    // Without a road number for each section the walk can't tell where one road ends, and the
    // array's bounds alone stop it.
    const bool roads_known = road_of.size() == size_t(n);
    if (_section >= 0) {
        // Walk along the remembered section's road while a neighbour is nearer.
        int i = _section;
        float best = _d2(i, x, z);
        for (int step = 0; step < MAX_STEPS; ++step) {
            int next = i;
            for (int j : {i - 1, i + 1}) {
                if (j < 0 || j >= n || (roads_known && road_of[size_t(j)] != road_of[size_t(i)])) continue;
                const float d = _d2(j, x, z);
                // Strictly nearer, so a tie can't send the walk back and forth.
                if (d < best) {
                    best = d;
                    next = j;
                }
            }
            if (next == i) break;
            i = next;
        }
        // Both sides are squared: 25 m is tested as 625.
        if (best <= RESEEK_DIST * RESEEK_DIST) {
            _section = i;
            _dist = std::sqrt(best);
            return _section;
        }
    }
    ++_full;
    const auto near = _terrain->nearest_road(x, z);
    if (!near) {
        reset();
        return -1;
    }
    _section = near->index;
    _dist = near->dist;
    return _section;
}

std::optional<TerrainData::NearestRoad> RoadTracker::nearest() const {
    if (!_terrain || _section < 0 || _section >= _terrain->section_count()) return std::nullopt;
    const float* s = _terrain->section(_section);
    TerrainData::NearestRoad r;
    r.pos = {s[TerrainData::CX], 0.0f, s[TerrainData::CZ]};
    const glm::vec3 t{s[TerrainData::TX], 0.0f, s[TerrainData::TZ]};
    const float len = glm::length(t);
    // A tangent shorter than 1 mm can't be normalised reliably, so -z stands in.
    r.dir = len < 0.001f ? glm::vec3(0.0f, 0.0f, -1.0f) : t / len;
    r.dist = _dist;
    r.index = _section;
    return r;
}

} // namespace hv
