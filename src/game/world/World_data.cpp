// The world's data files and the conversions between a position and a distance
// along the road (main road first, Mall Road continuing beyond its end).
#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/ui/Utf8.h"
#include "game/world/World.h"

namespace hv {

namespace {

// Reads a JSON object from the data folder; anything else counts as an empty object.
bool read_object(const std::string& path, json& out) {
    std::string text;
    out = json::object();
    if (!Vfs::main().read(path, text)) return false;
    json parsed;
    if (!Json::parse(text, parsed) || !parsed.is_object()) {
        Log::warning("world: " + path + " is not a JSON object — ignored");
        return true;
    }
    out = std::move(parsed);
    return true;
}

// A polyline of [x, y, z] points; a point that is not three finite numbers inside
// the world (and at a height the ground can have) is dropped: 1e300 is finite, but
// it overflows every distance worked out from it.
std::vector<glm::vec3> read_points(const json& list, const char* name) {
    std::vector<glm::vec3> out;
    if (!list.is_array()) return out;
    size_t bad = 0;
    for (const json& p : list) {
        bool ok = p.is_array() && p.size() == 3;
        for (size_t i = 0; ok && i < 3; ++i)
            ok = p[i].is_number() && std::isfinite(p[i].get<double>());
        ok = ok && TerrainData::inside_world(p[0].get<double>(), p[2].get<double>()) &&
             TerrainData::sane_altitude(p[1].get<double>());
        if (!ok) {
            ++bad;
            continue;
        }
        out.emplace_back(p[0].get<float>(), p[1].get<float>(), p[2].get<float>());
    }
    if (bad) Log::warning(strf("world: road.json \"%s\" has %zu bad points — skipped", name, bad));
    return out;
}

float horizontal_d2(const glm::vec3& a, const glm::vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

} // namespace

void World::_load_data() {
    if (!terrain.load_heights("data/heights.bin")) Log::error("world: heights.bin failed to load");
    terrain.load_road_surface("data/road_surface.json", "data/road_surface.bin");

    read_object("data/world_info.json", world_info);
    const json& lake = Json::object(world_info, "lake");
    if (world_info.contains("lake")) {
        lake_center = {static_cast<float>(Json::finite(lake, "center_x", 0.0)),
                       static_cast<float>(Json::finite(lake, "center_z", 0.0))};
        lake_water_y = static_cast<float>(Json::finite(lake, "water_y", 1943.0));
        const double reach = Json::finite(lake, "radius", 0.0);
        if (reach > 1.0 && reach < 20000.0) lake_radius = static_cast<float>(reach);
    }

    json road;
    road_points.clear();
    mall_points.clear();
    if (read_object("data/road.json", road)) {
        road_points = read_points(Json::array(road, "main"), "main");
        if (road.contains("mall")) mall_points = read_points(Json::array(road, "mall"), "mall");
    } else {
        Log::warning("world: road.json missing — road will be absent");
    }

    // Only the names are read here; the boards and the map's labels take the rest.
    place_names_hi.clear();
    json places;
    read_object("data/places.json", places);
    for (const json& p : Json::array(places, "places")) {
        if (!p.is_object()) continue;
        const std::string name = Json::str(p, "name"), hi = Json::str(p, "name_hi");
        if (name.empty() || hi.empty() || name.size() > 60 || hi.size() > 240) continue;
        place_names_hi[name] = Utf8::sanitize(hi);
    }

    road_cumdist = _cumdist(road_points);
    road_total = road_cumdist.empty() ? 0.0f : road_cumdist.back();
    mall_cumdist = _cumdist(mall_points);
    // The saved ride was read before the road existed; now its distance can be checked.
    _check_progress_against_road();
}

std::vector<float> World::_cumdist(const std::vector<glm::vec3>& points) {
    std::vector<float> out;
    out.reserve(points.size());
    double total = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i) total += std::sqrt(static_cast<double>(horizontal_d2(points[i], points[i - 1])));
        out.push_back(static_cast<float>(total));
    }
    return out;
}

int World::_nearest_idx(const std::vector<glm::vec3>& points, const glm::vec3& pos) {
    int best = 0;
    float best_d2 = 0.0f;
    for (size_t i = 0; i < points.size(); ++i) {
        const float d2 = horizontal_d2(points[i], pos);
        if (i == 0 || d2 < best_d2) {
            best = static_cast<int>(i);
            best_d2 = d2;
        }
    }
    return best;
}

float World::_road_dist_of(const glm::vec3& pos) const {
    if (road_points.empty()) return 0.0f;
    const int i = _nearest_idx(road_points, pos);
    const float d_main = horizontal_d2(road_points[i], pos);
    if (mall_points.size() > 2) {
        const int j = _nearest_idx(mall_points, pos);
        if (horizontal_d2(mall_points[j], pos) < d_main) return road_total + mall_cumdist[j];
    }
    return road_cumdist[i];
}

std::optional<World::RoadPoint> World::road_point_at(float dist) const {
    if (!std::isfinite(dist)) return std::nullopt;
    const std::vector<glm::vec3>* pts = &road_points;
    const std::vector<float>* cum = &road_cumdist;
    if (dist > road_total && mall_points.size() > 2) {
        pts = &mall_points;
        cum = &mall_cumdist;
        dist -= road_total;
    }
    if (pts->size() < 2 || cum->size() != pts->size()) return std::nullopt;
    dist = std::min(std::max(dist, 0.0f), cum->back());
    size_t lo = 0, hi = pts->size() - 1;
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if ((*cum)[mid] <= dist)
            lo = mid;
        else
            hi = mid;
    }
    const glm::vec3& a = (*pts)[lo];
    const glm::vec3& b = (*pts)[hi];
    const float len = std::max((*cum)[hi] - (*cum)[lo], 0.001f);
    glm::vec3 d = b - a;
    d.y = 0.0f;
    const float dl = glm::length(d);
    if (dl < 0.001f) return std::nullopt;
    RoadPoint r;
    r.pos = a + (b - a) * ((dist - (*cum)[lo]) / len);
    r.dir = d / dl;
    return r;
}

} // namespace hv
