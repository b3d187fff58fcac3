/*
 * Shows another member's rider from timed network samples. setup builds the puppet, push_state
 * checks and queues samples, and step derives what to show for a moment slightly in the past. step
 * keeps a fixed order: position, yaw and speed, then steering and spin, then the body transform,
 * and only then the wheels, person and name, some of which are placed relative to that body. An
 * empty mode seats the rider; with another mode the person leaves the vehicle and follows a
 * separate world position.
 */
#include "game/online/RemotePlayer.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/SceneTree.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Model.h"
#include "game/online/NameTag.h"
#include "game/people/Clips.h"
#include "game/people/DriverRig.h"
#include "game/terrain/TerrainData.h"
#include "game/vehicles/NamePlate.h"
#include "game/vehicles/VehicleCatalog.h"

namespace hv {

namespace {

constexpr float PI = 3.14159265358979f;

// Brings an angle into the range from -PI up to PI. fmod keeps the sign of its input, hence the
// second step. 3.5 becomes 6.642, then 0.358, then -2.783. Applied to a difference of two yaws, it
// gives the shorter way round.
float wrap_angle(float a) {
    a = std::fmod(a + PI, 2.0f * PI);
    if (a < 0.0f) a += 2.0f * PI;
    return a - PI;
}

// Yaw 0 looks along -z and a quarter turn looks along -x, which is why _place_body puts -fwd in
// the z column.
glm::vec3 forward_of(float yaw) { return glm::vec3(-std::sin(yaw), 0.0f, -std::cos(yaw)); }

bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// The root itself is not passed to fn. Nodes that are not Node3D are passed over, but their
// children are still searched.
void walk_tree(Node* n, const std::function<void(Node3D*)>& fn) {
    for (auto& c : n->children()) {
        if (auto* n3 = dynamic_cast<Node3D*>(c.get())) fn(n3);
        walk_tree(c.get(), fn);
    }
}

} // namespace

// This must be the clock that stamps rx_msec, because step subtracts sample times from it.
int64_t RemotePlayer::_now() const {
    if (clock_msec) return clock_msec();
    if (tree()) return static_cast<int64_t>(tree()->clock().ticks_msec());
    return 0;
}

// False means no vehicle could be made and no child was added. A missing or failed character is no
// failure: rig stays null, and the posing code checks for that.
bool RemotePlayer::setup(const json& info, const Model* vehicle_scene, const Model* character_scene,
                         const TerrainData* ground) {
    player_id = static_cast<int>(Json::integer(info, "id", 0));
    player_name = MultiplayerClient::cut(Json::str(info, "name", "Player"), MultiplayerClient::NAME_CAP);
    vehicle_kind = Json::str(info, "vehicle", "car") == "bike" ? "bike" : "car";
    character_index = static_cast<int>(Json::integer(info, "character", 0));
    terrain = ground;
    _bike = vehicle_kind == "bike";
    if (!vehicle_scene) return false;
    auto inst = vehicle_scene->instantiate();
    if (!inst) return false;
    inst->set_name("Model");
    model = static_cast<Node3D*>(add_child(std::move(inst)));

    // Rest transforms are taken before anything moves. _move_parts starts from them afresh each
    // time, so rounding errors do not build up in the parts.
    walk_tree(model, [this](Node3D* n) {
        const std::string& nm = n->name();
        if (starts_with(nm, "Wheel_F")) {
            // A bike takes any Wheel_F name as a front wheel. A car takes only Wheel_FL and
            // Wheel_FR; its other Wheel_F nodes spin with the rear ones and do not steer.
            const bool front = _bike || nm == "Wheel_FL" || nm == "Wheel_FR";
            if (front) {
                _front.push_back(n);
                _front_rest.push_back(n->transform());
                // The hub's height above the model's origin serves as the radius, which relies on
                // that origin lying at ground level. The last front wheel visited decides.
                _wheel_r = std::max(0.05f, std::fabs(n->global_position().y - model->global_position().y));
            } else {
                _rear.push_back(n);
                _rear_rest.push_back(n->transform());
            }
        } else if (starts_with(nm, "Wheel_R")) {
            _rear.push_back(n);
            _rear_rest.push_back(n->transform());
        } else if (nm == "Fork") {
            _fork = n;
            _fork_rest = n->transform();
        } else if (nm == "SteeringWheel") {
            _wheel = n;
            _wheel_rest = n->transform();
        } else if (!dynamic_cast<MeshInstance*>(n)) {
            // Other nodes that are not meshes become named points in the model's space; _seat_pose
            // looks up the seat, grips and pegs here.
            _markers[nm] = glm::vec3(glm::inverse(model->global_transform()) * glm::vec4(n->global_position(), 1.0f));
        }
    });
    if (_fork) {
        auto ax = _markers.find("SteerAxis");
        const glm::vec3 fork_at = glm::vec3(glm::inverse(model->global_transform()) * glm::vec4(_fork->global_position(), 1.0f));
        // A marker lying on the fork's own origin gives no direction to normalise, so the axis
        // then keeps its earlier value.
        if (ax != _markers.end() && glm::length(ax->second - fork_at) > 1e-4f)
            _steer_axis = glm::normalize(ax->second - fork_at);
    }
    _wheelbase = _bike ? 1.45f : 2.6f;

    if (character_scene) {
        auto r = std::make_unique<DriverRig>("Rider");
        if (r->setup(*character_scene, 0.94f)) {
            r->add_hair();
            rig = static_cast<DriverRig*>(add_child(std::move(r)));
        }
    }

    _label_h = _bike ? 2.05f : 2.35f;
    name_label = add<NameTag>("NameLabel");
    name_label->set_text(player_name);
    name_label->set_position(glm::vec3(0.0f, _label_h, 0.0f));

    // The plate hangs on the model, so it tilts and falls with the vehicle. It is added after the
    // walk above and so never lands among the markers.
    const VehicleCatalog::Plate& fit = VehicleCatalog::spec(_bike ? "roadster" : "suv").plate;
    auto p = std::make_unique<NamePlate>("NamePlate");
    glm::mat4 xf = glm::rotate(glm::mat4(1.0f), fit.tilt, glm::vec3(1.0f, 0.0f, 0.0f));
    xf[3] = glm::vec4(fit.pos, 1.0f);
    p->set_transform(xf);
    p->build(fit.size, fit.depth > 0.0f ? fit.depth : 0.012f);
    p->set_text(player_name);
    plate = static_cast<NamePlate*>(model->add_child(std::move(p)));
    return true;
}

void RemotePlayer::push_state(const Sample& s) {
    // Queued times strictly rise, so step can divide by the gap between two samples. A late or
    // equal-time sample is dropped whole, its mode included.
    if (!_samples.empty() && s.rx_msec <= _samples.back().at) return;
    // Nothing that is not a finite place in the world reaches a transform.
    auto ok = [](const glm::vec3& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::fabs(v.x) < 1e5f &&
               std::fabs(v.y) < 1e5f && std::fabs(v.z) < 1e5f;
    };
    if (!ok(s.pos) || !std::isfinite(s.yaw) || !std::isfinite(s.speed) || std::fabs(s.speed) > 400.0f) return;
    _samples.push_back({s.rx_msec, s.pos, wrap_angle(s.yaw), s.speed});
    while (_samples.size() > MAX_SAMPLES)
        _samples.pop_front();
    _mode = s.mode;
    // A sample without a usable walking place still changes the mode; the walk target then stays
    // as it was.
    if (!_mode.empty() && s.has_at && ok(s.at) && std::isfinite(s.at_yaw) && std::isfinite(s.mv)) {
        _walk_to = s.at;
        _walk_yaw = wrap_angle(s.at_yaw);
        _walk_speed = std::clamp(s.mv, -50.0f, 50.0f);
    }
    // The first accepted sample places the body at once, and step does nothing before it.
    if (!_placed) {
        _placed = true;
        _pos = s.pos;
        _yaw = wrap_angle(s.yaw);
        _speed = s.speed;
        _place_body();
    }
}

// The walker exists only after _walk has run with a rig; until then the vehicle's place is given.
glm::vec3 RemotePlayer::shown_position() const {
    if (!_mode.empty() && _walker) return _walker_pos;
    return _pos;
}

void RemotePlayer::step(float dt) {
    if (!_placed || _samples.empty()) return;
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    const int64_t now = _now();
    const int64_t render_t = now - RENDER_DELAY_MS;
    // Searches back from the newest for the last sample not later than render_t. With samples at
    // 1000, 1100 and 1200 and render_t 1130, a is 1100 and b is 1200. If all are later, a is the
    // oldest, b the newest, and the clamp on f holds the rider at a.
    int ia = -1;
    for (int i = static_cast<int>(_samples.size()) - 1; i >= 0; --i)
        if (_samples[static_cast<size_t>(i)].at <= render_t) {
            ia = i;
            break;
        }
    int ib;
    if (ia < 0) {
        ia = 0;
        ib = static_cast<int>(_samples.size()) - 1;
    } else {
        ib = std::min(ia + 1, static_cast<int>(_samples.size()) - 1);
    }
    const Kept& a = _samples[static_cast<size_t>(ia)];
    const Kept& b = _samples[static_cast<size_t>(ib)];
    // With no later sample to blend toward, the rider coasts straight along b's yaw for at most
    // EXTRAP_CAP seconds, so one whose data stops does not drive off.
    if (ia == ib || b.at <= a.at) {
        const float t = std::clamp(static_cast<float>(now - b.at) / 1000.0f, 0.0f, EXTRAP_CAP);
        _pos = b.pos + forward_of(b.yaw) * b.speed * t;
        _yaw = b.yaw;
        _speed = b.speed;
    } else {
        // Between 1000 and 1100, render_t 1025 gives f = 0.25, so speeds 10 and 14 give 11. Yaw
        // blends over the wrapped difference: 3.1 to -3.1 is a turn of 0.083, not of -6.2.
        const float f = std::clamp(static_cast<float>(render_t - a.at) / static_cast<float>(b.at - a.at), 0.0f, 1.0f);
        _pos = glm::mix(a.pos, b.pos, f);
        _speed = a.speed + (b.speed - a.speed) * f;
        _yaw = wrap_angle(a.yaw + wrap_angle(b.yaw - a.yaw) * f);
    }
    if (b.at > a.at && std::fabs(_speed) > 0.5f) {
        // Steering is not sent but worked out from turn rate, wheelbase and speed. A car at speed
        // 10 turning 0.05 in 100 ms has rate 0.5, so atan(0.5 * 2.6 / 10) = 0.129. Near standstill
        // the division would blow up, so the wheels ease straight instead.
        const float rate = wrap_angle(b.yaw - a.yaw) / (static_cast<float>(b.at - a.at) / 1000.0f);
        const float want = std::clamp(std::atan(rate * _wheelbase / std::fabs(_speed)), -0.6f, 0.6f);
        _steer += (want - _steer) * std::min(8.0f * dt, 1.0f);
    } else {
        _steer += (0.0f - _steer) * std::min(5.0f * dt, 1.0f);
    }
    _steer = std::clamp(_steer, -0.6f, 0.6f);
    // Distance over radius is the angle: speed 10 on a radius of 0.35 for 0.02 s adds 0.571
    // radians.
    _spin += _speed / std::max(_wheel_r, 0.05f) * dt;
    if (!std::isfinite(_spin)) _spin = 0.0f;
    _spin = std::fmod(_spin, 2.0f * PI);

    if (fall_to != 0.0f || fall_roll != 0.0f) {
        // Tipping over runs at 5 radians a second and getting up at 1.6. The clamp lets the last
        // step land exactly on fall_to.
        const float rate = std::fabs(fall_to) > std::fabs(fall_roll) ? 5.0f : 1.6f;
        const float d = fall_to - fall_roll;
        fall_roll += std::clamp(d, -rate * dt, rate * dt);
    }
    _place_body();
    _move_parts();
    if (_mode.empty())
        _seat_pose();
    else
        _walk(dt);
    // The name is turned last, since face measures from the position the seat or walk code has
    // just set.
    if (eye && name_label) name_label->face(eye());
}

void RemotePlayer::_place_body() {
    glm::vec3 up(0.0f, 1.0f, 0.0f);
    if (terrain) {
        const glm::vec3 n = terrain->normal_at(_pos.x, _pos.z);
        // The body leans only part of the way to the ground's normal, and stays upright when the
        // normal is unusable.
        if (std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z) && glm::length(n) > 0.1f)
            up = glm::normalize(glm::mix(up, glm::normalize(n), 0.38f));
    }
    glm::vec3 fwd = forward_of(_yaw);
    // Taking out the part along up leaves the heading square to it, so the three columns form a
    // pure rotation.
    fwd -= up * glm::dot(fwd, up);
    fwd = glm::length(fwd) < 0.01f ? forward_of(_yaw) : glm::normalize(fwd);
    const glm::vec3 right = glm::normalize(glm::cross(fwd, up));
    glm::mat3 basis(right, up, -fwd);
    // Multiplying from the left rolls the finished body about its heading, with _pos as the pivot.
    if (fall_roll != 0.0f) basis = glm::mat3(glm::rotate(glm::mat4(1.0f), fall_roll, fwd)) * basis;
    glm::mat4 m(basis);
    m[3] = glm::vec4(_pos, 1.0f);
    set_transform(m);
}

