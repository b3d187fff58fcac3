#pragma once
// A scripted driver for the baked main road: auto drive keeps the pace, the
// pilot only steers along the section centres and brakes ahead of tight bends,
// as a player holding the wheel would. Shared by the road tests and bench/drive.
#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "game/vehicles/Vehicle.h"
#include "game/terrain/TerrainData.h"

namespace hvtest {

class RoadPilot {
public:
    explicit RoadPilot(const hv::TerrainData& t) : _t(t) {
        const hv::json& roads = t.road_meta.value("roads", hv::json::array());
        if (roads.is_array() && !roads.empty() && roads[0].is_object()) {
            _first = roads[0].value("start", 0);
            _last = _first + roads[0].value("count", 0) - 1;
        }
    }

    bool ok() const { return _last > _first; }
    int first() const { return _first; }
    int last() const { return _last; }

    // Sets the vehicle's scripted steering and brake for this step.
    void drive(hv::Vehicle& v) const {
        const glm::vec3 p = v.sim_valid() ? v.sim_position() : v.position();
        auto near = _t.nearest_road(p.x, p.z);
        v.use_debug_input = true;
        v.debug_turbo = false;
        if (!near) {
            v.debug_steer = 0.0f;
            v.debug_throttle = -1.0f;
            return;
        }
        const int i = std::clamp(near->index, _first, _last);
        const float speed = std::fabs(v.speed);
        // Aim at the centre line a little way on; farther at speed.
        const float look = 5.0f + 0.45f * speed;
        const int ahead = std::min(_last, i + std::max(1, static_cast<int>(look / _t.road_step + 0.5f)));
        const float* s = _t.section(ahead);
        const glm::vec2 to(s[hv::TerrainData::CX] - p.x, s[hv::TerrainData::CZ] - p.z);
        const glm::vec3 f = v.forward_vec();
        const glm::vec2 rt(-f.z, f.x);
        const float dist = std::max(glm::length(to), 0.5f);
        const float sin_a = (to.x * rt.x + to.y * rt.y) / dist;
        // Pure pursuit: the bend that passes through the aim point.
        const float want_angle = std::atan(2.0f * sin_a * v.wheelbase / dist);
        const float limit = std::min(0.6f, std::atan(v.grip * v.wheelbase / std::max(speed * speed, 1.0f)));
        v.debug_steer = std::clamp(want_angle / limit, -1.0f, 1.0f);
        // Slow for the tightest bend within the next stretch.
        float tight = 1e9f;
        const int reach = static_cast<int>((12.0f + speed * speed / 8.0f) / _t.road_step) + 2;
        for (int k = i; k <= std::min(_last, i + reach); ++k)
            tight = std::min(tight, std::fabs(_t.section(k)[hv::TerrainData::RADIUS]));
        const float safe = std::sqrt(0.55f * v.grip * tight);
        v.debug_throttle = speed > safe + 0.3f ? -1.0f : 0.0f;
    }

private:
    const hv::TerrainData& _t;
    int _first = 0;
    int _last = -1;
};

} // namespace hvtest
