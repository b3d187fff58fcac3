/*
 * Turns the pose of a followed subject, plus mouse and zoom input, into one camera transform and
 * lens per frame. The input handlers and setters change goals such as orbit angles and distance;
 * update then picks a pose routine by mode, view and target, and _apply_view hands lens and shake
 * to the child camera. Clearing _snapped makes the next follow or photo frame start at its goal
 * instead of easing from the old pose, so the methods that change subject or view all clear it.
 * Behind a vehicle the camera stands on an arm from a pivot, which _clear_of_body can lengthen and
 * _room_out can shorten.
 */
#include "game/vehicles/ChaseCam.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Camera.h"
#include "engine/render/MeshInstance.h"
#include "game/vehicles/VehicleCatalog.h"
#include "game/terrain/ViewSolids.h"
#include "game/vehicles/Vehicle.h"
#include "game/terrain/TerrainData.h"

namespace hv {

namespace {

constexpr float PI = 3.14159265359f;

// Brings an angle into [-PI, PI). fmod keeps the sign of its input, so a negative remainder is
// moved up one turn before the shift back: 3.5 becomes about -2.78.
float wrap_pi(float a) {
    a = std::fmod(a + PI, 2.0f * PI);
    if (a < 0.0f) a += 2.0f * PI;
    return a - PI;
}
float lerpf(float a, float b, float t) { return a + (b - a) * t; }
// Turns the short way round: from 3.0 to -3.0 the full step is about +0.28, not -6. The result is
// not wrapped and may pass PI.
float lerp_angle(float a, float b, float t) { return a + wrap_pi(b - a) * t; }
// The share of the remaining gap to close in dt, which makes easing independent of the frame rate:
// k = 6 over 1/60 s closes about 9.5%.
float ease(float k, float dt) { return 1.0f - std::exp(-k * dt); }
float move_toward(float from, float to, float delta) {
    if (std::fabs(to - from) <= delta) return to;
    return from + (to > from ? delta : -delta);
}

// The usual smooth-damp approximation of a critically damped spring: moves
// `value` toward `goal`, keeping its rate between frames.
float smooth_damp(float value, float goal, float& rate, float smooth_time, float dt) {
    // The floor keeps a smooth_time of zero from dividing by zero.
    const float omega = 2.0f / std::max(smooth_time, 1e-4f);
    const float x = omega * dt;
    const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float c = value - goal;
    const float temp = (rate + omega * c) * dt;
    rate = (rate - omega * temp) * k;
    return goal + (c + temp) * k;
}

glm::mat3 rot_axis(const glm::vec3& axis, float angle) { return glm::mat3(glm::rotate(glm::mat4(1.0f), angle, axis)); }

// Builds a pose whose -Z axis points from eye to at. Coinciding points fall back to looking along
// -Z, and a nearly vertical view takes Z as its up hint, because a cross product with Y would
// shrink toward zero and could not be normalised.
glm::mat4 looking(const glm::vec3& eye, const glm::vec3& at) {
    glm::vec3 fwd = at - eye;
    if (glm::length(fwd) < 1e-6f) fwd = glm::vec3(0.0f, 0.0f, -1.0f);
    fwd = glm::normalize(fwd);
    const glm::vec3 up = std::fabs(fwd.y) > 0.999f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 z = -fwd;
    const glm::vec3 x = glm::normalize(glm::cross(up, z));
    const glm::vec3 y = glm::cross(z, x);
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(x, 0.0f);
    m[1] = glm::vec4(y, 0.0f);
    m[2] = glm::vec4(z, 0.0f);
    m[3] = glm::vec4(eye, 1.0f);
    return m;
}

} // namespace

ChaseCam::ChaseCam(std::string name) : Node3D(std::move(name)) {
    // The child must exist before _apply_view runs, which writes through _camera without a check.
    _camera = add<Camera>("View");
    _apply_view();
}

void ChaseCam::_reset_look() {
    look_yaw = 0.0f;
    look_pitch = 0.0f;
}

// Keeps the chosen view but resets orbit and zoom. One of target and node_target is nulled
// whenever the other is set, since the update code tells the two cases apart by target.
void ChaseCam::set_follow(Vehicle* v) {
    mode = Mode::FOLLOW;
    target = v;
    node_target = nullptr;
    orbit_yaw = 0.0f;
    orbit_pitch = 0.22f;
    distance = 9.5f;
    _snapped = false;
}

void ChaseCam::set_follow_node(Node3D* n, float dist, bool with_free_look) {
    free_look = with_free_look;
    mode = Mode::FOLLOW;
    target = nullptr;
    node_target = n;
    // The seat views need a Vehicle's markers and steering, so a plain node is shown from behind.
    view = View::CHASE;
    orbit_yaw = 0.0f;
    orbit_pitch = 0.22f;
    distance = dist;
    _snapped = false;
}

void ChaseCam::set_photo(const glm::vec3& anchor, const glm::vec3& look_target, float dist) {
    mode = Mode::PHOTO;
    photo_anchor = anchor;
    photo_look = look_target;
    const glm::vec3 d = anchor - look_target;
    // The camera starts on the far side of the anchor from the look target: anchor (0,0,0) and
    // target (0,0,-5) give yaw 0, which _update_photo turns into an offset along +Z.
    orbit_yaw = std::atan2(d.x, d.z);
    orbit_pitch = 0.12f;
    distance = dist;
    _snapped = false;
    // Out of the driver's seat: the cockpit's close near plane and wide lens go.
    near_plane = 0.3f;
    fov = base_fov;
    _cockpit_lens = false;
}

ChaseCam::View ChaseCam::cycle_view() {
    // Steps past seat views the vehicle has no marker for: from CHASE with only CamHood present,
    // COCKPIT is skipped and HOOD is chosen. CHASE is accepted unconditionally, so three steps are
    // enough to find a usable view.
    for (int i = 0; i < 3; ++i) {
        view = static_cast<View>((static_cast<int>(view) + 1) % 3);
        if (view == View::CHASE || !target) break;
        if (view == View::COCKPIT && target->has_marker("CamCockpit")) break;
        if (view == View::HOOD && target->has_marker("CamHood")) break;
    }
    _reset_look();
    _snapped = false;
    return view;
}

void ChaseCam::set_view(View v) {
    view = v;
    _reset_look();
    _snapped = false;
}

void ChaseCam::handle_mouse_motion(const glm::vec2& drag) {
    glm::vec2 d = drag * look_sens;
    if (invert_y) d.y = -d.y;
    // In a seat the drag turns the head within fixed limits; otherwise it swings the orbit, whose
    // yaw is unbounded and whose pitch is clamped.
    if (mode == Mode::FOLLOW && view != View::CHASE && target) {
        look_yaw = std::clamp(look_yaw - d.x * 0.0035f, -2.3f, 2.3f);
        look_pitch = std::clamp(look_pitch - d.y * 0.003f, -0.7f, 0.6f);
    } else {
        orbit_yaw -= d.x * 0.0042f;
        orbit_pitch = std::clamp(orbit_pitch + d.y * 0.0035f, free_look ? -0.45f : -0.15f, 1.1f);
    }
    // Restarts the wait before the view recentres itself.
    _idle = 0.0f;
}

// Zoom multiplies the distance, so a step feels alike near and far, and opposite steps cancel
// unless a limit was hit. One step of 1 while following takes 9.5 to about 11.8.
void ChaseCam::handle_zoom(float direction) {
    if (mode == Mode::PHOTO)
        distance = std::clamp(distance * std::exp(direction * 0.18f), 2.0f, 80.0f);
    else
        distance = std::clamp(distance * std::exp(direction * 0.22f), ZOOM_MIN, ZOOM_MAX);
}

void ChaseCam::process(double dt) { update(static_cast<float>(dt)); }

void ChaseCam::update(float dt) {
    _idle += dt;
    shake = std::max(shake - 1.6f * dt, 0.0f);
    if (mode == Mode::FOLLOW && (target || node_target)) {
        if (view != View::CHASE && target)
            _update_in_vehicle(dt);
        else
            _update_follow(dt);
    } else if (mode == Mode::PHOTO) {
        _update_photo(dt);
    }
    // Set to MANUAL straight from the driver's seat and given no lens of its own, the
    // camera takes the outside one back rather than keep the cockpit's.
    if (mode == Mode::MANUAL && _cockpit_lens && near_plane == IN_VEHICLE_NEAR) {
        near_plane = 0.3f;
        fov = base_fov;
    }
    if (mode != Mode::FOLLOW) _cockpit_lens = false;
    _apply_view();
}

void ChaseCam::_apply_view() {
    // The shake moves the picture only: the child camera is offset in this node's frame.
    glm::vec3 offset(0.0f);
    if (shake > 0.0f) {
        offset.x = static_cast<float>(_rng.randf_range(-1.0, 1.0)) * shake * 0.25f;
        offset.y = static_cast<float>(_rng.randf_range(-1.0, 1.0)) * shake * 0.18f;
    }
    // Written without shake too, so the picture returns to the node's origin when the shake runs
    // out.
    _camera->set_position(offset);
    _camera->fov = glm::radians(fov);
    _camera->near = near_plane;
    _camera->far = FAR_PLANE;
}

void ChaseCam::_update_in_vehicle(float dt) {
    // After two seconds without mouse input the head turns back to the front at a constant rate; a
    // full 2.3 rad of yaw takes about 1.9 s.
    if (_idle > 2.0f) {
        look_yaw = move_toward(look_yaw, 0.0f, 1.2f * dt);
        look_pitch = move_toward(look_pitch, 0.0f, 0.8f * dt);
    }
    const bool cockpit = view == View::COCKPIT;
    glm::vec3 eye = target->marker(cockpit ? "CamCockpit" : "CamHood", glm::vec3(0.0f, 1.4f, 0.0f));
    if (cockpit && has_eye_override) eye = eye_override;
    // The view leans a little into the steering, eased so that quick steering changes do not jerk
    // it.
    _steer_look = lerpf(_steer_look, -target->steer_angle * (cockpit ? 0.22f : 0.1f), ease(4.0f, dt));

    const glm::mat4 vx = target->view_transform();
    // Rebuilds a right-handed orthonormal frame from the vehicle's axes: up is kept, right is made
    // perpendicular to it, and collapsed axes get defaults. Scale or skew in the transform thus
    // never reaches the camera's rotation.
    glm::vec3 bx = glm::vec3(vx[0]), by = glm::vec3(vx[1]);
    by = glm::length(by) > 1e-6f ? glm::normalize(by) : glm::vec3(0.0f, 1.0f, 0.0f);
    bx = bx - by * glm::dot(bx, by);
    bx = glm::length(bx) > 1e-6f ? glm::normalize(bx) : glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::mat3 body(bx, by, glm::cross(bx, by));
    const float tilt = target->is_bike ? 0.2f : 0.06f;
    // Yaw is applied about the body's up axis before pitch, so looking sideways does not roll the
    // view. Subtracting tilt points the rest view slightly down, more so on a bike.
    const glm::mat3 basis = body * rot_axis(glm::vec3(0.0f, 1.0f, 0.0f), look_yaw + _steer_look) *
                            rot_axis(glm::vec3(1.0f, 0.0f, 0.0f), look_pitch - tilt);
    glm::mat4 xf(basis);
    xf[3] = vx * glm::vec4(eye, 1.0f);
    set_global_transform(xf);
    near_plane = IN_VEHICLE_NEAR;
    fov = cockpit ? 80.0f : 72.0f;
    _cockpit_lens = true;
    _snapped = true;
}

void ChaseCam::_update_follow(float dt) {
    near_plane = 0.3f;
    _cockpit_lens = false;
    glm::vec3 t(0.0f);
    float v = 0.0f, h = 0.0f;
    const TerrainData* ground = nullptr;
    if (target) {
        t = glm::vec3(target->view_transform()[3]);
        v = std::fabs(target->speed);
        h = target->view_yaw();
        ground = target->terrain;
    } else {
        t = node_target->global_position();
        v = std::fabs(node_speed);
        h = node_yaw;
        ground = node_terrain;
    }
    const float s = std::clamp(v / 55.0f, 0.0f, 1.0f);
    fov = lerpf(fov, base_fov + s * 10.0f, ease(2.0f, dt));

    const bool walker_look = free_look && !target;
    if (walker_look) {
        // A free-looking walker's own turning must not swing the camera: with h equal to
        // _chase_yaw the lag below is zero, and only the orbit turns the view. The first frame
        // still takes the node's heading.
        if (_snapped) h = _chase_yaw;
    } else if (_idle > recentre_after && (target || v > 0.3f)) {
        orbit_yaw = lerp_angle(orbit_yaw, 0.0f, ease(2.2f, dt));
        orbit_pitch = lerpf(orbit_pitch, 0.22f, ease(1.6f, dt));
    }
    // Seeds the smoothed values at their goals and clears the rates, so no motion from the former
    // subject carries over.
    if (!_snapped) {
        _chase_yaw = h;
        _yaw_rate = 0.0f;
        _chase_h = t.y;
        _chase_dist = distance;
        _dist_rate = 0.0f;
    }
    const float st = (v > 1.5f ? lerpf(0.42f, 0.3f, s) : 0.8f) * follow_scale;
    // The lag is smoothed as a wrapped difference, so a heading that crosses PI does not send the
    // camera the long way round. The clamp then holds it within MAX_LAG of the heading even in a
    // spin.
    float c = wrap_pi(_chase_yaw - h);
    c = smooth_damp(c, 0.0f, _yaw_rate, st, dt);
    _chase_yaw = h + std::clamp(c, -MAX_LAG, MAX_LAG);
    _chase_h = lerpf(_chase_h, t.y, ease(6.0f, dt));
    _chase_dist = smooth_damp(_chase_dist, distance + s * 1.6f, _dist_rate, 0.3f, dt);

    const float a = _chase_yaw + orbit_yaw;
    const glm::vec3 back(std::sin(a), 0.0f, std::cos(a));
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    const float cp = std::cos(orbit_pitch), sp = std::sin(orbit_pitch);
    if (walker_look) {
        const glm::vec3 right(std::cos(a), 0.0f, -std::sin(a));
        const glm::vec3 head(t.x, _chase_h + 1.5f, t.z);
        // Against a wall on the right the look over the shoulder comes in to the
        // head: a pivot inside the masonry would leave the walker behind it.
        float shoulder = SHOULDER;
        // Keeps the pivot 0.2 short of the wall: one met at 0.4 leaves a shoulder offset of 0.2.
        if (solids) shoulder = std::clamp(solids->first_box(head, right, SHOULDER + 0.2f) - 0.2f, 0.0f, SHOULDER);
        const glm::vec3 pivot = head + right * shoulder;
        const glm::vec3 dir = back * cp + up * sp;
        glm::vec3 pos = pivot + dir * _room_out(pivot, dir, _chase_dist, dt);
        if (ground) pos.y = std::max(pos.y, ground->height_at(pos.x, pos.z) + 0.35f);
        _snapped = true;
        // The aim lies 6 ahead of the pivot and drops by only 0.55 of the arm's slope. At pitch
        // 0.22 that is about 0.74 instead of 1.34, so the view stays flatter than the arm.
        set_global_transform(looking(pos, pivot - back * 6.0f + up * (-6.0f * std::tan(orbit_pitch) * 0.55f)));
        return;
    }
    // However near the zoom, the camera stays outside the body (a lagging or
    // orbiting view swings it round the corners too).
    const glm::vec3 pivot = glm::vec3(t.x, _chase_h, t.z) + up * 1.2f;
    const glm::vec3 dir = back * cp + up * sp;
    // The body's clearance raises the wanted distance first and _room_out limits it last, so a
    // wall wins over staying outside the body.
    const float dist = _room_out(pivot, dir, std::max(_chase_dist, _clear_of_body(pivot, dir)), dt);
    glm::vec3 pos = pivot + dir * dist;
    if (ground) {
        const float floor_y = ground->height_at(pos.x, pos.z) + 1.6f;
        // Measured before _lift is added, so the lift does not feed back on itself. It jumps up
        // with rising ground and sinks slowly afterwards, which keeps bumps from shaking the view.
        if (pos.y < floor_y) _lift = std::max(_lift, floor_y - pos.y);
    }
    _lift = lerpf(_lift, 0.0f, ease(1.5f, dt));
    pos.y += _lift;
    _snapped = true;
    // Aims ahead along the subject's own heading, not the camera's, so the subject stays in view
    // while the orbit swings round it.
    const glm::vec3 aim =
        glm::vec3(t.x, _chase_h, t.z) + up * 1.7f + glm::vec3(-std::sin(h), 0.0f, -std::cos(h)) * 2.0f;
    set_global_transform(looking(pos, aim));
}

float ChaseCam::_clear_of_body(const glm::vec3& from, const glm::vec3& dir) {
    if (!target || !target->model) return 0.0f;
    // A swapped model may come back at the same address, so its part count
    // is checked too.
    if (_box_model != target->model || _box_parts != target->model->child_count()) {
        _box_model = target->model;
        _box_parts = target->model->child_count();
        _body_box = Aabb();
        std::vector<const Node*> todo{target->model};
        while (!todo.empty()) {
            const Node* n = todo.back();
            todo.pop_back();
            if (auto* mi = dynamic_cast<const MeshInstance*>(n))
                _body_box.merge(mi->local_aabb().transformed(VehicleCatalog::node_xf(target, mi)));
            for (const auto& c : n->children())
                todo.push_back(c.get());
        }
    }
    if (_body_box.empty()) return 0.0f;
    // Room for the near plane's corners, which reach past the eye point.
    constexpr float MARGIN = 0.5f;
    const glm::mat4 inv = glm::inverse(target->view_transform());
    const glm::vec3 o = glm::vec3(inv * glm::vec4(from, 1.0f));
    // Left unnormalised on purpose: the ray parameter then means the same length as along the
    // world direction, and the result can be used as a distance there.
    const glm::vec3 d = glm::mat3(inv) * dir;
    const glm::vec3 lo = _body_box.min - glm::vec3(MARGIN), hi = _body_box.max + glm::vec3(MARGIN);
    // Where the ray leaves the box (slabs); a start outside needs no room at all.
    float enter = 0.0f, leave = 1e9f;
    for (int k = 0; k < 3; ++k) {
        // A ray parallel to this pair of faces either misses the box or is not limited by them;
        // skipping the division avoids a near-zero divisor.
        if (std::fabs(d[k]) < 1e-6f) {
            if (o[k] < lo[k] || o[k] > hi[k]) return 0.0f;
            continue;
        }
        float a = (lo[k] - o[k]) / d[k], b = (hi[k] - o[k]) / d[k];
        if (a > b) std::swap(a, b);
        enter = std::max(enter, a);
        leave = std::min(leave, b);
    }
    if (enter > leave || leave < 0.0f) return 0.0f;
    return std::isfinite(leave) ? leave : 0.0f;
}

float ChaseCam::_room_out(const glm::vec3& pivot, const glm::vec3& dir, float want, float dt) {
    if (!solids) return want;
    // Room for the near plane's corners, which reach past the eye point.
    constexpr float MARGIN = 0.45f;
    // Looks beyond the wanted distance by the margin, so a wall just behind the camera counts as
    // well. With want 9.5 and a wall at 6, the camera may go to 5.55.
    const float reach = want + MARGIN;
    const float wall = std::max(solids->first_box(pivot, dir, reach) - MARGIN, 0.0f);
    const float crown = std::max(solids->first_crown(pivot, dir, reach) - MARGIN, 0.0f);
    const float goal = std::min({want, wall, crown});
    const bool blocked = goal < want - 1e-3f;
    if (!_snapped) {
        _room = blocked ? goal : -1.0f;
    } else {
        // A negative _room means unobstructed, so easing starts from the full distance. With want
        // 9, goal 4 and 1/60 s, the first step comes in to about 8.1.
        float room = _room < 0.0f ? want : _room;
        // A leaf or a branch across the ray draws the camera in quickly but not
        // in one jump; once it has passed, the camera drifts back out slowly, so
        // a twig flicking through the ray does not make it pump.
        room += (goal - room) * (1.0f - std::exp((goal < room ? -12.0f : -1.6f) * dt));
        _room = room >= want - 0.02f ? -1.0f : room;
    }
    // A wall is never looked through, not even for a frame.
    const float room = _room < 0.0f ? want : std::min(_room, want);
    // The wall limit bypasses the easing above; only crowns are approached gradually.
    return std::min(room, wall);
}

void ChaseCam::_update_photo(float dt) {
    near_plane = 0.3f;
    const float cp = std::cos(orbit_pitch);
    const glm::vec3 offset =
        glm::vec3(std::sin(orbit_yaw) * cp, std::sin(orbit_pitch), std::cos(orbit_yaw) * cp) * distance;
    const glm::vec3 wanted = photo_anchor + offset;
    glm::vec3 pos = wanted;
    // Only the position is eased; the rotation is rebuilt from it, so photo_look stays centred
    // while the camera travels.
    if (_snapped) pos = glm::mix(global_position(), wanted, ease(10.0f, dt));
    _snapped = true;
    set_global_transform(looking(pos, photo_look));
}

} // namespace hv