void RemotePlayer::_move_parts() {
    for (size_t i = 0; i < _front.size(); ++i) {
        glm::mat4 m = _front_rest[i];
        // Steering comes before the spin in the product, so the wheel rolls about its already
        // turned axle. On a bike the fork takes the steering instead.
        if (!_bike) m = m * glm::rotate(glm::mat4(1.0f), -_steer, glm::vec3(0.0f, 1.0f, 0.0f));
        _front[i]->set_transform(m * glm::rotate(glm::mat4(1.0f), -_spin, glm::vec3(1.0f, 0.0f, 0.0f)));
    }
    for (size_t i = 0; i < _rear.size(); ++i)
        _rear[i]->set_transform(_rear_rest[i] * glm::rotate(glm::mat4(1.0f), -_spin, glm::vec3(1.0f, 0.0f, 0.0f)));
    if (_fork) {
        glm::mat4 m = _fork_rest;
        const glm::vec3 at(m[3]);
        const glm::vec3 axis = glm::inverse(glm::mat3(model->transform())) * _steer_axis;
        glm::mat4 r = glm::rotate(glm::mat4(1.0f), -1.6f * _steer, glm::normalize(axis));
        // With its translation cleared, the fork turns about its own origin rather than swinging
        // round its parent's; the place is put back afterwards. The steering limit of 0.6 turns it
        // 0.96 radians.
        m[3] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
        m = r * m;
        m[3] = glm::vec4(at, 1.0f);
        _fork->set_transform(m);
    }
    if (_wheel) _wheel->set_transform(_wheel_rest * glm::rotate(glm::mat4(1.0f), -4.8f * _steer, glm::vec3(0.0f, 0.0f, 1.0f)));
}

