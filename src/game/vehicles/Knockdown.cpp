/*
 * Decides when a collision throws the player off the bike or topples a two-wheeler in traffic, and
 * runs the time spent lying down. Falls start from the crash signal or from the traffic check in
 * physics_process, and both go through fall, which refuses while down or _cool is active. The
 * host's callbacks supply the current vehicle and player state, so they are asked afresh at each
 * check.
 */
#include "game/vehicles/Knockdown.h"

#include <algorithm>
#include <cmath>

#include "game/vehicles/ChaseCam.h"
#include "game/vehicles/Traffic.h"
#include "game/vehicles/Vehicle.h"

namespace hv {

void Knockdown::setup(const Host* host) {
    _hosted = host != nullptr;
    _host = host ? *host : Host{};
    set_name("Knockdown");
    if (!_hosted) return;
    for (Vehicle* v : {_host.car, _host.bike})
        if (v) v->crashed.connect([this, v](float impact, std::string, Vehicle*) { _on_crash(impact, v); }, life());
}

void Knockdown::_on_crash(float impact, Vehicle* v) {
    if (!_hosted || v != _active() || !_driving()) return;
    if (v == _host.bike && impact >= FALL_SPEED) fall(v, impact);
}

void Knockdown::_thud() {
    if (!_hosted) return;
    // A false return means there is no such effect, so the crash sound stands in.
    if (_host.play_sfx && !_host.play_sfx("thud")) _host.play_sfx("crash");
    if (ChaseCam* cam = _host.camera ? _host.camera() : nullptr) cam->shake = std::max(cam->shake, 0.8f);
}

void Knockdown::fall(Vehicle* bike, float impact) {
    if (!_hosted || !bike || down || _cool > 0.0f || !_driving()) return;
    // No on-foot body to throw: the on-foot work fills these in.
    if (!exit_vehicle || !body_pose) return;
    ++falls;
    down = true;
    // Harder hits keep the player down longer: an impact of 12 gives 2.4 + 0.42 = 2.82 s, and the
    // extra time stops at 1.6 s.
    _lie = LIE_SEC + std::clamp((impact - FALL_SPEED) * 0.12f, 0.0f, 1.6f);
    _bike = bike;
    bike->speed = 0.0f;
    // Getting out puts the rider 1.7 m to the bike's right, so the bike always goes
    // over to its left: away from the rider, never on top of them.
    bike->fall_to = -BIKE_FALL_ROLL;
    _thud();
    exit_vehicle();
    // Getting out may not have worked; the fall is then undone, or the player would count as down
    // while still riding.
    if (!_on_foot()) {
        down = false;
        bike->fall_to = 0.0f;
        return;
    }
    body_pose(2, true);
    if (_host.toast) _host.toast("You came off the bike!  Get up, then F to get back on");
}

void Knockdown::physics_process(double dt_in) {
    if (!_hosted) return;
    const float dt = static_cast<float>(dt_in);
    _cool = std::max(_cool - dt, 0.0f);
    if (down) {
        _lie -= dt;
        // Leaving the on-foot state also ends the fall early. The pose is then left as it is (-1),
        // but the input is unlocked either way.
        if (_lie <= 0.0f || !_on_foot()) {
            down = false;
            _cool = COOL_SEC;
            if (body_pose) body_pose(_on_foot() ? 0 : -1, false);
            if (_bike) _bike->fall_to = 0.0f;
        }
        return;
    }
    if (!_driving() || !_active()) return;
    _check_traffic();
    _check_riders();
}

void Knockdown::_check_riders() {
    // The traffic check runs first and may just have thrown the player, in which case the riders
    // are left alone.
    if (!riders_hit || down) return;
    Vehicle* me = _active();
    const glm::vec3 p = me->sim_valid() ? me->sim_position() : me->position();
    glm::vec3 f = me->forward_vec();
    f.y = 0.0f;
    f = glm::length(f) > 1e-5f ? glm::normalize(f) : glm::vec3(0.0f, 0.0f, -1.0f);
    if (riders_hit(p, f, me->speed, me == _host.bike)) {
        ++toppled;
        _thud();
    }
}

void Knockdown::_check_traffic() {
    Traffic* traffic = _host.traffic ? _host.traffic() : nullptr;
    if (!traffic) return;
    Vehicle* me = _active();
    const bool on_bike = me == _host.bike;
    const glm::vec3 p3 = me->sim_valid() ? me->sim_position() : me->position();
    const glm::vec2 p(p3.x, p3.z);
    const glm::vec3 f3 = me->forward_vec();
    glm::vec2 f(f3.x, f3.z);
    f = glm::length(f) > 1e-5f ? glm::normalize(f) : glm::vec2(0.0f, -1.0f);
    const glm::vec2 m = f * me->speed;
    for (Traffic::Car& v : traffic->vehicles) {
        if (v.off || v.down > 0.0f) continue;
        const glm::vec2 gap(v.pos.x - p.x, v.pos.z - p.y);
        const float reach = v.radius + (on_bike ? 0.9f : 1.5f) + 0.55f;
        // A cheap box test rejects distant cars before the square root.
        if (std::fabs(gap.x) > reach || std::fabs(gap.y) > reach) continue;
        const float len = glm::length(gap);
        if (len > reach) continue;
        // With both centres in one spot there is no direction between them, so the player's
        // heading stands in.
        const glm::vec2 n = len > 1e-4f ? gap / len : f;
        glm::vec2 vf(0.0f, -1.0f);
        if (v.node) {
            const glm::mat4& xf = v.node->transform();
            vf = glm::vec2(-xf[2].x, -xf[2].z);
            vf = glm::length(vf) > 1e-5f ? glm::normalize(vf) : glm::vec2(0.0f, -1.0f);
        }
        const glm::vec2 its = vf * v.speed;
        // closing is how fast the gap shrinks, mine the player's share of it. Riding at 10
        // straight at a car coming at 6 gives closing 16 and mine 10.
        const float closing = glm::dot(m - its, n), mine = glm::dot(m, n);
        if (Traffic::is_two_wheeler(v.kind)) {
            // The player must bring at least part of the speed: a scooter running into a standing
            // vehicle is not toppled.
            if (closing > TOPPLE_SPEED && mine > 0.6f * TOPPLE_SPEED) {
                v.down = DOWN_SEC;
                // The sign tells which side of the player's heading the other is on: heading -Z
                // with the gap along +X gives -1.
                v.down_side = gap.x * f.y - gap.y * f.x > 0.0f ? 1.0f : -1.0f;
                ++toppled;
                _thud();
                if (on_bike && closing > FALL_SPEED) fall(me, closing);
            }
        } else if (on_bike && closing > RAM_SPEED && closing - mine > 0.5f * RAM_SPEED) {
            // Adding 3 to a closing speed above 5.5 puts each ram above FALL_SPEED, so the lying
            // time gets a bonus too.
            fall(me, closing + 3.0f);
        }
        // After a fall the player is no longer riding, so the remaining cars must not be tested
        // against this vehicle.
        if (down) return;
    }
}

} // namespace hv
