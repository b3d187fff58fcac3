/*
 * Plays the scene of the driver walking up, boarding and starting the vehicle. Pose, door or
 * stand, lights and camera are worked out from the elapsed time, with little carried from frame to
 * frame, so jumping to the end is enough to skip. Starting stores the stage callbacks and the
 * earlier light state; each step advances the clock, runs the car or bike timeline and, at full
 * length, restores the vehicle and announces the end. Positions in the timelines are in the
 * vehicle's frame, and only the camera helper converts them to world space.
 */
#include "game/people/IntroCutscene.h"

#include <algorithm>
#include <cmath>

#include "game/people/Driver.h"
#include "game/people/DriverRig.h"
#include "game/vehicles/ChaseCam.h"
#include "game/vehicles/Vehicle.h"

namespace hv {

namespace {

constexpr float PI = 3.14159265358979f;

glm::vec3 mixv(const glm::vec3& a, const glm::vec3& b, float k) { return a + (b - a) * k; }
float mixf(float a, float b, float k) { return a + (b - a) * k; }

// A direction in the body's frame turned by `twist` about up.
glm::vec3 turned(float twist, const glm::vec3& v) {
    // A positive twist turns right towards forward: a quarter turn takes (1, 0, 0) to (0, 0, -1),
    // matching the rig's twist about up.
    const float c = std::cos(twist), s = std::sin(twist);
    return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z};
}

} // namespace

// Eased ramp from 0 at a to 1 at b, held flat outside: _s(2.25, 2.0, 2.5) is 0.5. The timelines
// multiply one ramp by one minus a later ramp to switch something on and off again. Equal bounds
// give a plain step.
float IntroCutscene::_s(float x, float a, float b) {
    if (b == a) return x < a ? 0.0f : 1.0f;
    const float u = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return u * u * (3.0f - 2.0f * u);
}

// True once per key, on the first step at or after the given time, so a long frame that jumps past
// a cue still fires it. Starting the scene clears the keys.
bool IntroCutscene::_once(const std::string& key, float at) {
    if (t < at || _fired.count(key)) return false;
    _fired.insert(key);
    return true;
}

void IntroCutscene::_sfx(const std::string& name) {
    if (stage.play_sfx) stage.play_sfx(name);
}
void IntroCutscene::_engine_on() {
    if (stage.engine_audio_on) stage.engine_audio_on();
}
void IntroCutscene::_rev(float v) {
    if (stage.set_engine_rev) stage.set_engine_rev(v);
}

void IntroCutscene::start(const Stage& s, Vehicle* v, Driver* d) {
    stage = s;
    vehicle = v;
    driver = d;
    t = 0.0f;
    _fired.clear();
    running = v != nullptr;
    if (!v) return;
    length = v->is_bike ? BIKE_LENGTH : CAR_LENGTH;
    // Saved before the lights are switched off, since the timelines and the ending use it to bring
    // back the earlier state.
    _lights_before = v->headlights_on;
    v->set_headlights(false);
    if (v->is_bike) {
        v->stand_down = 1.0f;
        v->park_lean = -0.17f;
        // The lean is set before placing the bike, and the placed value is remembered so that
        // _bike can tell when it has to place it again.
        v->place_at(v->sim_valid() ? v->sim_position() : v->position(), v->yaw);
        _placed_lean = v->park_lean;
    }
    if (d) d->set_visible(true);
    // Applies the opening pose and camera at once, without waiting for the first frame.
    step(0.0f);
}

// Runs the final frame and the normal ending, so the vehicle finishes in the same state as after a
// full viewing. Cues whose time is reached by the jump fire in this step.
void IntroCutscene::skip() {
    if (!running) return;
    t = length;
    step(0.0f);
}

void IntroCutscene::process(double dt) {
    if (running) step(static_cast<float>(dt));
}

// The cut times repeat those of the camera branches in _bike and _car, so the two places must be
// changed together. 0 means no scene is running.
int IntroCutscene::shot() const {
    if (!running || !vehicle) return 0;
    if (vehicle->is_bike) return t < 1.85f ? 1 : t < 3.65f ? 2 : t < 4.75f ? 3 : 4;
    return t < 2.0f ? 1 : t < 3.45f ? 2 : t < 5.6f ? 3 : 4;
}