void RemotePlayer::_seat_pose() {
    // _walk leaves the rig in the walker's place, so the first seated frame after it resets the
    // rig once.
    if (_on_walker) {
        _on_walker = false;
        if (rig) {
            rig->set_transform(glm::mat4(1.0f));
            rig->set_visible(true);
        }
        if (name_label) name_label->set_position(glm::vec3(0.0f, _label_h, 0.0f));
        if (_walker) _walker->set_visible(false);
    }
    if (!rig) return;
    // A missing marker yields the given default, which for {} is the zero point.
    auto mk = [this](const char* name, glm::vec3 def) {
        auto it = _markers.find(name);
        return it == _markers.end() ? def : it->second;
    };
    PoseRecord p;
    if (_bike) {
        // Below speed 0.7 the bike counts as standing: d is 1, the left foot goes down to height
        // 0.02 and the knee opens. Otherwise d is 0 and the foot rests on the peg.
        const float d = std::fabs(_speed) < 0.7f ? 1.0f : 0.0f;
        const glm::vec3 seat = mk("Seat", {0.0f, 0.81f, 0.27f});
        p.hips = seat + glm::vec3(0.0f, 0.075f, 0.0f);
        p.lean = 0.36f;
        p.curl = 0.34f;
        p.hand_l = mk("GripL", {}) + glm::vec3(0.0f, 0.0f, 0.055f);
        p.hand_r = mk("GripR", {}) + glm::vec3(0.0f, 0.0f, 0.055f);
        p.grip_l = p.grip_r = 0.95f;
        const glm::vec3 peg_l = mk("PegL", {}) + glm::vec3(0.0f, 0.0f, 0.06f);
        p.foot_l = glm::mix(peg_l, glm::vec3(-0.3f, 0.02f, seat.z - 0.12f), d);
        p.foot_r = mk("PegR", {}) + glm::vec3(0.0f, 0.0f, 0.06f);
        p.toe_l = 0.35f * d;
        p.toe_r = 0.0f;
        p.knee_out = 0.3f + 0.25f * d;
        p.elbow_out = 0.55f;
        p.head_yaw = -0.8f * _steer;
        p.head_pitch = 0.42f;
        p.roll = -0.05f * d;
    } else {
        p.hips = mk("SeatDriver", {0.38f, 0.69f, 0.12f}) + glm::vec3(0.0f, 0.085f, 0.03f);
        p.lean = -0.2f;
        p.curl = 0.16f;
        p.hand_l = mk("GripL", {}) + glm::vec3(0.0f, -0.015f, 0.06f);
        p.hand_r = mk("GripR", {}) + glm::vec3(0.0f, -0.015f, 0.06f);
        p.grip_l = p.grip_r = 0.9f;
        p.foot_l = mk("FootRest", {}) + glm::vec3(0.0f, -0.07f, 0.15f);
        p.foot_r = mk("PedalGas", {}) + glm::vec3(0.0f, -0.07f, 0.15f);
        p.toe_l = p.toe_r = -0.45f;
        p.knee_out = 0.22f;
        p.elbow_out = 0.5f;
        p.head_yaw = -0.9f * _steer;
        p.head_pitch = 0.05f;
    }
    rig->pose(p);
}

