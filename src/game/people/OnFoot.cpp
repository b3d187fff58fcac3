// The walker's frame: input relative to the camera, speeds, the step against
// the walk space, the solids and the banks, the jump, the water (wading,
// swimming, the float and the rings) and the footsteps. The body's pose is built
// in OnFoot_gait.cpp, the poses and seats in OnFoot_poses.cpp.
#include "game/people/OnFoot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Input.h"
#include "engine/core/InputEvent.h"
#include "engine/core/SceneTree.h"
#include "game/people/Driver.h"
#include "game/people/DriverRig.h"
#include "game/terrain/TerrainData.h"

namespace hv {

namespace {

constexpr float PI = 3.14159265358979f;

float ease_k(float rate, float dt) { return 1.0f - std::exp(-rate * dt); }

// The shortest signed turn from a to b.
float angle_diff(float a, float b) {
    float d = std::fmod(b - a + PI, 2.0f * PI);
    if (d < 0.0f) d += 2.0f * PI;
    return d - PI;
}

glm::vec2 forward_of(float yaw) { return {-std::sin(yaw), -std::cos(yaw)}; }
glm::vec2 right_of(float yaw) { return {std::cos(yaw), -std::sin(yaw)}; }

} // namespace

const DriverRig* OnFoot::_rig() const { return driver ? driver->rig : nullptr; }

float OnFoot::_ankle() const {
    const DriverRig* r = _rig();
    return r ? r->ankle_height : 0.06f;
}

void OnFoot::_sync_node() {
    glm::mat4 m = glm::mat4(Node3D::basis_from_euler(glm::vec3(0.0f, yaw, 0.0f)));
    m[3] = glm::vec4(pos, 1.0f);
    set_transform(m);
}

void OnFoot::begin(const glm::vec3& spot, float facing_yaw) {
    pos = spot;
    if (terrain || walk) pos.y = ground(spot.x, spot.z);
    yaw = facing_yaw;
    _move_dir = forward_of(yaw);
    seat.reset();
    _foot_g = {0.0f, 0.0f};
    _foot_z = {0.0f, 0.0f};
    _slope = 0.0f;
    pose_id = 0;
    _pose_blend = 0.0f;
    _blend_pose = 0;
    _emote_left = 0.0f;
    _emote_w = 0.0f;
    _phase = 0.0f;
    _cphase = 0.0f;
    speed_now = 0.0f;
    moving = false;
    _running = false;
    _air = false;
    _vy = 0.0f;
    _jump_asked = false;
    active = true;
    _sync_node();
    // The standing pose at once, so no frame shows the body still seated.
    if (driver && driver->rig) {
        last_pose = _build_pose(0.0f);
        has_last_pose = true;
        driver->override_pose = last_pose;
        driver->rig->pose(last_pose);
    }
}

void OnFoot::end() {
    active = false;
    pose_id = 0;
    _pose_blend = 0.0f;
    speed_now = 0.0f;
    moving = false;
    has_last_pose = false;
    if (driver) driver->override_pose.reset();
}

float OnFoot::ground(float x, float z, bool stepped) const {
    if (walk && (walk->terrain || walk->on_built(x, z))) return walk->height(x, z, std::nullopt, stepped);
    if (terrain) return terrain->height_at(x, z);
    return 0.0f;
}

float OnFoot::climb_factor(const glm::vec3& from, glm::vec2 dir) const {
    const float len = glm::length(dir);
    if (len < 0.001f) return 1.0f;
    dir /= len;
    const float here = ground(from.x, from.z, true);
    const float there = ground(from.x + dir.x * PROBE_M, from.z + dir.y * PROBE_M, true);
    const float rise = (there - here) / PROBE_M;
    if (rise <= CLIMB_FROM) return 1.0f;
    return std::clamp(1.0f - (rise - CLIMB_FROM) * 0.55f, 0.38f, 1.0f);
}

glm::vec3 OnFoot::_keep_out(const glm::vec3& from, const glm::vec3& to_in) const {
    if (swimming) return to_in;
    glm::vec3 to = solids ? solids(from, to_in) : to_in;
    if (!terrain && !walk) return to;
    float limit = STEEP_RISE;
    if (terrain) {
        if (terrain->road_within(from.x, from.z, terrain->road_cut + 9.0f)) limit = BANK_RISE;
    }
    const float here = ground(from.x, from.z, true);
    auto too_steep = [&](const glm::vec3& p) {
        glm::vec2 d(p.x - from.x, p.z - from.z);
        const float len = glm::length(d);
        if (len < 0.0005f) return false;
        d /= len;
        const float g = ground(from.x + d.x * PROBE_M, from.z + d.y * PROBE_M, true);
        if (_air && g <= pos.y + 0.12f) return false;
        return g - here > limit * PROBE_M;
    };
    if (!too_steep(to)) return to;
    const glm::vec3 along_x(to.x, to.y, from.z);
    if (std::fabs(to.x - from.x) > 0.0005f && !too_steep(along_x)) return along_x;
    const glm::vec3 along_z(from.x, to.y, to.z);
    if (std::fabs(to.z - from.z) > 0.0005f && !too_steep(along_z)) return along_z;
    return from;
}

glm::vec3 OnFoot::_step_toward(const glm::vec3& from, glm::vec2 dir, float len) const {
    auto step = [&](glm::vec2 d, float l) {
        glm::vec3 c = from + glm::vec3(d.x, 0.0f, d.y) * l;
        if (walk) c = walk->resolve(from, c);
        return _keep_out(from, c);
    };
    auto gain = [&](const glm::vec3& c) { return glm::dot(glm::vec2(c.x - from.x, c.z - from.z), dir); };
    glm::vec3 best = step(dir, len);
    float best_gain = gain(best);
    // Most steps go where they were aimed, or slide along the one wall they meet
    // (slowly when it is met nearly square on); only a step that is held fast
    // looks for a way round.
    auto moved = [&](const glm::vec3& c) { return glm::length(glm::vec2(c.x - from.x, c.z - from.z)); };
    if (!walk || moved(best) >= 0.15f * len || len < 1e-5f) return best;
    // Only the built places' walls and posts are walked round: a bank too steep
    // to climb stays too steep however the walker turns on it.
    if (moved(walk->resolve(from, from + glm::vec3(dir.x, 0.0f, dir.y) * len)) >= 0.15f * len) return best;
    auto consider = [&](glm::vec2 d, float l) {
        if (l < 0.05f * len) return;
        const glm::vec3 c = step(d, l);
        const float g = gain(c);
        if (g > best_gain + 0.02f * len) {
            best = c;
            best_gain = g;
        }
    };
    // Along each wall in reach: at a corner the slide onto the first wall may run
    // into the second, while the second still lets the walker on.
    for (const WalkSpace::Wall& w : walk->walls) {
        const glm::vec2 p(from.x, from.z);
        if (WalkSpace::_seg_dist(p, w.first, w.second) > WalkSpace::BODY + len + 0.1f) continue;
        glm::vec2 wd = w.second - w.first;
        const float wl = glm::length(wd);
        if (wl < 1e-4f) continue;
        wd /= wl;
        const float along = glm::dot(wd, dir);
        if (std::fabs(along) < 0.05f) continue;
        if (along < 0.0f) wd = -wd;
        consider(wd, len * std::fabs(along));
    }
    // Turned a little either way: round a post or the end of a railing met square on.
    for (float a : {0.35f, 0.7f, 1.05f})
        for (float sgn : {1.0f, -1.0f}) {
            const float c = std::cos(a), s = std::sin(a * sgn);
            consider({dir.x * c - dir.y * s, dir.x * s + dir.y * c}, len * c);
        }
    return best;
}

OnFoot::Controls OnFoot::read_controls() const {
    Controls c;
    SceneTree* t = tree();
    if (!t) return c;
    const Input& in = t->input();
    c.x = in.get_action_strength("steer_right") - in.get_action_strength("steer_left");
    c.y = in.get_action_strength("brake") - in.get_action_strength("accelerate");
    c.run = in.is_action_pressed("turbo");
    c.jump = in.is_action_just_pressed("handbrake");
    c.stroll = in.is_key_pressed(Key::CTRL);
    return c;
}

void OnFoot::process(double dt) {
    if (!active) return;
    update(static_cast<float>(dt), read_controls());
}

void OnFoot::_footstep() {
    if (!play_step) return;
    const float run = std::clamp((speed_now - WALK_SPEED) / (RUN_SPEED - WALK_SPEED), 0.0f, 1.0f);
    const int n = steps_played;
    const int which = 3 * n + (n % 5 == 0 ? 1 : 0);
    const float db = -15.0f + 9.0f * run;
    const float pitch = 0.92f + 0.20f * run + 0.05f * std::sin(2.3f * static_cast<float>(n));
    if (play_step(which, db, pitch)) ++steps_played;
}

void OnFoot::update(float dt_raw, const Controls& c) {
    // 1-2. Inactive: nothing. A timed emote counts down by the real frame time.
    if (!active) return;
    if (!std::isfinite(dt_raw) || dt_raw < 0.0f) dt_raw = 0.0f;
    if (emote_time(pose_id) > 0.0f) _emote_left -= dt_raw;
    const float dt = std::min(dt_raw, 0.1f);
    _dt_last = dt;
    _t += dt;

    // 3. A timed pose whose time is used up ends.
    if (pose_id != 0 && emote_time(pose_id) > 0.0f && _emote_left <= 0.0f) pose_id = 0;

    // 4. Input.
    float x = input_locked ? 0.0f : c.x;
    float y = input_locked ? 0.0f : c.y;
    if (c.jump && !input_locked) _jump_asked = true;
    const float in_len = glm::length(glm::vec2(x, y));
    const bool input_on = in_len > 0.1f;
    if (input_on) {
        pose_id = 0;
        seat.reset();
    }

    // 5. Direction relative to the camera.
    if (input_on) {
        const glm::vec2 mv = right_of(cam_yaw) * x + forward_of(cam_yaw) * (-y);
        if (glm::length(mv) > 0.001f) _move_dir = glm::normalize(mv);
    }

    // 6. Running, the water depth and swimming.
    _running = input_on && c.run;
    const bool swam_last = swimming;
    depth_now = water_depth ? std::max(0.0f, water_depth(pos.x, pos.z)) : 0.0f;
    // The lake's depth is measured down to the hillside; a terrace built out over
    // the shore stands above it, and its floor is dry.
    if (depth_now > 0.0f && walk && terrain && walk->on_built(pos.x, pos.z))
        depth_now = std::max(0.0f, depth_now - std::max(0.0f, ground(pos.x, pos.z) - terrain->ground_at(pos.x, pos.z)));
    swimming = swimming ? depth_now > SWIM_DEPTH - 0.12f : depth_now > SWIM_DEPTH;

    // 7. Target speed.
    float target = 0.0f;
    if (input_on) {
        if (swimming) {
            target = c.run ? SWIM_FAST : SWIM_SPEED;
        } else {
            target = _running ? RUN_SPEED : c.stroll ? STROLL_SPEED : WALK_SPEED;
            if (depth_now > 0.12f)
                target =
                    std::min(target, WALK_SPEED + (1.0f - WALK_SPEED) * std::clamp(depth_now / SWIM_DEPTH, 0.0f, 1.0f));
        }
        target *= std::clamp(in_len, 0.35f, 1.0f);
    }
    const float old_speed = speed_now;
    speed_now += (target - speed_now) * ease_k(ACCEL_RATE, dt);
    _accel += ((speed_now - old_speed) / std::max(dt, 0.001f) - _accel) * ease_k(6.0f, dt);
    if (!input_on && speed_now < 0.02f) speed_now = 0.0f;
    moving = speed_now > 0.1f;

    // 8. The step.
    const float yaw_before = yaw;
    if (moving) {
        const float step_len = speed_now * dt * climb_factor(pos, _move_dir);
        const glm::vec3 cand = _step_toward(pos, _move_dir, step_len);
        const float moved = glm::length(glm::vec2(cand.x - pos.x, cand.z - pos.z));
        if (moved < 0.35f * step_len) speed_now += (0.0f - speed_now) * ease_k(10.0f, dt);
        pos.x = cand.x;
        pos.z = cand.z;
        const float want = std::atan2(-_move_dir.x, -_move_dir.y);
        yaw += angle_diff(yaw, want) * ease_k(FACE_RATE, dt);
        _phase = std::fmod(_phase + dt * 2.0f * PI * speed_now / std::max(_stride_length(), 0.1f), 2.0f * PI);
        _cphase += dt * speed_now / _clip_stride();
        _cphase -= std::floor(_cphase);
        _idle_t = 0.0f;
        const int half = static_cast<int>(2.0f * _cphase);
        if (half != _step_half && speed_now > 0.5f && !swimming && depth_now < 0.35f) _footstep();
        _step_half = half;
    } else {
        _idle_t += dt;
    }

    // 9. Turn rate.
    _yaw_rate += (angle_diff(yaw_before, yaw) / std::max(dt, 0.001f) - _yaw_rate) * ease_k(8.0f, dt);

    // 10. A seat draws the walker onto it.
    if (pose_id == 1 && seat) {
        const float k = ease_k(6.0f, dt);
        pos.x += (seat->pos.x - pos.x) * k;
        pos.z += (seat->pos.z - pos.z) * k;
        yaw += angle_diff(yaw, seat->yaw) * k;
    }

    // 11. The swim blend.
    const float sw_step = 1.6f * dt;
    _swim = swimming ? std::min(1.0f, _swim + sw_step) : std::max(0.0f, _swim - sw_step);

    // 12. Height.
    if (terrain || walk) {
        const float gy = ground(pos.x, pos.z);
        if (_jump_asked && !_air && !swimming && depth_now < 0.5f && pose_id == 0) {
            _air = true;
            _vy = JUMP_V;
            ++jumps;
        }
        _jump_asked = false;
        if (_air) {
            _vy -= JUMP_G * dt;
            pos.y += _vy * dt;
            if (pos.y <= gy && _vy <= 0.0f) {
                pos.y = gy;
                _air = false;
                _footstep();
            }
        } else if (swimming) {
            const float rest = gy + depth_now - FLOAT_DEPTH;
            if (!swam_last) _float_v = -0.5f;
            _float_v += ((rest - pos.y) * 26.0f - _float_v * 4.2f) * dt;
            pos.y = std::max(gy, pos.y + _float_v * dt);
        } else {
            _float_v = 0.0f;
            if (std::fabs(pos.y - gy) > 1.5f)
                pos.y = gy;
            else
                pos.y += (gy - pos.y) * ease_k(swam_last || _swim > 0.05f ? 5.0f : 30.0f, dt);
        }
    } else {
        _jump_asked = false;
    }
    _was_swimming = swimming;

    // 13. Rings on the water.
    if (depth_now > 0.08f) {
        _ripple_t -= dt * (0.5f + speed_now);
        if (_ripple_t <= 0.0f) {
            _ripple_t = 1.3f;
            splashed.emit(pos, std::clamp(0.35f + 0.25f * speed_now, 0.3f, 1.0f));
        }
    } else {
        _ripple_t = 0.0f;
    }

    // 14. Slope along the heading.
    if (terrain || walk) {
        const glm::vec2 f = forward_of(yaw);
        const float ahead = ground(pos.x + f.x * 0.45f, pos.z + f.y * 0.45f);
        const float behind = ground(pos.x - f.x * 0.45f, pos.z - f.y * 0.45f);
        _slope += (std::clamp((ahead - behind) / 0.9f, -0.8f, 0.8f) - _slope) * ease_k(7.0f, dt);
    }

    // 15. The pose blend.
    if (pose_id != 0) _blend_pose = pose_id;
    const float rate = _blend_pose >= 3 ? POSE_BLEND_RATE : 2.2f;
    _pose_blend = pose_id != 0 ? std::min(1.0f, _pose_blend + rate * dt) : std::max(0.0f, _pose_blend - rate * dt);

    _sync_node();

    // 16. The body's pose for this frame.
    if (driver && driver->rig) {
        _ease_feet(dt);
        last_pose = _build_pose(dt);
        has_last_pose = true;
        driver->override_pose = last_pose;
    }
}

} // namespace hv
