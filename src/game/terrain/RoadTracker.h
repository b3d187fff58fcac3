#pragma once
#include <optional>

#include "game/terrain/TerrainData.h"

namespace hv {

// The road section nearest to one moving thing (a traffic car, a walker, an
// animal), remembered from frame to frame: each update walks from the last
// section along its road to the nearest one, a few steps for anything that
// moves at road speed, instead of searching every section of both roads
// (`TerrainData::nearest_road`) each frame. The full search runs only on the
// first update, after `reset`, and when the walk ends farther than
// RESEEK_DIST from its section (the thing was moved somewhere else, or left
// the road), so the answer is the one `nearest_road` gives near the road.
class RoadTracker {
public:
    static constexpr float RESEEK_DIST = 25.0f;
    static constexpr int MAX_STEPS = 64;

    explicit RoadTracker(const TerrainData* terrain = nullptr) : _terrain(terrain) {}
    void set_terrain(const TerrainData* terrain) {
        _terrain = terrain;
        reset();
    }
    const TerrainData* terrain() const { return _terrain; }
    // Forget the remembered section: the next update searches in full.
    void reset() {
        _section = -1;
        _dist = 0.0f;
    }

    // The nearest section to (x, z) after this move; -1 without road sections.
    int update(float x, float z);
    int section() const { return _section; }
    // Horizontal distance from the point of the last update to that section's centre.
    float distance() const { return _dist; }
    // The last answer as `nearest_road` gives it; none before the first update.
    std::optional<TerrainData::NearestRoad> nearest() const;
    // How many updates needed the full search (a figure for tests and benches).
    int full_searches() const { return _full; }

private:
    float _d2(int i, float x, float z) const;

    const TerrainData* _terrain = nullptr;
    int _section = -1;
    float _dist = 0.0f;
    int _full = 0;
};

} // namespace hv