void RemotePlayer::_walk(float dt) {
    if (!rig) {
        // Without a person only the name travels.
        if (name_label) {
            const glm::vec3 local = glm::vec3(glm::inverse(global_transform()) * glm::vec4(_walk_to, 1.0f));
            name_label->set_position(local + glm::vec3(0.0f, 2.0f, 0.0f));
        }
        return;
    }
    const bool entering = !_on_walker;
    if (!_walker) {
        // It keeps its own place in the world: its local placement is worked out
        // from that place every frame, so the puppet's moves never carry it.
        _walker = add<Node3D>("Walker");
        _walker_pos = _walk_to;
    }
    // Each new walk starts right at the target, so the person does not glide over from where an
    // earlier walk ended.
    if (entering) {
        _on_walker = true;
        _walker_pos = _walk_to;
        _walker_yaw = _walk_yaw;
    }
    _walker->set_visible(true);
    // Closes a share of the gap each frame: at dt 0.02, k is 0.18. A gap over 25 units counts as a
    // jump and is closed at once.
    float k = std::min(9.0f * dt, 1.0f);
    if (glm::length(_walk_to - _walker_pos) > 25.0f) k = 1.0f;
    _walker_pos += (_walk_to - _walker_pos) * k;
    _walker_yaw = wrap_angle(_walker_yaw + wrap_angle(_walk_yaw - _walker_yaw) * k);
    glm::mat4 world_place(Node3D::basis_from_euler(glm::vec3(0.0f, _walker_yaw, 0.0f)));
    world_place[3] = glm::vec4(_walker_pos, 1.0f);
    _walker->set_transform(glm::inverse(global_transform()) * world_place);
    // The rig is drawn where the walker is: placed in this puppet's frame.
    const glm::mat4 in_puppet = _walker->transform();
    rig->set_transform(in_puppet);
    rig->set_visible(_mode == "foot");
    if (name_label) name_label->set_position(glm::vec3(in_puppet[3]) + glm::vec3(0.0f, 2.0f, 0.0f));
    // In any other mode, such as "boat", the person is hidden and needs no pose, but the name
    // still follows.
    if (_mode != "foot") return;
    rig->pose(_gait(dt));
}

