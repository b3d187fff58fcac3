/*
 * Drives a fixed table of vehicles along baked roads, holding each one as a road, a fractional
 * section index, a direction and a sideways offset. build loads the roads before spawning, because
 * a vehicle's place is meaningless without them. Each tick then finds the player's place on the
 * road, lets every due vehicle choose a speed and move, poses its node and obstacle slot from the
 * result, and finally hands the vehicles in range to the shared look for drawing. Player,
 * obstacles, lights and horn input come from the host if build got one, otherwise from the
 * object's own fields.
 */
#include "game/vehicles/Traffic.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioPlayer3D.h"
#include "engine/audio/AudioStreamSample.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/render/Light.h"
#include "engine/render/Camera.h"
#include "engine/render/Model.h"
#include "engine/render/Renderer.h"
#include "game/terrain/TerrainData.h"
#include "game/vehicles/TrafficLook.h"

namespace hv {

// The position in this table is the kind index used for PAINTS and for the look's meshes, so a
// kind added or moved here must be added or moved in PAINTS too.
const std::array<Traffic::Kind, 7> Traffic::KINDS = {{
    {"jeep", "taxi_jeep.glb", 4.5f, 1.76f, 0.36f, 11.0f, 2.6f, 5.5f, 1.85f},
    {"truck", "truck.glb", 6.3f, 2.2f, 0.5f, 8.5f, 1.7f, 4.5f, 2.5f},
    {"bus", "bus.glb", 7.7f, 2.3f, 0.46f, 8.5f, 1.6f, 4.2f, 2.9f},
    {"hatch", "hatch.glb", 3.75f, 1.62f, 0.29f, 12.5f, 3.2f, 6.0f, 1.55f},
    {"sedan", "sedan.glb", 4.1f, 1.64f, 0.3f, 12.5f, 3.0f, 6.0f, 1.65f},
    {"bike", "traffic_bike.glb", 2.0f, 0.8f, 0.3f, 13.5f, 3.8f, 6.5f, 0.95f},
    {"scooter", "scooter.glb", 1.85f, 0.78f, 0.22f, 11.0f, 3.2f, 6.0f, 0.9f},
}};

// Parallel to KINDS. The spawn row modulo the list's length picks the paint, so no list may be
// empty: row 14, a bus, takes 14 % 3 = 2, the third colour.
const std::array<std::vector<glm::vec3>, 7> Traffic::PAINTS = {{
    {{0.72f, 0.71f, 0.67f}, {0.62f, 0.6f, 0.55f}, {0.4f, 0.42f, 0.45f}, {0.72f, 0.71f, 0.67f}},
    {{0.55f, 0.2f, 0.04f}, {0.3f, 0.05f, 0.04f}, {0.08f, 0.3f, 0.14f}, {0.6f, 0.42f, 0.05f}},
    {{0.05f, 0.22f, 0.45f}, {0.45f, 0.07f, 0.05f}, {0.05f, 0.3f, 0.16f}},
    {{0.5f, 0.04f, 0.03f},
     {0.05f, 0.15f, 0.45f},
     {0.7f, 0.7f, 0.68f},
     {0.3f, 0.31f, 0.33f},
     {0.03f, 0.3f, 0.32f},
     {0.55f, 0.5f, 0.38f}},
    {{0.72f, 0.71f, 0.68f}, {0.1f, 0.1f, 0.11f}, {0.36f, 0.37f, 0.39f}, {0.28f, 0.06f, 0.05f}},
    {{0.04f, 0.04f, 0.05f}, {0.35f, 0.05f, 0.04f}, {0.04f, 0.1f, 0.3f}},
    {{0.6f, 0.6f, 0.58f}, {0.4f, 0.05f, 0.1f}, {0.04f, 0.22f, 0.3f}, {0.05f, 0.05f, 0.06f}},
}};

const std::array<glm::vec3, 6> Traffic::JACKETS = {{{0.55f, 0.08f, 0.05f},
                                                    {0.06f, 0.12f, 0.38f},
                                                    {0.62f, 0.34f, 0.03f},
                                                    {0.08f, 0.28f, 0.16f},
                                                    {0.1f, 0.1f, 0.11f},
                                                    {0.5f, 0.48f, 0.42f}}};

// The row number also names the node and picks paint and jacket, so reordering rows changes how
// vehicles look. Rows spawn in order, and a later one makes room for those already placed past a
// road's end.
const std::array<Traffic::Spawn, 18> Traffic::SPAWNS = {{
    {"main", 600, "jeep", 1},
    {"main", 1500, "truck", -1},
    {"main", 2300, "hatch", 1},
    {"main", 3100, "bike", -1},
    {"main", 3900, "jeep", -1},
    {"main", 4700, "sedan", 1},
    {"main", 5500, "truck", 1},
    {"main", 6300, "bike", 1},
    {"main", 7000, "jeep", 1},
    {"main", 7800, "hatch", -1},
    {"main", 8500, "truck", -1},
    {"main", 9000, "scooter", -1},
    {"mall", 120, "sedan", 1},
    {"mall", 340, "hatch", -1},
    {"main", 1100, "bus", 1},
    {"main", 4300, "scooter", 1},
    {"main", 6700, "bus", -1},
    {"main", 2800, "sedan", -1},
}};

namespace {

// Lands exactly on the target instead of overshooting it; delta must not be negative.
float move_toward(float from, float to, float delta) {
    if (std::fabs(to - from) <= delta) return to;
    return from + (to > from ? delta : -delta);
}

// Turns v about the unit axis by angle (radians).
glm::vec3 rotated(const glm::vec3& v, const glm::vec3& axis, float angle) {
    // Rodrigues' rotation formula, which holds only for an axis of length one.
    const float c = std::cos(angle), s = std::sin(angle);
    return v * c + glm::cross(axis, v) * s + axis * glm::dot(axis, v) * (1.0f - c);
}

} // namespace

Traffic::Traffic(std::string name) : Node3D(std::move(name)) {}

Traffic::~Traffic() = default;

int Traffic::kind_index(const std::string& key) {
    for (size_t k = 0; k < KINDS.size(); ++k)
        if (key == KINDS[k].key) return static_cast<int>(k);
    return -1;
}

// May be null; the callers then measure distances from the world origin.
Vehicle* Traffic::_player_vehicle() const {
    if (!_hosted) return player;
    return _host.player ? _host.player() : nullptr;
}

Vehicle::Obstacles* Traffic::_obstacles() const { return _hosted ? _host.obstacles : obstacles; }

// Without a host the player counts as driving; with a host that gives no callback, as not driving.
bool Traffic::_driving() const { return !_hosted || (_host.driving && _host.driving()); }

bool Traffic::_horn_down() const {
    if (!_hosted) return horn_held;
    SceneTree* t = tree();
    return t && t->input().has_action("horn") && t->input().is_action_pressed("horn");
}

// The host is copied, so the caller's struct need not outlive the call, but whatever its obstacles
// pointer refers to must. If the roads fail to load, the vehicle list stays empty and ticks do
// nothing.
void Traffic::build(const Host* host, const TerrainData* terrain) {
    _hosted = host != nullptr;
    _host = host ? *host : Host{};
    _terrain = terrain;
    vehicles.clear();
    if (!_build_roads()) {
        Log::warning("traffic: no road bake — no traffic");
        return;
    }
    if (!_look) _look = add<TrafficLook>("TrafficLook");
    if (_hosted && _host.load_sound) _horn_sound = _host.load_sound(HORN_SOUND, false);
    for (size_t row = 0; row < SPAWNS.size(); ++row)
        _spawn(row);
    _update_player_road(true);
    // Runs before the refresh because the draw items copy the tail glow set here.
    _update_lights();
    _look_refresh();
    Log::info(strf("traffic: %zu vehicles on %zu roads", vehicles.size(), _roads.size()));
}

// Needs the roads and the look in place. A row with an unknown kind or a missing model is skipped,
// so a vehicle's index in the list can differ from its table row, which is kept in v.row.
void Traffic::_spawn(size_t row) {
    const Spawn& s = SPAWNS[row];
    const int k = kind_index(s.kind);
    if (k < 0) return;
    const Kind& kind = KINDS[size_t(k)];
    // Each kind's model is read once; every vehicle of the kind is an instance of it.
    if (!_look->has_kind(k)) {
        auto model = Model::load(std::string(MODEL_DIR) + "/" + kind.model);
        if (!model || !_look->add_kind(k, *model)) {
            Log::warning(std::string("traffic: missing model ") + kind.model);
            return;
        }
    }
    Car v;
    v.kind = kind.key;
    v.kind_idx = k;
    v.row = static_cast<int>(row);
    v.road = _road_idx(s.road);
    const Road& road = _roads[size_t(v.road)];
    v.fi = std::clamp(float(s.section), 0.0f, float(road.count - 1));
    // Rows past the road's end all land on its last section; each one after the
    // first stands clear in front of those already there, or they would start
    // inside one another (and, never each other's leader, drive on that way).
    if (float(s.section) > float(road.count - 1)) {
        // Moving clear of one vehicle can bring this one too near another, so the pass repeats
        // until nothing moves. Each move goes towards section 0, which makes the loop end; at 0
        // there is no room left and it gives up. Two jeeps need (4.5 + 4.5) / 2 + 6 = 10.5 metres
        // between centres.
        for (bool moved = true; moved;) {
            moved = false;
            for (const Car& o : vehicles) {
                const float room = (o.len + kind.len) * 0.5f + 6.0f;
                if (o.road == v.road && std::fabs(o.fi - v.fi) * STEP < room) {
                    v.fi = std::max(std::min(v.fi, o.fi) - room / STEP, 0.0f);
                    moved = true;
                }
            }
            if (v.fi <= 0.0f) break;
        }
    }
    v.dir_sign = s.dir >= 0 ? 1.0f : -1.0f;
    v.len = kind.len;
    v.wid = kind.wid;
    v.wheel_r = kind.wheel_r;
    v.cruise = kind.cruise;
    v.accel = kind.accel;
    v.brake = kind.brake;
    v.radius = kind.radius;
    const auto& paints = PAINTS[size_t(k)];
    v.paint = paints[row % paints.size()];
    v.jacket = JACKETS[row % JACKETS.size()];

    auto node = std::make_unique<Node3D>(std::string(kind.key) + "_" + std::to_string(row));
    v.node = static_cast<Node3D*>(add_child(std::move(node)));
    auto spot = std::make_unique<Light>("Headlight", Light::Type::SPOT);
    spot->color = glm::vec3(1.0f, 0.94f, 0.82f);
    spot->range = 55.0f;
    spot->spot_angle = glm::radians(31.0f);
    spot->energy = 0.0f;
    spot->shadows = false;
    spot->set_visible(false);
    const TrafficLook::KindMeshes& km = _look->kind(k);
    glm::mat4 sx = glm::mat4(1.0f);
    // Tilted down by 0.15 rad: the light shines along its -z.
    const float c = std::cos(0.15f), sn = std::sin(0.15f);
    sx[1] = glm::vec4(0.0f, c, -sn, 0.0f);
    sx[2] = glm::vec4(0.0f, sn, c, 0.0f);
    // The light sits 0.12 in front of the lamp, as forward is -z; a model without a lamp position
    // gets it at the vehicle's origin.
    sx[3] = glm::vec4(km.has_head_lamp ? km.head_lamp + glm::vec3(0.0f, 0.0f, -0.12f) : glm::vec3(0.0f), 1.0f);
    spot->set_transform(sx);
    v.spot = static_cast<Light*>(v.node->add_child(std::move(spot)));
    auto horn = std::make_unique<AudioPlayer3D>("Horn");
    horn->set_bus("Vehicle");
    horn->set_max_distance(70.0f);
    horn->set_volume_db(-11.0f);
    if (_horn_sound) {
        // A separate stream object over the shared frames, so turning looping off here leaves the
        // loaded sound as it was.
        auto own = std::make_shared<AudioStreamSample>(_horn_sound->shared_frames(), _horn_sound->sample_rate());
        own->set_loop(false);
        horn->set_stream(std::move(own));
    }
    v.horn = static_cast<AudioPlayer3D*>(v.node->add_child(std::move(horn)));

    if (Vehicle::Obstacles* obs = _obstacles()) {
        // The vehicle remembers its slot by index, so nothing may remove or reorder earlier
        // entries of the list. The centre is a placeholder until the pose below writes the real
        // one.
        obs->push_back(glm::vec3(0.0f, 0.0f, v.radius));
        v.obs_idx = static_cast<int>(obs->size()) - 1;
    }
    vehicles.push_back(v);
    // Poses the stored copy, not the local v, so that its position and offset end up in the list.
    _pose_vehicle(vehicles.back(), 0.0f);
}

void Traffic::set_density(float f) {
    density = std::clamp(f, 0.0f, 1.0f);
    const size_t count = vehicles.size();
    const long keep = std::lround(double(count) * double(density));
    // With nothing to keep, the divisor is still 1.
    const double stride = double(count) / double(std::max(keep, 1L));
    std::vector<bool> shown(count, false);
    for (long k = 0; k < keep; ++k) {
        const size_t i = static_cast<size_t>(std::floor(double(k) * stride));
        if (i < count) shown[i] = true;
    }
    Vehicle::Obstacles* obs = _obstacles();
    for (size_t i = 0; i < count; ++i) {
        Car& v = vehicles[i];
        v.off = !shown[i];
        v.node->set_visible(!v.off);
        if (v.off) {
            // The slot is overwritten, not erased, so the indices held by other vehicles stay
            // right. Posing a vehicle that is shown again writes its real place back.
            if (obs && v.obs_idx >= 0 && size_t(v.obs_idx) < obs->size())
                (*obs)[size_t(v.obs_idx)] = glm::vec3(PARKED, PARKED, 0.1f);
            if (v.spot) {
                v.spot->energy = 0.0f;
                v.spot->set_visible(false);
            }
            if (v.horn) v.horn->stop();
        } else {
            _pose_vehicle(v, 0.0f);
        }
    }
    _look_refresh();
}

int Traffic::active_count() const {
    int n = 0;
    for (const Car& v : vehicles)
        if (!v.off) ++n;
    return n;
}

// Runs whole ticks at once, even while frozen, and drops any remainder shorter than a tick. The
// small addition keeps rounding from losing the last tick, and the negated test also turns away
// NaN.
void Traffic::advance(float seconds) {
    if (!(seconds > 0.0f)) return;
    const int steps = static_cast<int>(std::floor(seconds / TICK + 1e-4f));
    for (int i = 0; i < steps; ++i) {
        _horn_quiet = std::max(_horn_quiet - TICK, 0.0f);
        _step(TICK);
    }
}

// An index out of range is ignored. The vehicle starts from rest, and posing with a time of 0 puts
// it straight into its lane instead of letting it drift there.
void Traffic::place_vehicle(int i, const std::string& road, float fi, int dir) {
    if (i < 0 || size_t(i) >= vehicles.size()) return;
    Car& v = vehicles[size_t(i)];
    v.road = _road_idx(road);
    v.fi = std::clamp(fi, 0.0f, float(_roads[size_t(v.road)].count - 1));
    v.dir_sign = dir >= 0 ? 1.0f : -1.0f;
    v.speed = 0.0f;
    v.lat = 0.0f;
    v.extra = 0.0f;
    v.acc = 0.0f;
    _pose_vehicle(v, 0.0f);
    _look_refresh();
}

void Traffic::physics_process(double dt) {
    const float t = static_cast<float>(dt);
    // The shared pause between horns runs down even while the traffic is frozen.
    _horn_quiet = std::max(_horn_quiet - t, 0.0f);
    if (!frozen) _step(t);
}

void Traffic::_step(float dt) {
    if (vehicles.empty() || !_terrain) return;
    _update_player_road(false);
    const Vehicle* pv = _player_vehicle();
    const glm::vec3 pp = pv ? (pv->sim_valid() ? pv->sim_position() : pv->position()) : glm::vec3(0.0f);
    for (size_t i = 0; i < vehicles.size(); ++i) {
        Car& v = vehicles[i];
        if (v.off) continue;
        const glm::vec3 d = v.pos - pp;
        if (d.x * d.x + d.y * d.y + d.z * d.z <= ACTIVE_DIST * ACTIVE_DIST) {
            _step_vehicle(i, dt);
        } else {
            // Far vehicles save up their time and take it in one longer step, so they cover the
            // same stretch of road at a given speed with fewer updates.
            v.acc += dt;
            if (v.acc >= FAR_DT - 1e-5f) {
                const float a = v.acc;
                v.acc = 0.0f;
                _step_vehicle(i, a);
            }
        }
    }
    _lights_t += dt;
    if (_lights_t >= LIGHTS_PERIOD - 1e-5f) {
        _lights_t = 0.0f;
        _update_lights();
    }
    _look_refresh();
}

// The target speed starts at cruise and is then lowered by bends, climbs, road ends, leaders and
// the player. Traffic, riders, blocks and a player ahead compete for one nearest leader, so
// following has to come after all of them. Vehicles move one after another, so a later one already
// sees the new places of earlier ones.
void Traffic::_step_vehicle(size_t i, float dt) {
    Car& v = vehicles[i];
    const Road& R = _roads[size_t(v.road)];
    const float n = float(R.count);
    v.held = false;
    // A fallen vehicle stands still until its time runs out, but stays in the list, where those
    // behind treat it as a leader at speed 0.
    if (v.down > 0.0f) {
        v.down = std::max(v.down - dt, 0.0f);
        v.speed = 0.0f;
        v.braking = false;
        _pose_vehicle(v, dt);
        return;
    }
    float target = v.cruise;

    // Bends ahead.
    {
        const float d = v.dir_sign;
        // Looks further ahead the faster it goes, in sections: at 10 m/s 2 + 3.5 = 5.5. The
        // tightest of three samples, here, halfway and at the end, counts.
        const float look = 2.0f + 0.35f * v.speed;
        const float r = std::min({std::fabs(_radius_at(R, v.fi)), std::fabs(_radius_at(R, v.fi + d * look * 0.5f)),
                                  std::fabs(_radius_at(R, v.fi + d * look))});
        // The root of 2r holds sideways acceleration to about 2 m/s²: a radius of 50 allows 10
        // m/s. From 400 up the road counts as straight.
        if (r < 400.0f) target = std::min(target, std::clamp(std::sqrt(2.0f * std::max(r, 6.0f)), 3.2f, v.cruise));
    }
    // Climbs.
    {
        const Pose here = _pose_at(R, v.fi);
        // The direction sign turns the road's grade into this vehicle's own, so only its uphill
        // slows it. A grade of 0.1 takes 22% off a truck's target and 12% off a jeep's; the loss
        // stops at 40%.
        const float g = here.grade * v.dir_sign;
        if (g > 0.02f) {
            const float k = (v.kind == "truck" || v.kind == "bus") ? 2.2f : 1.2f;
            target *= 1.0f - std::clamp(g * k, 0.0f, 0.4f);
        }
    }
    // The road's ends: slow down near them, turn about at them.
    if (std::min(v.fi, n - 1.0f - v.fi) * STEP < 50.0f) target = std::min(target, 3.5f);
    // The turn happens 0.3 sections before either end. The new direction no longer meets the
    // condition, so the vehicle does not flip back on the next step; its sideways move to the
    // other lane follows in _pose_vehicle.
    if ((v.dir_sign > 0.0f && v.fi >= n - 1.3f) || (v.dir_sign < 0.0f && v.fi <= 0.3f)) v.dir_sign = -v.dir_sign;
    // Read after the possible turn, so that all checks below look the new way.
    const float d = v.dir_sign;

    // The leader among the traffic.
    float lead_gap = 1e9f, lead_speed = 0.0f;
    bool has_lead = false;
    for (size_t j = 0; j < vehicles.size(); ++j) {
        if (j == i) continue;
        const Car& o = vehicles[j];
        if (o.off || o.road != v.road || o.dir_sign != d) continue;
        // Free space between bumpers: a jeep 20 metres behind a truck, centre to centre, has 20 -
        // (6.3 + 4.5) / 2 = 14.6. Slight overlaps down to -2 still count as a leader, while
        // vehicles further behind drop out.
        const float gap = (o.fi - v.fi) * d * STEP - (o.len + v.len) * 0.5f;
        if (gap > -2.0f && gap < lead_gap) {
            lead_gap = gap;
            lead_speed = o.down > 0.0f ? 0.0f : o.speed;
            has_lead = true;
        }
    }
    // The roadside riders going this way in this lane.
    if (!riders.empty()) {
        const Pose here = _pose_at(R, v.fi);
        const glm::vec2 f = here.dir * d;
        for (const Rider& o : riders) {
            const glm::vec2 rel(o.pos.x - v.pos.x, o.pos.z - v.pos.z);
            const float ahead = glm::dot(rel, f);
            // Skips riders behind, more than 60 metres ahead, or not heading roughly the same way;
            // the next test measures their distance to the side of the line of travel.
            if (ahead < -1.0f || ahead > 60.0f || glm::dot(glm::vec2(o.fwd.x, o.fwd.z), f) < 0.3f) continue;
            if (std::fabs(rel.x * f.y - rel.y * f.x) > v.wid * 0.5f + 1.1f) continue;
            const float gap = ahead - (v.len + 2.0f) * 0.5f;
            if (gap < lead_gap) {
                lead_gap = gap;
                lead_speed = o.speed;
                has_lead = true;
            }
        }
    }
    // Road blocks stand still like a leader.
    for (const Block& b : blocks) {
        if (b.road != v.road) continue;
        const float hold = d > 0.0f ? b.hold_pos : b.hold_neg;
        // The added 3.5 cancels the distance that following keeps from a standing leader, so the
        // vehicle's nose stops at the hold distance itself.
        const float gap = (b.fi - v.fi) * d * STEP - hold - v.len * 0.5f + 3.5f;
        if (gap > -6.0f && gap < lead_gap) {
            lead_gap = std::max(gap, 0.0f);
            lead_speed = 0.0f;
            has_lead = true;
        }
    }
    // The player.
    const float lane = R.lat_off;
    const bool player_here = _player.on_road && _player.road == v.road;
    float along = 0.0f;
    // The two directions have lane offsets of opposite sign, and giving way shifts the vehicle
    // further out on its own side.
    const float own_lane = -d * (lane + v.extra);
    if (player_here) {
        along = (_player.fi - v.fi) * d * STEP;
        // A player going the same way is followed like any leader, but one coming head-on in this
        // lane makes the vehicle stop from 24 metres. Being held by the player is what later
        // allows the horn.
        if (_player.dir_sign == d) {
            if (along > 0.0f && std::fabs(_player.lat - own_lane) < 1.7f) {
                const float gap = along - (v.len * 0.5f + 2.2f);
                if (gap < lead_gap) {
                    lead_gap = gap;
                    lead_speed = _player.speed;
                    has_lead = true;
                    if (gap < 16.0f) v.held = true;
                }
            }
        } else if (along > 0.0f && along < 24.0f && std::fabs(_player.lat - own_lane) < 1.7f) {
            target = 0.0f;
            if (along < 14.0f) v.held = true;
        }
    }
    // Following.
    if (has_lead) {
        // Behind something standing, the target falls in a line to zero at 3.5 metres: a gap of
        // 8.5 allows 4 m/s.
        if (lead_speed < 0.1f) {
            if (lead_gap < 12.0f) target = std::min(target, std::max((lead_gap - 3.5f) * 0.8f, 0.0f));
            if (lead_gap < 3.4f) target = 0.0f;
        } else {
            // The wanted gap grows with speed, 10 metres at 8 m/s. With a gap of 13 behind a
            // leader at 6 m/s the target is 6 + 3 * 0.6 = 7.8, so the gap closes gently.
            const float desired = 4.0f + 0.75f * v.speed;
            if (lead_gap < 1.6f * desired) target = std::min(target, lead_speed + (lead_gap - desired) * 0.6f);
            if (lead_gap < 2.8f) target = 0.0f;
        }
    }
    // Giving way to a player honking from behind.
    bool give_way = false;
    // The player's offset is compared with the plain lane, without v.extra, so moving aside does
    // not by itself end the giving way.
    if (player_here && _player.dir_sign == d && _horn_down() && along > -32.0f && along < -4.0f &&
        std::fabs(_player.lat - (-d * lane)) < 1.9f)
        give_way = true;
    {
        const Pose here = _pose_at(R, v.fi);
        const float edge = d > 0.0f ? here.off_l : here.off_r;
        // Free width up to the road's edge, less half the vehicle and a margin of 0.15, and at
        // most 0.8. Once the honking stops, the vehicle drifts back at the same 0.55 m/s.
        const float room = std::clamp(edge - lane - v.wid * 0.5f - 0.15f, 0.0f, 0.8f);
        v.extra = move_toward(v.extra, give_way ? room : 0.0f, 0.55f * dt);
    }
    // Speed and position.
    const float before = v.speed;
    const float rate = target > v.speed ? v.accel : v.brake;
    v.speed = move_toward(v.speed, target, rate * dt);
    // Judged by the speed actually lost in this step, so a vehicle that is standing shows no brake
    // lamps.
    v.braking = before - v.speed > 0.02f && v.speed > 0.1f;
    v.fi = std::clamp(v.fi + d * v.speed * dt / STEP, 0.0f, n - 1.0f);

    // The horn.
    if (v.held && v.speed < 0.3f)
        v.blocked_t += dt;
    else
        v.blocked_t = 0.0f;
    v.horn_cd = std::max(v.horn_cd - dt, 0.0f);
    // Two timers limit the horn: horn_cd for this vehicle and _horn_quiet for all of them, so a
    // queue does not sound at once. The count goes up even when no horn sound was loaded.
    if (v.blocked_t > HORN_WAIT_S && v.horn_cd <= 0.0f && _driving() && _horn_quiet <= 0.0f) {
        if (v.horn && _horn_sound) v.horn->play();
        ++horns_sounded;
        v.horn_cd = HORN_AGAIN_S;
        _horn_quiet = HORN_GAP_S;
        v.blocked_t = 0.0f;
    }
    // Cuts the horn short as soon as the way is free, the vehicle rolls again or the player is no
    // longer driving.
    if (v.horn && v.horn->is_playing() && (!v.held || v.speed > 0.5f || !_driving())) v.horn->stop();

    _pose_vehicle(v, dt);
}

// Turns the place on the road into the node's transform, v.pos and the obstacle slot, which other
// vehicles' checks and the drawing rely on. A time of 0 means placing: offset and roll jump to
// their goals instead of moving there.
void Traffic::_pose_vehicle(Car& v, float dt) {
    if (!_terrain || _roads.empty()) return;
    const Road& R = _roads[size_t(v.road)];
    const Pose P = _pose_at(R, v.fi);
    const float d = v.dir_sign;
    const float want = -d * (R.lat_off + v.extra);
    v.lat = dt <= 0.0f ? want : move_toward(v.lat, want, 1.4f * dt);
    const glm::vec2 g2 = P.c + P.right * v.lat;
    const glm::vec3 ground(g2.x, _terrain->height_at(g2.x, g2.y), g2.y);
    glm::vec3 fwd(P.dir.x * d, 0.0f, P.dir.y * d);
    // Takes over only part of the ground's slope, so bumps do not throw the body about. Forward is
    // then made square to this up vector, and right and up are rebuilt from it, to keep the axes
    // perpendicular.
    glm::vec3 up = glm::normalize(glm::mix(glm::vec3(0, 1, 0), _terrain->normal_at(g2.x, g2.y), 0.38f));
    glm::vec3 f2 = fwd - up * glm::dot(fwd, up);
    if (glm::length(f2) > 1e-4f) fwd = glm::normalize(f2);
    glm::vec3 right = glm::normalize(glm::cross(fwd, up));
    up = glm::normalize(glm::cross(right, fwd));

    float roll = 0.0f;
    if (is_two_wheeler(v.kind)) {
        // The sign of the radius belongs to the road's own direction, so it flips for vehicles
        // going the other way.
        const float r = P.radius * d;
        if (std::fabs(r) > 1.0f) {
            // The lean that balances a bend, v² / (g r): 10 m/s on a radius of 50 gives about 0.2
            // rad. It is capped at 0.3.
            const float lean = std::clamp(v.speed * v.speed / (9.8f * std::fabs(r)), 0.0f, 0.3f);
            // Into the bend, like the player's bike: a positive roll tips the top
            // towards the side a positive radius turns to.
            roll += lean * (r > 0.0f ? 1.0f : -1.0f);
        }
    }
    // Full while at least a second is left, then shrinking with it, so the vehicle rises during
    // its last second down: at 0.5 left the goal is 0.65 rad.
    const float lying = std::clamp(v.down, 0.0f, 1.0f);
    const float roll_to = 1.3f * lying * v.down_side;
    v.roll = dt <= 0.0f ? (v.down > 0.0f ? roll_to : v.roll) : move_toward(v.roll, roll_to, 5.0f * dt);
    roll += v.roll;
    if (roll != 0.0f) {
        up = rotated(up, fwd, roll);
        right = rotated(right, fwd, roll);
    }
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(right, 0.0f);
    m[1] = glm::vec4(up, 0.0f);
    m[2] = glm::vec4(-fwd, 0.0f);
    m[3] = glm::vec4(ground, 1.0f);
    v.node->set_transform(m);
    v.pos = ground;
    // Wheel angle in radians, speed over wheel radius; the lower bound keeps a tiny radius from
    // dividing by near zero.
    v.spin += v.speed / std::max(v.wheel_r, 0.05f) * std::max(dt, 0.0f);
    // Wrapping by a whole turn looks the same and keeps the float precise.
    if (v.spin > 1000.0f) v.spin = std::fmod(v.spin, 6.2831853f);
    if (Vehicle::Obstacles* obs = _obstacles())
        if (v.obs_idx >= 0 && size_t(v.obs_idx) < obs->size())
            (*obs)[size_t(v.obs_idx)] = glm::vec3(ground.x, ground.z, v.radius);
}

// Sets the lamp glow of all vehicles, but lights real spots only for the four nearest to the
// player, and only within 220 metres.
void Traffic::_update_lights() {
    bool on = lights_wanted;
    // After dark, and in fog, rain or a storm.
    if (_hosted) on = (_host.lights && _host.lights()) || lights_wanted;
    for (Car& v : vehicles) {
        v.lights = on;
        v.head_glow = on ? 3.2f : 0.25f;
        v.tail_glow = v.braking ? 4.5f : (on ? 1.3f : 0.2f);
    }
    if (_look) _look->set_head_glow(on ? 3.2f : 0.25f);
    const Vehicle* pv = _player_vehicle();
    const glm::vec3 pp = pv ? (pv->sim_valid() ? pv->sim_position() : pv->position()) : glm::vec3(0.0f);
    std::vector<std::pair<float, size_t>> near;
    for (size_t i = 0; i < vehicles.size(); ++i) {
        const Car& v = vehicles[i];
        if (v.off) continue;
        const glm::vec3 dd = v.pos - pp;
        near.push_back({glm::dot(dd, dd), i});
    }
    // Sorts by squared distance, with the index breaking ties, which spares the square roots.
    std::sort(near.begin(), near.end());
    std::vector<bool> lit(vehicles.size(), false);
    for (size_t k = 0; k < near.size() && k < 4; ++k)
        if (on && near[k].first <= 220.0f * 220.0f) lit[near[k].second] = true;
    // Goes through the whole list, so spots that were lit last time and are no longer among the
    // nearest go out.
    for (size_t i = 0; i < vehicles.size(); ++i) {
        Light* s = vehicles[i].spot;
        if (!s) continue;
        s->energy = lit[i] ? 120.0f : 0.0f;
        s->set_visible(lit[i]);
    }
}

// Rebuilds the draw list from scratch, so it has to run after the vehicles are posed; hidden and
// distant ones are simply left out.
void Traffic::_look_refresh() {
    if (!_look) return;
    // The draw range counts from the camera that draws the game, else from the player.
    const Vehicle* pv = _player_vehicle();
    glm::vec3 pp = pv ? (pv->sim_valid() ? pv->sim_position() : pv->position()) : glm::vec3(0.0f);
    if (Renderer* r = Renderer::current())
        if (const Camera* cam = r->main_view().camera) pp = cam->global_position();
    _items.clear();
    for (const Car& v : vehicles) {
        if (v.off) continue;
        const glm::vec3 dd = v.pos - pp;
        // Meshes stop drawing beyond the draw range.
        if (glm::dot(dd, dd) > DRAW_RANGE * DRAW_RANGE) continue;
        TrafficLook::Item it;
        it.kind = v.kind_idx;
        it.xf = v.node->transform();
        it.paint = v.paint;
        it.jacket = v.jacket;
        // The brake lamps show at once, the lamps' state every quarter second.
        it.tail_glow = v.braking ? 4.5f : v.tail_glow;
        it.spin = v.spin;
        _items.push_back(it);
    }
    _look->show(_items);
}

} // namespace hv