PoseRecord IntroCutscene::_walk_pose(const glm::vec3& at, float dist, float moving) const {
    const float hip = driver && driver->rig ? driver->rig->hip_height : 0.95f;
    // The stride follows the distance walked, not time: 1.35 units make a full cycle, so 0.675
    // brings the other foot forward. The legs run half a cycle apart, and moving fades the steps
    // into a plain stand as it goes from 1 to 0.
    const float ph = 2.0f * PI * dist / 1.35f;
    PoseRecord p;
    p.hips = at + glm::vec3(0.0f, hip - 0.03f + 0.022f * std::fabs(std::cos(ph)) * moving, 0.0f);
    p.lean = 0.05f * moving;
    p.grip_l = p.grip_r = 0.3f;
    for (int leg = 0; leg < 2; ++leg) {
        const float side = leg == 0 ? -1.0f : 1.0f;
        const float f = leg == 0 ? ph : ph + PI;
        const glm::vec3 foot =
            at + glm::vec3(side * 0.095f, 0.12f * std::max(std::cos(f), 0.0f) * moving, -0.33f * std::sin(f) * moving);
        const float toe = 0.5f * std::max(-std::sin(f + 0.6f), 0.0f) * moving;
        const float swing = 0.2f * std::sin(f) * moving;
        if (leg == 0) {
            p.foot_l = foot;
            p.toe_l = toe;
            // Each leg drives the opposite arm, so the right hand goes forward with the left foot.
            p.swing_r = swing;
        } else {
            p.foot_r = foot;
            p.toe_r = toe;
            p.swing_l = swing;
        }
    }
    return p;
}

void IntroCutscene::_cam(const glm::vec3& pos, const glm::vec3& look, float fov) {
    ChaseCam* cam = stage.cam;
    if (!cam || !vehicle) return;
    const glm::mat4 xf = vehicle->global_transform();
    glm::vec3 at = glm::vec3(xf * glm::vec4(pos, 1.0f));
    if (stage.height_at) {
        const float g = stage.height_at(at.x, at.z);
        // Raises the camera over the terrain but never lowers it; a ground height that isn't
        // finite is ignored.
        if (std::isfinite(g)) at.y = std::max(at.y, g + CAM_CLEARANCE);
    }
    cam->fov = fov;
    cam->set_position(at);
    const glm::vec3 aim = glm::vec3(xf * glm::vec4(look, 1.0f));
    if (glm::length(aim - at) > 1e-4f) cam->look_at(aim);
}

void IntroCutscene::step(float dt) {
    if (!running || !vehicle) return;
    // A zero, negative or non-finite dt leaves the clock alone, but the frame is still posed.
    // Stopping at length lets the timeline show its exact last state before the ending runs.
    if (std::isfinite(dt) && dt > 0.0f) t = std::min(t + dt, length);
    const float hip = driver && driver->rig ? driver->rig->hip_height : 0.95f;
    const PoseRecord seat = driver ? driver->seated_pose() : PoseRecord();
    if (vehicle->is_bike)
        _bike(seat, hip);
    else
        _car(seat, hip);
    if (t >= length) _end();
}

