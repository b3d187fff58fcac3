// The ride progress file: where the last ride stood, so that the next start can
// go on from there instead of from Kathgodam, and where a fresh ride begins.
#include <algorithm>
#include <cmath>

#include "engine/core/ConfigFile.h"
#include "engine/core/Log.h"
#include "engine/core/UserDir.h"
#include "game/world/World.h"

namespace hv {

namespace {

// Loaders trust nothing: a key that is missing, not a number or not finite reads as 0.
float read_number(const ConfigFile& f, const char* key) {
    const ConfigValue v = f.get_value("progress", key);
    const double d = v.is_number() ? v.as_float(0.0) : 0.0;
    return std::isfinite(d) ? static_cast<float>(d) : 0.0f;
}

glm::vec3 vehicle_place(const Vehicle* v) { return glm::vec3(v->step_transform()[3]); }

// Before the road is known a saved distance can only be held to what any road of
// this world could measure; the check against the real road follows once it is read.
constexpr float MAX_SAVED_ROAD_DIST = 1.0e6f;

} // namespace

void World::save_progress() {
    if (!active_vehicle) return;
    // On foot or afloat this is still the vehicle: where the player left it.
    progress_pos = vehicle_place(active_vehicle);
    progress_yaw = active_vehicle->yaw;
    progress_road_dist = _road_dist_of(progress_pos);
    has_progress = progress_road_dist > RESUME_MIN_DIST;
    if (!keeps_files()) return;
    // A position gone bad must not replace the last good save with "x=nan".
    if (!std::isfinite(progress_pos.x) || !std::isfinite(progress_pos.z) || !std::isfinite(progress_yaw) ||
        !std::isfinite(progress_road_dist)) {
        Log::warning("world: the vehicle's place is not a number; the ride progress is not saved");
        return;
    }
    ConfigFile file;
    file.set_value("progress", "x", progress_pos.x);
    file.set_value("progress", "z", progress_pos.z);
    file.set_value("progress", "yaw", progress_yaw);
    file.set_value("progress", "vehicle", active_vehicle == bike ? "bike" : "car");
    file.set_value("progress", "road_dist", progress_road_dist);
    // Atomic: a save that fails leaves the last one whole.
    UserDir::write(PROGRESS_PATH, file.to_text());
}

void World::_load_progress() {
    has_progress = false;
    progress_road_dist = 0.0f;
    // Built inside another scene the world keeps no ride progress at all.
    if (!keeps_files() || (tree() && !is_running_scene())) return;
    std::string text;
    ConfigFile file;
    if (!UserDir::read(PROGRESS_PATH, text) || !file.parse(text)) return;
    // Held to the world: a saved x of 1e30 is finite, but nothing can stand there.
    progress_pos = glm::vec3(std::clamp(read_number(file, "x"), 0.0f, TerrainData::WORLD_W), 0.0f,
                             std::clamp(read_number(file, "z"), 0.0f, TerrainData::WORLD_D));
    progress_yaw = read_number(file, "yaw");
    progress_road_dist = std::clamp(read_number(file, "road_dist"), 0.0f, MAX_SAVED_ROAD_DIST);
    has_progress = progress_road_dist > RESUME_MIN_DIST;
    // The ride goes on in the vehicle it was saved in (V may have swapped it after
    // the setup screen's choice); the setup screen still lets the player pick again.
    const std::string saved_in = file.get_value("progress", "vehicle").as_string("");
    if (has_progress && (saved_in == "bike" || saved_in == "car")) vehicle_choice = saved_in;
}

void World::_check_progress_against_road() {
    if (!has_progress || road_points.empty()) return;
    float longest = road_total;
    if (mall_points.size() > 2 && !mall_cumdist.empty()) longest += mall_cumdist.back();
    // A distance past the end of every road was not measured on this road: take the
    // saved place's own distance instead, so the hint never names a made-up figure.
    if (progress_road_dist <= longest + 1.0f) return;
    Log::warning(strf("world: the saved ride is %.0f m along a road of %.0f m; using its place instead",
                      progress_road_dist, longest));
    progress_road_dist = _road_dist_of(progress_pos);
    has_progress = progress_road_dist > RESUME_MIN_DIST;
}

void World::clear_progress() {
    has_progress = false;
    progress_road_dist = 0.0f;
    if (keeps_files() && UserDir::exists(PROGRESS_PATH)) UserDir::remove(PROGRESS_PATH);
    _refresh_setup_progress();
}

std::optional<World::Placement> World::_resume_placement() const {
    const auto near = terrain.nearest_road(progress_pos.x, progress_pos.z);
    if (!near) return std::nullopt;
    const float dx = progress_pos.x - near->pos.x, dz = progress_pos.z - near->pos.z;
    Placement p;
    if (std::sqrt(dx * dx + dz * dz) > 6.0f) {
        // Saved off the road (a field, a village track): start again on it, in the left-hand lane.
        glm::vec2 d(near->dir.x, near->dir.z);
        const float len = glm::length(d);
        d = len > 1e-6f ? d / len : glm::vec2(0.0f, -1.0f);
        p.pos = glm::vec3(near->pos.x + d.y * 1.9f, near->pos.y, near->pos.z - d.x * 1.9f);
        p.yaw = std::atan2(-d.x, -d.y);
        return p;
    }
    p.pos = progress_pos;
    p.yaw = progress_yaw;
    return p;
}

void World::_place_at_spawn(Vehicle* v, int seat) {
    if (!v || road_points.size() <= 10) return;
    glm::vec3 pos = spawn_point;
    float yaw = spawn_yaw;
    glm::vec2 d(road_points[9].x - road_points[3].x, road_points[9].z - road_points[3].z);
    // Riders starting together in a room line up up the road, one seat apart,
    // instead of all standing in one place.
    if (seat > 0 && road_cumdist.size() == road_points.size()) {
        if (const auto at = road_point_at(road_cumdist[3] + SPAWN_SEAT_GAP * static_cast<float>(seat))) {
            pos = at->pos;
            d = {at->dir.x, at->dir.z};
            yaw = std::atan2(-d.x, -d.y);
        }
    }
    if (v->is_bike) {
        const float len = glm::length(d);
        if (len > 1e-6f) d /= len;
        pos += glm::vec3(-d.y, 0.0f, d.x) * 5.0f;
    }
    v->place_at(pos, yaw);
}

} // namespace hv
