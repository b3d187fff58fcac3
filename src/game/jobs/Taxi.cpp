#include "game/jobs/Taxi.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Primitives.h"
#include "game/economy/Journey.h"
#include "game/economy/Wallet.h"
#include "game/people/DriverRig.h"
#include "game/places/PassengerShed.h"
#include "game/terrain/TerrainData.h"
#include "game/vehicles/Vehicle.h"
#include "game/core/Lang.h"

namespace hv {

namespace {

constexpr float PI = 3.14159265358979f;

glm::vec2 flat(const glm::vec3& p) { return {p.x, p.z}; }
float flat_dist(const glm::vec3& a, const glm::vec3& b) { return glm::length(flat(a) - flat(b)); }
float smoothstep01(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}
// Half away from zero, as every coin sum rounds.
long long round_half(double v) { return static_cast<long long>(v < 0.0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

glm::vec3 to_world(const glm::mat4& xf, const glm::vec3& p) { return glm::vec3(xf * glm::vec4(p, 1.0f)); }
glm::vec3 to_local(const glm::mat4& xf, const glm::vec3& p) { return glm::vec3(glm::inverse(xf) * glm::vec4(p, 1.0f)); }

std::string capitalised(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

} // namespace

const std::array<const char*, 20> Taxi::NAMES = {"Emma",  "Kofi",   "Lin",    "Gopal",  "Jack",   "Amara",  "Wei",
                                                 "Tara",  "Kabir",  "Meera",  "Rocky",  "Arjun",  "Sunita", "Deepak",
                                                 "Pooja", "Imran",  "Lakshmi", "Tenzin", "Hannah", "Diego"};

Taxi::~Taxi() = default;

void Taxi::setup(const Host& host, Tourists* people, Wallet* wallet) {
    _host = host;
    _people = people;
    _wallet = wallet;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    _rng.seed(static_cast<uint64_t>(now));
    _build_stands();
    _make_beacons();
}

// --- stands -------------------------------------------------------------------

void Taxi::_build_stands() {
    stands.clear();
    if (!_host.road_point_at) return;
    std::vector<std::pair<std::string, float>> cand = _host.stops;
    std::stable_sort(cand.begin(), cand.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    const std::optional<Host::Shed>& shed = _host.shed;
    float last = -std::numeric_limits<float>::infinity();
    for (const auto& c : cand) {
        if (!std::isfinite(c.second) || c.second < 250.0f || c.second < last + STAND_GAP_M) continue;
        const auto rp = _host.road_point_at(c.second);
        if (!rp) continue;
        if (shed && std::fabs(c.second - shed->road_dist) < STAND_GAP_M * 0.5f) continue;
        last = c.second;
        glm::vec3 dir(rp->dir.x, 0.0f, rp->dir.z);
        dir = glm::length(dir) > 1e-5f ? glm::normalize(dir) : glm::vec3(0.0f, 0.0f, -1.0f);
        const glm::vec3 left(dir.z, 0.0f, -dir.x);
        Stand s;
        s.name = c.first;
        s.dist = c.second;
        s.road = rp->pos;
        s.pos = rp->pos + left * 5.4f;
        s.pos.y = _ground(s.pos.x, s.pos.z, rp->pos.y);
        const glm::vec3 to = s.road - s.pos;
        s.yaw = std::atan2(-to.x, -to.z);
        stands.push_back(s);
    }
    if (shed) {
        const glm::vec3 out(std::sin(shed->yaw), 0.0f, std::cos(shed->yaw));
        const auto rp = _host.road_point_at(shed->road_dist);
        glm::vec3 kerb = shed->pos;
        if (rp) {
            kerb = rp->pos + out * 5.4f;
            kerb.y = _ground(kerb.x, kerb.z, rp->pos.y);
        }
        Stand s;
        s.name = PassengerShed::NAME;
        s.dist = shed->road_dist;
        s.pos = kerb;
        s.road = rp ? rp->pos : kerb;
        s.yaw = std::atan2(out.x, out.z); // facing the road from the kerb: -out as a heading
        stands.insert(stands.begin(), s);
    }
    Log::info(strf("taxi: %zu stands", stands.size()));
}

void Taxi::_make_beacons() {
    if (!_host.beacon_parent) return;
    auto mesh = Primitives::cylinder(0.9f, 0.9f, BEACON_H, 16, false);
    const glm::vec4 cols[3] = {{1.0f, 0.82f, 0.15f, 0.3f}, {1.0f, 0.82f, 0.15f, 0.3f}, {0.35f, 1.0f, 0.45f, 0.32f}};
    for (int i = 0; i < 3; ++i) {
        auto mat = Material::standard(cols[i]);
        mat->unshaded = true;
        mat->blend = Material::Blend::ALPHA;
        mat->double_sided = true;
        mat->no_fog = true;
        mat->cast_shadow = false;
        auto mi = std::make_unique<MeshInstance>("TaxiBeacon" + std::to_string(i), mesh);
        mi->set_material_override(mat);
        mi->set_cast_shadow(false);
        mi->set_visibility_range(0.0f, 2500.0f);
        mi->set_visible(false);
        beacons.push_back(static_cast<MeshInstance*>(_host.beacon_parent->add_child(std::move(mi))));
    }
}

void Taxi::_refresh_beacons() {
    std::vector<glm::vec3> at;
    if (_phase == Phase::SEEK && !_scene) at = map_targets();
    if (_phase == Phase::RIDE) at = map_targets();
    for (size_t i = 0; i < beacons.size(); ++i) {
        MeshInstance* b = beacons[i];
        if (!b) continue;
        // The green one marks the destination; the yellow ones the waiting people.
        const bool green = i == 2;
        size_t k = i;
        bool show = false;
        if (_phase == Phase::RIDE) {
            show = green && !at.empty();
            k = 0;
        } else {
            show = !green && i < at.size();
        }
        b->set_visible(show);
        if (show) b->set_position(at[k] + glm::vec3(0.0f, BEACON_H * 0.5f, 0.0f));
    }
}

// --- duty -----------------------------------------------------------------------

void Taxi::toggle() {
    if (on_duty())
        stop();
    else
        start();
}

void Taxi::start() {
    if (on_duty() || stands.size() < 3) return;
    _phase = Phase::SEEK;
    _refill_offers();
    changed.emit();
}

void Taxi::stop() {
    if (!on_duty()) return;
    if (_scene) _end_scene();
    if (_rider || _phase == Phase::RIDE) _let_out();
    _clear_offers();
    _phase = Phase::OFF;
    dest = -1;
    _refresh_beacons();
    changed.emit();
}

void Taxi::_clear_offers() {
    for (TaxiOffer& o : offers)
        if (_people) _people->remove(o.who);
    offers.clear();
}

// --- offers ----------------------------------------------------------------------

float Taxi::_here_dist() const {
    Vehicle* v = _vehicle();
    return v && _host.road_dist_of ? _host.road_dist_of(v->sim_position()) : 0.0f;
}

int Taxi::_pick_dest(int from) {
    if (stands.size() < 2 || from < 0 || from >= static_cast<int>(stands.size())) return -1;
    std::vector<int> fit, any;
    for (int i = 0; i < static_cast<int>(stands.size()); ++i) {
        if (i == from) continue;
        any.push_back(i);
        const float d = std::fabs(stands[i].dist - stands[from].dist);
        if (d >= 1200.0f && d <= 9000.0f) fit.push_back(i);
    }
    const std::vector<int>& pool = fit.empty() ? any : fit;
    return pool[static_cast<size_t>(_rng.randi_range(0, static_cast<int32_t>(pool.size()) - 1))];
}

void Taxi::_refill_offers() {
    const float here = _here_dist();
    std::vector<int> order(stands.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return std::fabs(stands[a].dist - here) < std::fabs(stands[b].dist - here);
    });
    for (int s : order) {
        if (offers.size() >= OFFER_COUNT) break;
        if (s == _last_drop) continue;
        if (std::any_of(offers.begin(), offers.end(), [&](const TaxiOffer& o) { return o.stand == s; })) continue;
        if (!_people) break;
        const Stand& st = stands[s];
        VisitorHandle h = _people->add("hail", st.pos, st.yaw);
        const Tourists::Person* p = _people->entry(h);
        if (!p) continue;
        TaxiOffer o;
        o.stand = s;
        o.who = h;
        o.voice.name = NAMES[static_cast<size_t>(_name_k) % NAMES.size()];
        _name_k += 1 + _rng.randi_range(0, 2);
        if (!p->id.empty()) o.voice.name = capitalised(p->id);
        o.voice.hurry = _rng.randf() < 0.35f;
        o.dest = _pick_dest(s);
        o.voice.dest_name = o.dest >= 0 ? stands[o.dest].name : std::string();
        offers.push_back(o);
    }
    _refresh_beacons();
}

// --- reads ---------------------------------------------------------------------------

std::vector<glm::vec3> Taxi::map_targets() const {
    std::vector<glm::vec3> out;
    if (_phase == Phase::SEEK)
        for (const TaxiOffer& o : offers)
            if (o.stand >= 0 && o.stand < static_cast<int>(stands.size())) out.push_back(stands[o.stand].pos);
    if (_phase == Phase::RIDE && dest >= 0 && dest < static_cast<int>(stands.size())) out.push_back(stands[dest].pos);
    return out;
}

std::string Taxi::distance_text(float m) {
    if (!std::isfinite(m) || m < 0.0f) m = 0.0f;
    if (m >= 1000.0f) return Lang::tf("%.1f km", {m / 1000.0f});
    return Lang::tf("%d m", {static_cast<int>(round_half(m / 10.0) * 10)});
}

std::string Taxi::status_line() const {
    if (!on_duty()) return "";
    Vehicle* v = _vehicle();
    const glm::vec3 me = v ? v->sim_position() : glm::vec3(0.0f);
    auto away = [&](const glm::vec3& p) { return v ? flat_dist(me, p) : 0.0f; };
    if (_scene)
        return Lang::tf("TAXI  •  your passenger is getting %s", {Lang::t(_scene->kind == "board" ? "in…" : "out…")});
    if (_phase == Phase::SEEK) {
        if (offers.empty()) return Lang::t("TAXI  •  nobody is waiting nearby");
        const TaxiOffer* best = nullptr;
        float bd = std::numeric_limits<float>::infinity();
        for (const TaxiOffer& o : offers) {
            const float d = away(stands[o.stand].pos);
            if (d < bd) {
                bd = d;
                best = &o;
            }
        }
        const std::string who =
            Lang::tf("%s is waiting at %s", {best->voice.name, _place_text(stands[best->stand].name)});
        return Lang::tf("TAXI  •  %s  •  %s", {who, distance_text(bd)});
    }
    if (dest < 0 || dest >= static_cast<int>(stands.size())) return "";
    std::string line = Lang::tf("%s  »  %s  •  %s  •  %d coins",
                                {_passenger, _place_text(stands[dest].name), distance_text(away(stands[dest].pos)),
                                 static_cast<long long>(payout())});
    if (_hurry) {
        const float left = seconds_left();
        line += "  •  " + (left > 0.0f ? Journey::clock(left) : Lang::t("late"));
    }
    return line;
}

int Taxi::fare_of(float km, float climb_m) {
    const double raw = BASE_FARE + PER_KM * std::max(0.0f, km) + 0.04 * std::max(0.0f, climb_m);
    return static_cast<int>(5 * round_half(raw / 5.0));
}

int Taxi::fare_for(int a, int b) const {
    const int n = static_cast<int>(stands.size());
    if (a < 0 || b < 0 || a >= n || b >= n) return 0;
    const float km = std::fabs(stands[b].dist - stands[a].dist) / 1000.0f;
    const float climb = std::max(stands[b].pos.y - stands[a].pos.y, 0.0f);
    return fare_of(km, climb);
}

int Taxi::pay_of(int fare, float comfort, bool hurry, float ride_s, float allowed_s) {
    comfort = std::clamp(comfort, 0.0f, 1.0f);
    double pay = fare * (0.5 + 0.5 * comfort);
    if (hurry) {
        if (ride_s <= allowed_s) pay += 0.35 * fare;
    } else if (comfort > 0.85f) {
        pay += 0.25 * fare;
    }
    return static_cast<int>(std::max<long long>(round_half(pay), 5));
}

int Taxi::stars_of(float comfort, bool hurry, float ride_s, float allowed_s) {
    comfort = std::clamp(comfort, 0.0f, 1.0f);
    int s = 1 + static_cast<int>(std::floor(comfort * 4.0f + 0.5f));
    if (hurry && ride_s > allowed_s) --s;
    return std::clamp(s, 1, 5);
}

int Taxi::payout() const { return pay_of(fare, comfort, _hurry, ride_seconds, allowed_seconds); }
int Taxi::stars_now() const { return stars_of(comfort, _hurry, ride_seconds, allowed_seconds); }

std::vector<VoiceTaxi::Offer*> Taxi::voice_offers() {
    std::vector<VoiceTaxi::Offer*> out;
    for (TaxiOffer& o : offers) {
        o.voice.rig = _people ? _people->rig(o.who) : nullptr;
        out.push_back(&o.voice);
    }
    return out;
}

Node3D* Taxi::rider() const { return _people ? const_cast<Tourists*>(_people)->rig(_rider) : nullptr; }

Node3D* Taxi::scene_rig() const {
    return _scene && _people ? const_cast<Tourists*>(_people)->rig(_scene->who) : nullptr;
}

// --- the vehicle ---------------------------------------------------------------------

Vehicle* Taxi::_vehicle() const { return _host.vehicle ? _host.vehicle() : nullptr; }
bool Taxi::_can_work() const { return _host.can_work && _host.can_work(); }

float Taxi::_ground(float x, float z, float fallback) const {
    if (!_host.terrain) return fallback;
    const float h = _host.terrain->height_at(x, z);
    return std::isfinite(h) ? h : fallback;
}

void Taxi::_watch(Vehicle* v) {
    if (!v || std::find(_watched.begin(), _watched.end(), v) != _watched.end()) return;
    _watched.push_back(v);
    v->crashed.connect(
        [this](float impact, std::string, Vehicle* who) {
            if (_phase != Phase::RIDE || who != _vehicle() || !_can_work() || _crash_cool > 0.0f) return;
            comfort = std::max(0.0f, comfort - std::clamp(impact * 0.03f, 0.1f, 0.45f));
            _crash_cool = 1.5f;
            _toast("Careful! Your passenger felt that.");
            changed.emit();
        },
        life());
    v->landed.connect(
        [this](float down, float, Vehicle* who) {
            if (_phase != Phase::RIDE || who != _vehicle() || !_can_work() || down <= 2.5f) return;
            comfort = std::max(0.0f, comfort - 0.08f);
            changed.emit();
        },
        life());
}

Taxi::DoorPlan Taxi::_door_plan(const Vehicle* v) const {
    DoorPlan d;
    if (!v) return d;
    if (v->is_bike) {
        const glm::vec3 seat = v->has_marker("SeatPillion")
                                   ? v->marker("SeatPillion") + glm::vec3(0.0f, 0.0f, -0.04f)
                                   : v->marker("Seat", {0.0f, 0.81f, 0.27f}) + glm::vec3(0.0f, 0.02f, 0.36f);
        d.kind = "pillion";
        d.seat = seat;
        d.side = "";
        d.at = {-0.62f, 0.0f, seat.z};
        d.from = {-0.55f, 0.0f, 0.0f};
        return d;
    }
    const glm::vec3 drv = v->marker("SeatDriver", {0.38f, 0.69f, 0.12f});
    d.kind = "ride";
    d.seat = {-drv.x, drv.y, drv.z};
    auto it = v->doors.find("L");
    const bool door = it != v->doors.end() && it->second;
    d.side = door ? "L" : "";
    const float half = door ? std::fabs(it->second->position().x) : 0.8f;
    d.at = {-(half + 0.62f), 0.0f, d.seat.z + 0.1f};
    d.from = {-0.62f, 0.02f, 0.0f};
    return d;
}

void Taxi::_set_door(Vehicle* v, const DoorPlan& plan, float open) {
    if (!v || plan.side.empty()) return;
    auto it = v->door_open.find(plan.side);
    if (it == v->door_open.end()) return;
    it->second = std::clamp(open, 0.0f, 1.0f);
}

// --- the fixed-rate step --------------------------------------------------------------

void Taxi::physics_process(double dt) { tick(static_cast<float>(dt)); }

void Taxi::tick(float dt) {
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    // 1. Cool-down and the people walking off.
    _crash_cool = std::max(0.0f, _crash_cool - dt);
    for (size_t i = _leaving.size(); i-- > 0;) {
        Leaving& l = _leaving[i];
        l.t -= dt;
        Tourists::Person* p = _people ? _people->entry(l.who) : nullptr;
        if (p && l.walk >= 0.0f && p->along >= l.walk - 0.08f) {
            l.walk = -1.0f;
            const glm::vec3 end = p->path.empty() ? glm::vec3(0.0f) : p->path.back();
            p->path.clear();
            p->path_len = 0.0f;
            p->speed = 0.0f;
            p->kind = "clip";
            p->clip = "idle";
            if (p->rig) p->rig->set_global_position(end);
        }
        if (l.t <= 0.0f || !p) {
            if (_people) _people->remove(l.who);
            _leaving.erase(_leaving.begin() + static_cast<long>(i));
        }
    }
    // 2. A running scene plays on, or ends when its vehicle is gone or left.
    if (_scene) {
        Vehicle* v = _vehicle();
        if (!v || !_can_work() || v != _scene->vehicle) {
            _end_scene();
        } else if (_scene->kind == "board") {
            _play_board(dt);
        } else {
            _play_alight(dt);
        }
        return;
    }
    // 3. Nothing else off duty or out of the vehicle: the ride clock stops too.
    Vehicle* v = _vehicle();
    if (!on_duty() || !v || !_can_work()) return;
    _watch(v);
    const glm::vec3 me = v->sim_position();
    const bool stopped = std::fabs(v->speed) < STOP_SPEED;
    if (_phase == Phase::SEEK) {
        if (!stopped) return;
        for (size_t i = 0; i < offers.size(); ++i)
            if (flat_dist(me, stands[offers[i].stand].pos) <= PICKUP_M) {
                _board(i, v);
                return;
            }
        return;
    }
    // RIDE
    if (!_people || !_people->alive(_rider)) {
        // The passenger vanished: settle the ride at once.
        _arrive(v);
        return;
    }
    ride_seconds += dt;
    const float a = std::fabs(v->lat_accel);
    if (a > 7.0f) comfort -= (a - 7.0f) * 0.035f * dt;
    if (_host.terrain && !_host.terrain->on_road(me.x, me.z) && std::fabs(v->speed) > 3.0f) comfort -= 0.05f * dt;
    comfort = std::clamp(comfort, 0.0f, 1.0f);
    if (stopped && dest >= 0 && flat_dist(me, stands[dest].pos) <= DROP_M) {
        _arrive(v);
        return;
    }
    if (++_frame % 15 == 0) changed.emit();
}

// --- boarding ------------------------------------------------------------------------

void Taxi::_board(size_t index, Vehicle* v) {
    TaxiOffer o = offers[index];
    offers.erase(offers.begin() + static_cast<long>(index));
    _clear_offers();
    Tourists::Person* p = _people ? _people->entry(o.who) : nullptr;
    if (!p || !p->rig) return;
    const DoorPlan plan = _door_plan(v);
    const glm::mat4 xf = v->step_transform();
    const glm::vec3 start = p->rig->global_position();
    const glm::vec3 local = to_local(xf, start);
    std::vector<glm::vec3> path{start};
    if (local.x > 0.25f) {
        const float rear = v->is_bike ? 1.55f : 2.75f;
        path.push_back(to_world(xf, {std::max(local.x, 1.35f), 0.0f, rear}));
        path.push_back(to_world(xf, {plan.at.x, 0.0f, rear}));
    }
    path.push_back(to_world(xf, plan.at));
    for (glm::vec3& q : path)
        q.y = _ground(q.x, q.z, q.y);
    float len = 0.0f;
    for (size_t i = 0; i + 1 < path.size(); ++i)
        len += glm::distance(path[i], path[i + 1]);
    v->held = true;
    p->kind = "stroll";
    p->path = path;
    p->path_len = len + glm::distance(path.back(), path.front());
    p->speed = len >= 7.0f ? WALK_MPS * 1.45f : WALK_MPS;
    p->along = 0.0f;
    const glm::vec3 d0 = path.size() > 1 ? path[1] - path[0] : glm::vec3(0.0f, 0.0f, -1.0f);
    p->yaw_to = std::atan2(-d0.x, -d0.z);
    Scene s;
    s.kind = "board";
    s.step = "walk";
    s.offer = o;
    s.who = o.who;
    s.vehicle = v;
    s.door = plan;
    s.dist = len;
    _scene = s;
    _refresh_beacons();
    for (MeshInstance* b : beacons)
        if (b) b->set_visible(false);
    _toast(Lang::tf("%s is getting in…", {o.voice.name}));
    changed.emit();
}

glm::vec3 Taxi::_seat_place(const DoorPlan& plan, float slide) {
    // The figure hangs at the vehicle's origin, moved by the part of the slide across
    // the seat still to go: the ride and pillion poses put the hips on the seat point
    // themselves, so adding the seat here as well would stand the passenger up
    // through the roof.
    return plan.from * slide;
}

void Taxi::_sit_in(VisitorHandle who, Vehicle* v, const DoorPlan& plan, float slide) {
    Tourists::Person* p = _people ? _people->entry(who) : nullptr;
    if (!p || !p->rig || !v) return;
    DriverRig* rig = p->rig;
    if (rig->parent() != v) {
        if (Node* par = rig->parent()) {
            std::unique_ptr<Node> own = par->remove_child(rig);
            v->add_child(std::move(own));
        }
    }
    p->kind = plan.kind;
    p->seat = plan.seat;
    p->seat_h = 0.46f;
    p->path.clear();
    p->path_len = 0.0f;
    p->speed = 0.0f;
    rig->set_position(_seat_place(plan, slide));
    rig->set_rotation_euler({0.0f, 0.0f, 0.0f});
}

void Taxi::_play_board(float dt) {
    Scene& s = *_scene;
    s.t += dt;
    s.st += dt;
    Tourists::Person* p = _people ? _people->entry(s.who) : nullptr;
    if (!p) {
        _end_scene();
        return;
    }
    Vehicle* v = s.vehicle;
    const bool door = !s.door.side.empty();
    if (s.step == "walk") {
        const float left = s.dist - p->along;
        if (door && left < 2.3f && s.opening < 0.0f) {
            s.opening = s.t;
            _sfx("door_open");
            s.door_sounded = true;
        }
        if (door && s.opening >= 0.0f) _set_door(v, s.door, (s.t - s.opening) / DOOR_OPEN_S);
        if (left <= 0.06f || s.t > 20.0f) {
            if (door) {
                _set_door(v, s.door, 1.0f);
                if (!s.door_sounded) _sfx("door_open");
                s.door_sounded = true;
            }
            _sit_in(s.who, v, s.door, 1.0f);
            s.step = "sit";
            s.st = 0.0f;
        }
        return;
    }
    if (s.step == "sit") {
        const float k = smoothstep01(s.st / SIT_S);
        if (p->rig) p->rig->set_position(_seat_place(s.door, 1.0f - k));
        if (s.st >= 0.75f) {
            if (p->rig) p->rig->set_position(_seat_place(s.door, 0.0f));
            s.step = "shut";
            s.st = 0.0f;
            if (door) _sfx("door_close");
        }
        return;
    }
    // "shut"
    if (door) _set_door(v, s.door, 1.0f - s.st / DOOR_SHUT_S);
    if (!door || s.st >= 0.5f) {
        if (door) ++door_cycles;
        const Scene done = s;
        _scene.reset();
        v->held = false;
        _set_door(v, done.door, 0.0f);
        _seated(done.offer, done.who, v);
    }
}

void Taxi::_seated(const TaxiOffer& o, VisitorHandle who, Vehicle* v) {
    (void)v;
    _rider = who;
    origin = o.stand;
    dest = o.dest;
    const int n = static_cast<int>(stands.size());
    if (dest < 0 || dest >= n || dest == origin) dest = _pick_dest(origin);
    _passenger = o.voice.name;
    _hurry = o.voice.hurry;
    fare = fare_for(origin, dest);
    comfort = 1.0f;
    ride_seconds = 0.0f;
    allowed_seconds = (dest >= 0 && origin >= 0 ? std::fabs(stands[dest].dist - stands[origin].dist) : 0.0f) /
                          HURRY_PACE +
                      20.0f;
    _phase = Phase::RIDE;
    _refresh_beacons();
    if (_host.click) _host.click();
    if (_host.toast) {
        const std::string where = dest >= 0 ? _place_text(stands[dest].name) : std::string();
        const std::string ask = Lang::tf(_hurry ? "\"%s, please — I'm in a hurry!\"" : "\"%s, please.\"", {where});
        _host.toast(_passenger + ": " + ask);
    }
    if (_host.ride_started) _host.ride_started();
    changed.emit();
}

// --- arriving ------------------------------------------------------------------------

void Taxi::_arrive(Vehicle* v) {
    last_pay = payout();
    _last_stars = stars_now();
    const bool live = _people && _people->alive(_rider);
    if (!live || !v) {
        _let_out();
        _paid();
        return;
    }
    const DoorPlan plan = _door_plan(v);
    v->held = true;
    if (!plan.side.empty()) _sfx("door_open");
    Scene s;
    s.kind = "alight";
    s.step = "open";
    s.who = _rider;
    s.vehicle = v;
    s.door = plan;
    s.goal = dest >= 0 ? stands[dest].pos : v->sim_position();
    _scene = s;
    _rider = {};
    changed.emit();
}

void Taxi::_stand_on_ground(VisitorHandle who, const glm::vec3& at, float yaw) {
    Tourists::Person* p = _people ? _people->entry(who) : nullptr;
    if (!p || !p->rig) return;
    DriverRig* rig = p->rig;
    if (rig->parent() != _people) {
        if (Node* par = rig->parent()) _people->add_child(par->remove_child(rig));
    }
    rig->set_global_position(at);
    rig->set_rotation_euler({0.0f, yaw, 0.0f});
    p->kind = "clip";
    p->clip = "idle";
    p->seat.reset();
    p->yaw_to = yaw;
}

void Taxi::_leave_walking(VisitorHandle who, const std::vector<glm::vec3>& path) {
    Tourists::Person* p = _people ? _people->entry(who) : nullptr;
    if (!p || path.size() < 2) return;
    float len = 0.0f;
    for (size_t i = 0; i + 1 < path.size(); ++i)
        len += glm::distance(path[i], path[i + 1]);
    p->kind = "stroll";
    p->path = path;
    p->path_len = len + glm::distance(path.back(), path.front());
    p->speed = WALK_MPS;
    p->along = 0.0f;
    _leaving.push_back({who, 16.0f, len});
}

void Taxi::_play_alight(float dt) {
    Scene& s = *_scene;
    s.t += dt;
    s.st += dt;
    Tourists::Person* p = _people ? _people->entry(s.who) : nullptr;
    if (!p) {
        _end_scene();
        return;
    }
    Vehicle* v = s.vehicle;
    const bool door = !s.door.side.empty();
    if (s.step == "open") {
        if (door) _set_door(v, s.door, s.st / DOOR_OPEN_S);
        if (!door || s.st >= DOOR_OPEN_S) {
            s.step = "out";
            s.st = 0.0f;
        }
        return;
    }
    if (s.step == "out") {
        const float k = smoothstep01(s.st / SIT_S);
        if (p->rig) p->rig->set_position(_seat_place(s.door, k));
        if (s.st >= SIT_S) {
            const glm::mat4 xf = v->step_transform();
            glm::vec3 at = to_world(xf, s.door.at);
            at.y = _ground(at.x, at.z, at.y);
            const float yaw = v->yaw + PI / 2.0f;
            _stand_on_ground(s.who, at, yaw);
            glm::vec3 mid = to_world(xf, s.door.at + glm::vec3(-1.2f, 0.0f, 0.0f));
            mid.y = _ground(mid.x, mid.z, at.y);
            _leave_walking(s.who, {at, mid, s.goal});
            s.step = "shut";
            s.st = 0.0f;
            if (door) _sfx("door_close");
        }
        return;
    }
    if (door) _set_door(v, s.door, 1.0f - s.st / DOOR_SHUT_S);
    if (!door || s.st >= 0.5f) {
        if (door) ++door_cycles;
        const Scene done = s;
        _scene.reset();
        v->held = false;
        _set_door(v, done.door, 0.0f);
        _paid();
    }
}

// --- ending --------------------------------------------------------------------------

void Taxi::_end_scene() {
    if (!_scene) return;
    const Scene s = *_scene;
    _scene.reset();
    if (s.vehicle) {
        s.vehicle->held = false;
        _set_door(s.vehicle, s.door, 0.0f);
    }
    Vehicle* v = _vehicle();
    if (s.kind == "board") {
        // The vehicle must still be there to sit in: a boarding cut short without it
        // (back at the title, the vehicle swapped) sends the person away.
        const bool can_seat = _people && _people->alive(s.who) && s.vehicle && v == s.vehicle && on_duty();
        if (can_seat) {
            _sit_in(s.who, s.vehicle, s.door, 0.0f);
            _seated(s.offer, s.who, s.vehicle);
        } else {
            if (_people) _people->remove(s.who);
            // Cancelled: the job goes on with new people waiting.
            if (on_duty()) {
                _phase = Phase::SEEK;
                _refill_offers();
                changed.emit();
            }
        }
        return;
    }
    if (_people) _people->remove(s.who);
    _paid();
}

void Taxi::_let_out() {
    if (_people) _people->remove(_rider);
    _rider = {};
    // A new figure stands beside the vehicle; without a vehicle there is nowhere
    // to put them, so nobody is placed.
    Vehicle* v = _vehicle();
    if (v && _people) {
        const glm::mat4 xf = v->step_transform();
        glm::vec3 at = to_world(xf, {-2.6f, 0.0f, 0.0f});
        at.y = _ground(at.x, at.z, at.y);
        VisitorHandle h = _people->add("hail", at, v->yaw + PI / 2.0f);
        if (_people->alive(h)) _leaving.push_back({h, 14.0f, -1.0f});
    }
}

void Taxi::_paid() {
    _last_drop = dest;
    if (_wallet) {
        _wallet->add_ride(_last_stars);
        _wallet->earn(last_pay, "Fare");
    }
    origin = dest;
    dest = -1;
    _phase = Phase::SEEK;
    _rider = {};
    _refill_offers();
    ride_finished.emit(last_pay, _last_stars);
    changed.emit();
}

} // namespace hv