// Walks to the door until 2.0 s, opens it, sits down between about 3.65 and 4.55, pulls the door
// shut by 5.5 and then starts the engine. Seat values from the driver are the goals, with fixed
// ones where the seat gives none.
void IntroCutscene::_car(const PoseRecord& seat, float hip) {
    Vehicle& v = *vehicle;
    const glm::vec3 S(1.58f, 0.0f, 0.44f);
    const glm::vec3 seat_hips = seat.hips.value_or(glm::vec3(0.38f, 0.78f, 0.15f));
    PoseRecord p;
    if (t < 2.0f) {
        // Moves evenly from z = 3.7 to 0.44, the standing point S used by the next phase, so the
        // two join without a jump. At 1 s the driver is at 2.07 after 1.63 units.
        const float z = 3.7f + (0.44f - 3.7f) * t / 2.0f;
        p = _walk_pose({1.58f, 0.0f, z}, 3.7f - z, 1.0f - _s(t, 1.75f, 2.0f));
        p.head_yaw = 0.35f * _s(t, 0.9f, 1.8f);
    } else {
        // Turns a quarter to face the car from its right side, then back to the front while
        // sitting down.
        const float turn = _s(t, 2.0f, 2.5f) * (1.0f - _s(t, 3.7f, 4.6f));
        const float twist = turn * PI / 2.0f;
        const float sit = _s(t, 3.65f, 4.55f);
        p.twist = twist;
        const glm::vec3 mid(1.05f, hip - 0.12f, 0.3f);
        // The hips pass through a lower point in the doorway. The second move begins at 4.0,
        // before the first ends at 4.1, which rounds the corner between them.
        glm::vec3 hips = mixv(S + glm::vec3(0.0f, hip - 0.02f, 0.0f), mid, _s(t, 3.65f, 4.1f));
        hips = mixv(hips, seat_hips, _s(t, 4.0f, 4.55f));
        p.hips = hips;
        p.lean = 0.1f * _s(t, 2.4f, 3.0f) * (1.0f - sit) + seat.lean * sit;
        // The sine of a ramp times PI is a bump that is zero at both ends; this one peaks at 4.1 s
        // and bends the back while passing under the roof.
        p.curl = seat.curl * sit + 0.35f * std::sin(PI * _s(t, 3.6f, 4.6f));
        p.knee_out = 0.22f;
        p.elbow_out = mixf(0.35f, seat.elbow_out, sit);
        p.head_pitch = seat.head_pitch * sit;
        p.head_yaw = -0.4f * _s(t, 5.9f, 6.4f) * (1.0f - _s(t, 6.7f, 7.1f));
        // Feet: standing beside the door, then over the sill, right foot first.
        const glm::vec3 right = turned(twist, {1.0f, 0.0f, 0.0f});
        const float in_r = _s(t, 3.3f, 3.95f), in_l = _s(t, 4.15f, 4.75f);
        p.foot_r = mixv(S + right * 0.1f, seat.foot_r, in_r) + glm::vec3(0.0f, 0.42f * std::sin(PI * in_r), 0.0f);
        p.foot_l = mixv(S - right * 0.1f, seat.foot_l, in_l) + glm::vec3(0.0f, 0.4f * std::sin(PI * in_l), 0.0f);
        p.toe_r = seat.toe_r * in_r;
        p.toe_l = seat.toe_l * in_l;
        // Right hand: the handle, back, the wheel, the inside handle to pull the door shut, the wheel.
        const glm::vec3 hang_r = hips + turned(twist, {0.2f, -0.3f, -0.02f});
        const glm::vec3 handle = v.marker("DoorHandleR") + glm::vec3(0.06f, 0.0f, 0.02f);
        const glm::vec3 pull = v.marker("DoorInnerR") + glm::vec3(-0.05f, 0.0f, 0.0f);
        const glm::vec3 grip_r = seat.hand_r.value_or(hips + glm::vec3(0.2f, 0.1f, -0.4f));
        // Each mix takes over from the result of the one before, so the lines must stay in order
        // of time. Between 2.5 and 3.0 s the hand is fully on the handle.
        glm::vec3 hr = mixv(hang_r, handle, _s(t, 2.1f, 2.5f));
        hr = mixv(hr, hang_r, _s(t, 3.0f, 3.35f));
        hr = mixv(hr, grip_r, _s(t, 3.9f, 4.5f));
        hr = mixv(hr, pull, _s(t, 4.7f, 5.0f));
        hr = mixv(hr, grip_r, _s(t, 5.55f, 5.9f));
        p.hand_r = hr;
        p.grip_r = 0.85f;
        const float l = _s(t, 4.2f, 4.8f);
        const glm::vec3 grip_l = seat.hand_l.value_or(hips + glm::vec3(-0.2f, 0.1f, -0.4f));
        p.hand_l = mixv(hips + turned(twist, {-0.2f, -0.3f, -0.02f}), grip_l, l);
        p.grip_l = mixf(0.3f, 0.9f, l);
    }
    if (driver) driver->override_pose = p;

    // Tied to the hand's times: the hand has the handle at 2.5 when the door starts to open, and
    // the inner pull at 5.0 when it starts to close, letting go at 5.55.
    v.door_open["R"] = _s(t, 2.5f, 3.3f) * (1.0f - _s(t, 5.0f, 5.5f));
    if (_once("door_open", 2.5f)) _sfx("door_open");
    if (_once("door_close", 5.42f)) _sfx("door_close");
    if (_once("start", 5.75f)) _sfx("start_car");
    if (_once("engine", 6.45f)) _engine_on();
    v.shake = 1.4f * _s(t, 5.8f, 6.3f) * (1.0f - _s(t, 6.6f, 7.1f));
    _rev(0.5f * _s(t, 6.4f, 6.6f) * (1.0f - _s(t, 6.7f, 7.1f)));
    // Flashes the lights for half a second as the engine starts, unless they were on before the
    // scene.
    const bool lights = _lights_before || (t > 6.5f && t < 7.0f);
    if (lights != v.headlights_on) v.set_headlights(lights);

    const glm::vec3 chest = *p.hips + glm::vec3(0.0f, 0.35f, 0.0f);
    if (t < 2.0f) {
        _cam({3.9f - 0.25f * t, 0.62f, -3.3f}, mixv(chest, {0.6f, 0.9f, 0.0f}, 0.35f), 46.0f);
    } else if (t < 3.45f) {
        _cam({2.75f, 1.45f, 2.1f - 0.12f * (t - 2.0f)}, {0.95f, 1.0f, -0.05f}, 44.0f);
    } else if (t < 5.6f) {
        _cam({3.15f, 1.2f, -1.55f + 0.08f * (t - 3.45f)}, {0.45f, 1.02f, 0.0f}, 42.0f);
    } else {
        const float k = (t - 5.6f) / (length - 5.6f);
        _cam({1.0f - 0.5f * k, 0.72f + 0.25f * k, -4.0f - 0.5f * k}, {0.1f, 1.0f, 0.0f}, 44.0f);
    }
}