PoseRecord RemotePlayer::_gait(float dt) {
    // The walker steps at the speed the rider sends, from standing through a walk to
    // a run, so a remote person never slides along in a standing pose.
    PoseRecord rec;
    if (!Clips::has("idle") || !Clips::has("walk") || !Clips::has("run")) return rec;
    _gait_t += dt;
    const float h = rig ? rig->hip_height : 0.95f;
    // Clip speeds are scaled by hip height, so a taller rig covers more ground at the same step
    // rate.
    const float walk = Clips::speed("walk") * h, run = Clips::speed("run") * h;
    const float s = std::fabs(_walk_speed);
    if (s < 0.12f) {
        rec.clip = Clips::at_time("idle", _gait_t);
        return rec;
    }
    // r is the share of running: if walk came to 1.5 and run to 3.5, a speed of 2.5 would give
    // 0.5.
    const float r = std::clamp((s - walk) / std::max(run - walk, 0.01f), 0.0f, 1.0f);
    const float stride = walk * Clips::length("walk") + (run * Clips::length("run") - walk * Clips::length("walk")) * r;
    // The phase advances by distance over the blended stride, which keeps the feet in step with
    // the ground. Both clips are read at this one phase, so their steps line up when mixed.
    _gait_phase = std::fmod(_gait_phase + dt * s / std::max(stride, 0.3f), 1.0f);
    const ClipSamplePtr moving =
        Clips::mix(Clips::at_phase("walk", _gait_phase, true), Clips::at_phase("run", _gait_phase, true), r);
    // Fades from idle into stepping between speed 0.12 and 0.55 of the walk speed, so setting off
    // does not snap.
    const float go = std::clamp((s - 0.12f) / (0.55f * walk - 0.12f), 0.0f, 1.0f);
    rec.clip = Clips::mix(Clips::at_time("idle", _gait_t), moving, go);
    return rec;
}

} // namespace hv
