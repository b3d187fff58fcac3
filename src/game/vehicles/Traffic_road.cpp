// The traffic's road frame: the two roads as runs of baked sections 4 m apart,
// the road's pose at any fractional section index, and where the player is on
// the roads. Vehicles never look themselves up: they carry their own index.
#include <algorithm>
#include <cmath>

#include "engine/core/Json.h"
#include "game/terrain/TerrainData.h"
#include "game/vehicles/Traffic.h"

namespace hv {

bool Traffic::_build_roads() {
    _roads.clear();
    if (!_terrain || !_terrain->has_road_bake()) return false;
    const int n = _terrain->section_count();
    for (const json& road : Json::array(_terrain->road_meta, "roads")) {
        if (!road.is_object()) continue;
        const long long start = Json::integer(road, "start", -1), count = Json::integer(road, "count", 0);
        const double width = Json::finite(road, "width", 0.0);
        // The loader has checked the ranges already; a road with no section to stand on is no road.
        if (start < 0 || count < 1 || start + count > n) continue;
        Road r;
        r.name = Json::str(road, "name");
        r.start = static_cast<int>(start);
        r.count = static_cast<int>(count);
        r.width = static_cast<float>(width);
        r.lat_off = std::clamp(r.width * 0.24f, 1.1f, 1.8f);
        _roads.push_back(r);
    }
    _player_scan.assign(_roads.size(), 0);
    return !_roads.empty();
}

int Traffic::_road_idx(const std::string& name) const {
    for (size_t i = 0; i < _roads.size(); ++i)
        if (_roads[i].name == name) return static_cast<int>(i);
    return 0;
}

const float* Traffic::_section(const Road& r, int i) const {
    return _terrain->section(r.start + std::clamp(i, 0, r.count - 1));
}

Traffic::Pose Traffic::_pose_at(const Road& r, float fi) const {
    Pose p;
    if (!_terrain || r.count < 1) return p;
    const float f = std::clamp(fi, 0.0f, float(r.count - 1));
    const int i0 = static_cast<int>(std::floor(f));
    const int i1 = std::min(i0 + 1, r.count - 1);
    const float t = f - float(i0);
    const float* a = _section(r, i0);
    const float* b = _section(r, i1);
    auto mix = [t](float x, float y) { return x + (y - x) * t; };
    p.c = glm::vec2(mix(a[TerrainData::CX], b[TerrainData::CX]), mix(a[TerrainData::CZ], b[TerrainData::CZ]));
    glm::vec2 d(mix(a[TerrainData::TX], b[TerrainData::TX]), mix(a[TerrainData::TZ], b[TerrainData::TZ]));
    if (glm::length(d) < 0.001f) d = glm::vec2(0.0f, -1.0f);
    p.dir = glm::normalize(d);
    p.right = glm::vec2(-p.dir.y, p.dir.x);
    p.radius = mix(a[TerrainData::RADIUS], b[TerrainData::RADIUS]);
    const size_t g0 = size_t(r.start + i0), g1 = size_t(r.start + i1);
    if (g1 < _terrain->road_grade.size()) p.grade = mix(_terrain->road_grade[g0], _terrain->road_grade[g1]);
    p.off_l = mix(a[TerrainData::HW_LEFT], b[TerrainData::HW_LEFT]);
    p.off_r = mix(a[TerrainData::HW_RIGHT], b[TerrainData::HW_RIGHT]);
    return p;
}

float Traffic::_radius_at(const Road& r, float fi) const {
    if (!_terrain || r.count < 1) return 0.0f;
    const float f = std::clamp(fi, 0.0f, float(r.count - 1));
    const int i0 = static_cast<int>(std::floor(f));
    const int i1 = std::min(i0 + 1, r.count - 1);
    const float t = f - float(i0);
    const float a = _section(r, i0)[TerrainData::RADIUS], b = _section(r, i1)[TerrainData::RADIUS];
    return a + (b - a) * t;
}

float Traffic::_lat_at(int road, int idx, const glm::vec2& p) const {
    const Pose P = _pose_at(_roads[size_t(road)], float(idx));
    return glm::dot(p - P.c, P.right);
}

void Traffic::_update_player_road(bool full) {
    _player.on_road = false;
    const Vehicle* v = _player_vehicle();
    if (!v || !_terrain || _roads.empty()) return;
    const glm::vec3 p3 = v->sim_valid() ? v->sim_position() : v->position();
    const glm::vec2 p(p3.x, p3.z);
    if (_player_scan.size() != _roads.size()) _player_scan.assign(_roads.size(), 0);

    // The nearest section over both roads; on a tie the first found (road order,
    // then section order) holds, so the answer never flickers between roads.
    auto search = [&](bool all, int& best_road, int& best_i) {
        float best = 1e30f;
        best_road = -1;
        best_i = -1;
        for (size_t r = 0; r < _roads.size(); ++r) {
            const Road& road = _roads[r];
            int lo = 0, hi = road.count - 1;
            if (!all) {
                lo = std::max(_player_scan[r] - SCAN_WINDOW, 0);
                hi = std::min(_player_scan[r] + SCAN_WINDOW, road.count - 1);
            }
            const float* s = _terrain->section(road.start + lo);
            for (int i = lo; i <= hi; ++i, s += TerrainData::SECTION_FLOATS) {
                const float dx = s[TerrainData::CX] - p.x, dz = s[TerrainData::CZ] - p.y;
                const float d2 = dx * dx + dz * dz;
                if (d2 < best) {
                    best = d2;
                    best_road = static_cast<int>(r);
                    best_i = i;
                }
            }
        }
        if (best > SCAN_MAX_DIST * SCAN_MAX_DIST) best_road = -1;
    };
    int road = -1, idx = -1;
    search(full, road, idx);
    // A windowed find beside the road may be the other leg of a hairpin after a
    // jump; the full search settles where the player really is.
    if (!full && (road < 0 || std::fabs(_lat_at(road, idx, p)) >= 8.0f)) search(true, road, idx);
    if (road < 0) return;

    _player_scan[size_t(road)] = idx;
    const Pose P = _pose_at(_roads[size_t(road)], float(idx));
    const glm::vec2 rel = p - P.c;
    const float along = glm::dot(rel, P.dir);
    _player.road = road;
    _player.fi = float(idx) + std::clamp(along / STEP, -0.6f, 0.6f);
    _player.lat = glm::dot(rel, P.right);
    _player.on_road = std::fabs(_player.lat) < 8.0f;
    const glm::vec3 f = v->forward_vec();
    _player.dir_sign = f.x * P.dir.x + f.z * P.dir.y >= 0.0f ? 1.0f : -1.0f;
    _player.speed = std::fabs(v->speed);
}

} // namespace hv