// Walks up until 1.8 s, takes the bars, swings the right leg over by about 3.0, straightens the
// bike, flicks up the stand and kicks the starter.
void IntroCutscene::_bike(const PoseRecord& seat, float hip) {
    Vehicle& v = *vehicle;
    const glm::vec3 seat_hips = seat.hips.value_or(glm::vec3(0.0f, 0.88f, 0.27f));
    const glm::vec3 S(-0.62f, 0.0f, seat_hips.z + 0.02f);
    // The bike stays on its stand, leaned, until the rider straightens it.
    v.park_lean = -0.17f * (1.0f - _s(t, 3.1f, 3.6f));
    // Places the bike again only after a visible change of lean. The last frame is forced, so the
    // upright position is reached exactly.
    if (std::fabs(v.park_lean - _placed_lean) > 1e-4f || t >= length) {
        v.place_at(v.sim_valid() ? v.sim_position() : v.position(), v.yaw);
        _placed_lean = v.park_lean;
    }
    PoseRecord p;
    if (t < 1.8f) {
        const float x = -0.62f - 0.12f * (1.0f - t / 1.8f);
        const float z = 3.3f + (S.z - 3.3f) * t / 1.8f;
        p = _walk_pose({x, 0.0f, z}, 3.3f - z, 1.0f - _s(t, 1.55f, 1.8f));
        p.head_yaw = -0.3f * _s(t, 0.8f, 1.6f);
    } else {
        const float on = _s(t, 2.3f, 3.1f);
        glm::vec3 hips = mixv(S + glm::vec3(0.0f, hip - 0.02f, 0.0f), seat_hips, on);
        hips.y += 0.1f * std::sin(PI * on);
        // Rises from 0 to 1 as the foot goes down at 4.42 to 4.55 and fades by 4.9. The hips lift
        // 0.07 beforehand and sink 0.03 with the kick.
        const float stomp = _s(t, 4.42f, 4.55f) * (1.0f - _s(t, 4.6f, 4.9f));
        hips.y += 0.07f * _s(t, 4.1f, 4.4f) * (1.0f - stomp) * (1.0f - _s(t, 4.6f, 4.9f)) - 0.03f * stomp;
        p.hips = hips;
        const float settle = _s(t, 1.9f, 2.9f);
        p.lean = 0.12f + (seat.lean - 0.12f) * settle;
        p.curl = 0.05f + (seat.curl - 0.05f) * settle;
        p.roll = 0.22f * std::sin(PI * _s(t, 2.1f, 3.0f));
        p.knee_out = 0.45f;
        p.elbow_out = 0.55f;
        p.hand_l = mixv(hips + glm::vec3(-0.2f, -0.3f, 0.0f),
                        seat.hand_l.value_or(hips + glm::vec3(-0.3f, 0.2f, -0.5f)), _s(t, 1.8f, 2.15f));
        p.hand_r = mixv(hips + glm::vec3(0.2f, -0.3f, 0.0f), seat.hand_r.value_or(hips + glm::vec3(0.3f, 0.2f, -0.5f)),
                        _s(t, 1.95f, 2.35f));
        p.grip_l = p.grip_r = 0.95f;
        // Left foot: planted, then the flick that kicks the stand up.
        const glm::vec3 planted = mixv({-0.36f, 0.0f, S.z - 0.05f}, {-0.3f, 0.02f, seat_hips.z - 0.12f}, on);
        // Out and back between 3.6 and 4.05 s, farthest at 3.825, while the stand folds from 3.8
        // to 3.98.
        p.foot_l = mixv(planted, {-0.27f, 0.1f, 0.02f}, std::sin(PI * _s(t, 3.6f, 4.05f)));
        p.toe_l = 0.3f;
        // Right foot: over the seat, onto the kick-start, down, then to its peg.
        const float over = _s(t, 2.2f, 3.0f);
        // Midway the foot is raised by 0.98 and moved back by 0.5, so it clears the seat and tail
        // instead of cutting through the bike.
        glm::vec3 fr = mixv(S + glm::vec3(0.1f, 0.0f, 0.0f), {0.3f, 0.02f, seat_hips.z - 0.1f}, over) +
                       glm::vec3(0.0f, 0.98f * std::sin(PI * over), 0.5f * std::sin(PI * over));
        const glm::vec3 K = v.marker("KickStart", {0.245f, 0.62f, 0.3f}) + glm::vec3(0.02f, 0.02f, 0.0f);
        // Three moves in order: onto the kick-start by 4.4, down 0.3 with the stomp by 4.55, then
        // to the seated foot position by 5.2.
        fr = mixv(fr, K, _s(t, 4.05f, 4.4f));
        fr = mixv(fr, K + glm::vec3(0.0f, -0.3f, -0.06f), _s(t, 4.42f, 4.55f));
        fr = mixv(fr, seat.foot_r, _s(t, 4.75f, 5.2f));
        p.foot_r = fr;
        p.toe_r = 0.6f * std::sin(PI * over);
        p.head_pitch = seat.head_pitch * _s(t, 4.9f, 5.4f) - 0.35f * _s(t, 3.6f, 4.1f) * (1.0f - _s(t, 4.7f, 5.0f));
        p.head_yaw = 0.0f;
    }
    if (driver) driver->override_pose = p;

    v.stand_down = 1.0f - _s(t, 3.8f, 3.98f);
    if (_once("stand", 3.86f)) _sfx("stand");
    if (_once("start", 4.45f)) _sfx("start_bike");
    if (_once("engine", 4.95f)) _engine_on();
    // Two separate bursts of throttle, peaking at 5.35 and 5.85 s. Their times don't overlap, so
    // the larger value is whichever burst is active.
    const float blip = std::max(std::sin(PI * _s(t, 5.15f, 5.55f)), std::sin(PI * _s(t, 5.65f, 6.05f)));
    _rev(t > 5.0f ? blip : 0.0f);
    v.shake = _s(t, 4.5f, 4.9f) * (0.7f + 1.6f * blip) * (1.0f - _s(t, 6.1f, 6.4f));
    const bool lights = _lights_before || t >= 5.0f;
    if (lights != v.headlights_on) v.set_headlights(lights);

    const glm::vec3 chest = *p.hips + glm::vec3(0.0f, 0.32f, 0.0f);
    if (t < 1.85f) {
        _cam({-2.3f + 0.2f * t, 0.5f, 4.6f}, mixv(chest, {0.0f, 0.8f, 0.0f}, 0.4f), 44.0f);
    } else if (t < 3.65f) {
        _cam({1.95f, 0.62f, -2.35f + 0.1f * (t - 1.85f)}, {0.0f, 0.92f, 0.25f}, 46.0f);
    } else if (t < 4.75f) {
        _cam({1.55f, 0.42f, 1.05f}, {0.12f, 0.5f, 0.22f}, 40.0f);
    } else {
        const float k = (t - 4.75f) / (length - 4.75f);
        _cam({0.55f - 0.3f * k, 0.42f + 0.3f * k, -2.5f - 0.5f * k}, {0.0f, 0.98f, 0.1f}, 44.0f);
    }
}

void IntroCutscene::_end() {
    // Cleared first, so a listener to the final signal finds the scene stopped and can start
    // another one.
    running = false;
    Vehicle& v = *vehicle;
    v.shake = 0.0f;
    v.door_open["R"] = 0.0f;
    if (v.is_bike) {
        v.stand_down = 0.0f;
        if (v.park_lean != 0.0f) {
            v.park_lean = 0.0f;
            v.place_at(v.sim_valid() ? v.sim_position() : v.position(), v.yaw);
        }
    }
    if (v.headlights_on != _lights_before) v.set_headlights(_lights_before);
    if (driver) driver->override_pose.reset();
    if (stage.cam) stage.cam->fov = END_FOV;
    _rev(0.0f);
    // Makes sure the engine sound is on however the scene ended; marking the key keeps it from
    // being switched on twice.
    if (!_fired.count("engine")) {
        _fired.insert("engine");
        _engine_on();
    }
    // Emitted last, when the vehicle, driver pose and camera angle have been handed back.
    finished.emit();
}

} // namespace hv
