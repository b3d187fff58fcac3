/*
 * Steps a car or bike over terrain at a fixed rate and blends the last two steps for drawing.
 * setup binds the terrain and reads wheels and markers out of the model tree; place_at then seeds
 * the pose. Each physics_process turns keys, touch or auto drive into throttle and steering,
 * updates speed and yaw, proposes a position, lets water, banks, circles and trunks correct it,
 * and hands the result to _body_transform, which fits the ground under the contact points and
 * stores the new pose. process overwrites the node's transform with a blend, so stepping continues
 * from _sim_pos while _sim_valid holds.
 */
#include "game/vehicles/Vehicle.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/SceneTree.h"
#include "engine/render/VisualInstance.h"

namespace hv {

namespace {

float sgn(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }
float lerpf(float a, float b, float t) { return a + (b - a) * t; }
// Lands exactly on the target once the gap is within delta, so callers can rely on reaching it
// without overshoot.
float move_toward(float from, float to, float delta) {
    if (std::fabs(to - from) <= delta) return to;
    return from + sgn(to - from) * delta;
}
float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}
// Yaw 0 faces -z and a growing yaw turns left: at a quarter turn forward is -x. Steering right
// therefore has to lower yaw.
glm::vec3 fwd_of(float yaw) { return glm::vec3(-std::sin(yaw), 0.0f, -std::cos(yaw)); }
glm::vec3 right_of(float yaw) { return glm::vec3(std::cos(yaw), 0.0f, -std::sin(yaw)); }
// Brings an angle into the range -pi to pi. For 3.5: adding pi gives 6.64, fmod leaves 0.36, and
// subtracting pi gives -2.78. fmod keeps the sign of its input, hence the extra turn for negative
// results.
float wrap_pi(float a) {
    const float two_pi = 6.28318530718f;
    a = std::fmod(a + 3.14159265359f, two_pi);
    if (a < 0.0f) a += two_pi;
    return a - 3.14159265359f;
}

} // namespace

Vehicle::Vehicle(std::string name) : Node3D(std::move(name)) {}

// --- model -------------------------------------------------------------------

void Vehicle::setup(std::unique_ptr<Node3D> new_model, const TerrainData* ground, bool bike) {
    // The handling defaults below must be set before _read_model, which replaces wheel_r and
    // wheelbase only when the model gives usable values. A model already attached is not removed
    // here; swap_model does that first.
    terrain = ground;
    is_bike = bike;
    if (new_model) model = static_cast<Node3D*>(add_child(std::move(new_model)));
    max_speed = 57.0f;
    engine_accel = bike ? 9.4f : 7.6f;
    grip = bike ? 11.9f : 10.6f;
    wheelbase = bike ? 1.45f : 2.6f;
    wheel_r = bike ? 0.31f : 0.33f;
    _read_model();
    _read_body();
}

// These are plain pointers into the model's tree and own nothing, so they have to be dropped
// whenever the model changes.
void Vehicle::_clear_parts() {
    wheels_front.clear();
    wheels_rear.clear();
    fork = steering_wheel = side_stand = nullptr;
    doors.clear();
    _markers.clear();
    _contacts.clear();
    fork_axis = glm::vec3(0.0f, 1.0f, 0.0f);
}

void Vehicle::_read_model() {
    _clear_parts();
    bool have_front = false, have_rear = false;
    float front_z = 0.0f, rear_z = 0.0f;
    if (model) {
        std::vector<Node*> stack;
        // Depth first in child order, so "the last wheel found" means the same on every load.
        std::vector<Node*> order;
        // Children are pushed in reverse so that the stack pops them in their own order.
        for (auto it = model->children().rbegin(); it != model->children().rend(); ++it)
            stack.push_back(it->get());
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            order.push_back(n);
            for (auto it = n->children().rbegin(); it != n->children().rend(); ++it)
                stack.push_back(it->get());
        }
        for (Node* n : order) {
            auto* n3 = dynamic_cast<Node3D*>(n);
            if (!n3) continue;
            const std::string& nm = n->name();
            // The loader hangs a mesh's further surfaces under it as "<mesh>_surface<N>":
            // they are that mesh, not parts of their own.
            const Node* up = n->parent();
            if (up && dynamic_cast<const VisualInstance*>(up) && nm.rfind(up->name() + "_surface", 0) == 0) continue;
            const glm::vec3 at = glm::vec3(VehicleCatalog::node_xf(model, n3)[3]);
            const bool starts_f = nm.rfind("Wheel_F", 0) == 0;
            // A bike accepts any name starting with Wheel_F as a front wheel. On a car only the
            // two exact names count, and other Wheel_F names join the rear list.
            const bool front = starts_f && (is_bike || nm == "Wheel_FL" || nm == "Wheel_FR");
            // A non-finite position would spread through the wheelbase and the contact points into
            // every later ground fit.
            if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z)) continue;
            if (front) {
                wheels_front.push_back(n3);
                // A wheel drawn at or below the ground would spin at an endless rate; keep the default then.
                if (at.y > 0.05f && at.y < 3.0f) wheel_r = at.y;
                // With several front wheels the last one visited sets the axle position, and
                // likewise at the rear.
                front_z = at.z;
                have_front = true;
            } else if (starts_f || nm.rfind("Wheel_R", 0) == 0) {
                wheels_rear.push_back(n3);
                rear_z = at.z;
                have_rear = true;
            } else if (nm == "Fork") {
                fork = n3;
            } else if (nm == "SteeringWheel") {
                steering_wheel = n3;
            } else if (nm == "SideStand") {
                side_stand = n3;
            } else if (nm == "Door_L" || nm == "Door_R") {
                // Cutting off the five characters of "Door_" leaves "L" or "R", the same keys
                // door_open uses.
                doors[nm.substr(5)] = n3;
            } else if (!dynamic_cast<VisualInstance*>(n3)) {
                // emplace keeps the first node of a given name, so a later duplicate doesn't
                // replace it.
                _markers.emplace(nm, n3);
            }
        }
        for (auto* list : {&wheels_front, &wheels_rear})
            for (Node3D* w : *list) {
                const glm::vec3 at = glm::vec3(VehicleCatalog::node_xf(model, w)[3]);
                _contacts.emplace_back(at.x, at.z);
            }
        if (fork) {
            auto axis = _markers.find("SteerAxis");
            if (axis != _markers.end()) {
                const glm::vec3 a = glm::vec3(VehicleCatalog::node_xf(model, fork)[3]);
                const glm::vec3 b = glm::vec3(VehicleCatalog::node_xf(model, axis->second)[3]);
                // If the two points nearly coincide, normalizing would divide by about zero, so
                // the upright default stays.
                if (glm::length(b - a) > 1e-4f) fork_axis = glm::normalize(b - a);
            }
        }
    }
    // The measured axle distance counts only when both axles exist and lie more than 0.5 apart; a
    // positive kin_wheelbase then overrides it.
    if (have_front && have_rear && std::fabs(front_z - rear_z) > 0.5f) wheelbase = std::fabs(front_z - rear_z);
    if (kin_wheelbase > 0.0f) wheelbase = kin_wheelbase;
    if (_contacts.size() < 2) _contacts = {glm::vec2(0.0f, -wheelbase / 2.0f), glm::vec2(0.0f, wheelbase / 2.0f)};
}

void Vehicle::swap_model(std::unique_ptr<Node3D> new_model) {
    const bool lamps_were_on = headlights_on;
    door_open = {{"L", 0.0f}, {"R", 0.0f}};
    if (model) {
        Node3D* old = model;
        // setup assigns model only when it receives one, so clearing it here keeps a null
        // replacement from leaving a pointer to the old model.
        model = nullptr;
        if (old->is_inside_tree()) {
            old->set_name(old->name() + "_old");
            old->set_visible(false);
            old->queue_free();
        } else {
            remove_child(old);
        }
    }
    setup(std::move(new_model), terrain, is_bike);
    set_headlights(lamps_were_on);
    // The node's own position may be a blended drawing pose, so the stepped position is preferred
    // while it is valid.
    if (_placed) place_at(_sim_valid ? _sim_pos : position(), yaw);
}

// The result is relative to the vehicle, whereas _read_model measures its points relative to the
// model.
glm::vec3 Vehicle::marker(const std::string& name, const glm::vec3& fallback) const {
    auto it = _markers.find(name);
    if (it == _markers.end()) return fallback;
    return glm::vec3(VehicleCatalog::node_xf(this, it->second)[3]);
}

bool Vehicle::has_marker(const std::string& name) const { return _markers.count(name) > 0; }

// --- driving -----------------------------------------------------------------

glm::vec3 Vehicle::forward_vec() const { return fwd_of(yaw); }

float Vehicle::get_speed_kmh() const { return std::fabs(speed) * 3.6f; }

// A proportional term plus a slowly growing integral that makes up for steady losses such as a
// climb. At 1 m/s below auto_speed with an empty integral the throttle is about 0.06 + 0.32 =
// 0.38.
float Vehicle::cruise_throttle(float dt) {
    const float err = auto_speed - speed;
    if (err < -1.0f) {
        // More than 1 m/s too fast, the stored integral drains, so it doesn't push the vehicle
        // past the target again later.
        _integral = std::max(_integral - 0.3f * dt, 0.0f);
        return 0.0f;
    }
    _integral = std::clamp(_integral + err * 0.06f * dt, 0.0f, 0.5f);
    // The floor of 0.004 keeps the throttle above zero, which selects the low drag in the speed
    // stage instead of the coasting drag.
    return std::clamp(0.06f + err * 0.32f + _integral, 0.004f, 1.0f);
}

bool Vehicle::_key(const char* action) const {
    SceneTree* t = tree();
    return t && t->input().has_action(action) && t->input().is_action_pressed(action);
}

void Vehicle::_crash(float impact, const char* what) {
    // Contacts during the half-second cool-down still change speed and position; only the signal
    // is held back, so scraping along a wall doesn't emit on every step.
    if (_cool > 0.0f) return;
    _cool = 0.5f;
    crashed.emit(impact, what, this);
}

// Needs a terrain; physics_process has returned before this point when there is none. Water up to
// 0.7 deep is not counted as lake and can be waded.
bool Vehicle::_in_lake(const glm::vec3& p) const {
    return glm::length(glm::vec2(p.x, p.z) - lake_center) <= lake_radius && !terrain->on_road(p.x, p.z) &&
           terrain->ground_at(p.x, p.z) < water_y - 0.7f;
}

void Vehicle::physics_process(double dtd) {
    const float dt = static_cast<float>(dtd);
    if (!active || !terrain) {
        // Clearing this makes the next active step start from the node's position rather than from
        // a stale stepped pose.
        _sim_valid = false;
        if (terrain && (fall_to != 0.0f || fall_roll != 0.0f)) {
            // A bike whose rider was thrown off still falls over, and is stood up again.
            const float kept = speed;
            // The fall should be posed as if standing still, so speed is zero during the call and
            // restored afterwards. _body_transform marks the pose valid, which is why the flag is
            // cleared again.
            speed = 0.0f;
            _body_transform(position(), dt);
            speed = kept;
            _sim_valid = false;
        }
        return;
    }

    // 2. Inputs.
    float throttle = 0.0f, steer_in = 0.0f;
    braking = false;
    if (use_debug_input) {
        throttle = debug_throttle;
        steer_in = debug_steer;
        braking = debug_throttle < -0.05f && speed > 0.5f;
        turbo = debug_turbo;
    } else if (!keys_locked) {
        // One control does both jobs: it brakes while rolling forward above 0.5 m/s and drives
        // backwards otherwise.
        auto brake_or_reverse = [&]() {
            if (speed > 0.5f)
                braking = true;
            else
                throttle = -1.0f;
        };
        if (_key("accelerate")) throttle = 1.0f;
        if (_key("brake")) brake_or_reverse();
        if (_key("steer_left")) steer_in -= 1.0f;
        if (_key("steer_right")) steer_in += 1.0f;
        if (_key("handbrake")) braking = true;
        turbo = touch_turbo || _key("turbo");
        if (std::fabs(touch_steer) > 0.02f) steer_in = std::clamp(steer_in + touch_steer, -1.0f, 1.0f);
        if (touch_throttle > 0.05f)
            throttle = std::max(throttle, touch_throttle);
        else if (touch_throttle < -0.05f)
            brake_or_reverse();
    }

    // 3. Auto drive: it only ever supplies throttle; a brake input stops, never reverses.
    auto_engaged = false;
    if (auto_drive && !keys_locked && !held) {
        if (braking || throttle < 0.0f) {
            throttle = 0.0f;
            braking = true;
            // Dropping the integral when the driver takes over means auto drive later resumes
            // without an old correction.
            _integral = 0.0f;
        } else if (throttle <= 0.0f) {
            throttle = cruise_throttle(dt);
            auto_engaged = true;
        } else {
            _integral = 0.0f;
        }
    }

    // 4. Overrides.
    if (airborne) {
        // The overrides run after auto drive so that they win over it. Held comes last and
        // therefore still brakes in the air.
        throttle = 0.0f;
        braking = false;
    }
    if (held) {
        throttle = 0.0f;
        braking = true;
        // This sheds 30 m/s each second, and the braking flag adds brake_decel on top in the speed
        // stage.
        speed = move_toward(speed, 0.0f, 30.0f * dt);
    }
    throttle_in = throttle;

    // 6. Steering.
    const float v = std::fabs(speed);
    // Letting go or steering across the centre responds faster than turning in, which itself slows
    // from 5.2 to 3.2 as speed rises to 40 m/s.
    const bool returning = std::fabs(steer_in) < std::fabs(steer) || sgn(steer_in) != sgn(steer);
    const float rate = (returning ? 7.8f : lerpf(5.2f, 3.2f, std::clamp(v / 40.0f, 0.0f, 1.0f))) * steer_response;
    steer = lerpf(steer, steer_in, 1.0f - std::exp(-rate * dt));
    // The exponential easing above only approaches its target; this small linear step makes it
    // arrive.
    steer = move_toward(steer, steer_in, 0.35f * steer_response * dt);
    // The angle at which cornering acceleration, v * v * tan(angle) / wheelbase, equals grip. A
    // car at 20 m/s gets atan(10.6 * 2.6 / 400), about 0.069 rad. Flooring v * v at 1 avoids
    // dividing by zero at rest.
    const float grip_angle = std::atan(grip * wheelbase / std::max(v * v, 1.0f));
    const float limit = std::min(0.6f, grip_angle);
    // Measures how far the driver steers beyond the grip, from 0 to 1, and later scrubs off speed.
    // It stays 0 up to half steering or 10 m/s and reaches 1 at full steering from 26 m/s.
    float over = 0.0f;
    if (std::fabs(steer) * 0.6f > grip_angle)
        over = std::clamp((std::fabs(steer) - 0.5f) / 0.5f, 0.0f, 1.0f) * std::clamp((v - 10.0f) / 16.0f, 0.0f, 1.0f);

    // 7. Speed.
    const float top = turbo ? max_speed : cruise_speed;
    const float pull = engine_accel * (turbo ? 1.3f : 0.85f);
    // Pull fades with the fourth power of this ratio: half of top speed costs only a sixteenth,
    // and at top nothing is left. Reversing clamps to 0, giving full pull.
    const float sf = std::clamp(speed / top, 0.0f, 1.0f);
    if (throttle > 0.0f && speed <= top)
        speed += pull * throttle * dt * (1.0f - sf * sf * sf * sf);
    else if (throttle < 0.0f)
        speed += engine_accel * 0.55f * throttle * dt;
    if (braking) speed = move_toward(speed, 0.0f, brake_decel * dt);
    speed -= speed * (throttle > 0.0f ? 0.012f : 0.16f) * dt;
    // Releasing turbo above cruise_speed bleeds the excess at 5 m/s each second instead of cutting
    // it at once.
    if (speed > top) speed = std::max(speed - 5.0f * dt, top);
    speed -= sgn(speed) * over * 7.5f * dt;

    // 8. Grade, from where the last step left the body.
    const glm::vec3 p = _sim_valid ? _sim_pos : position();
    const glm::vec3 f = forward_vec();
    if (!airborne) {
        const glm::vec3 ahead = p + f * 5.0f, behind = p - f * 5.0f;
        const float grade = (terrain->height_at(ahead.x, ahead.z) - terrain->height_at(behind.x, behind.z)) / 10.0f;
        if (terrain->on_road(p.x, p.z)) {
            // The road term follows the motion, so a car never rolls by itself on the road.
            if (std::fabs(speed) > 0.2f || throttle != 0.0f) {
                const float s = std::fabs(speed) > 0.2f ? sgn(speed) : sgn(throttle);
                speed -= grade * 5.5f * dt * s;
            }
        } else {
            // grade / sqrt(1 + grade * grade) is the sine of the slope, so this is gravity along
            // it. A vehicle at rest without throttle stays put on grades up to 0.16.
            const float along = 9.81f * grade / std::sqrt(1.0f + grade * grade);
            if (std::fabs(grade) > 0.16f || std::fabs(speed) > 0.2f || throttle != 0.0f) speed -= along * dt;
            speed -= speed * 0.22f * dt;
        }
    }

    // 9. Clamp and standstill.
    speed = std::clamp(speed, -max_reverse, max_speed);
    // Without this dead band drag alone would let the speed shrink forever without reaching zero.
    if (throttle == 0.0f && !braking && std::fabs(speed) < 0.12f) speed = 0.0f;

    // 10. Heading.
    steer_angle = steer * limit;
    // Turn rate is speed / wheelbase * tan(angle): 20 m/s at 0.069 rad on a 2.6 wheelbase gives
    // about 0.53 rad/s. A negative speed reverses the turn, and in the air 12 percent remains.
    if (std::fabs(speed) > 0.05f) yaw -= (speed / wheelbase) * std::tan(steer_angle) * dt * (airborne ? 0.12f : 1.0f);

    // 11. Proposed position, along the heading the step started with.
    glm::vec3 q = p + f * speed * dt;
    // The margin also keeps the height samples taken a few metres around the body inside the
    // world.
    q.x = std::clamp(q.x, 30.0f, TerrainData::WORLD_W - 30.0f);
    q.z = std::clamp(q.z, 30.0f, TerrainData::WORLD_D - 30.0f);

    // 12. Lake and wading.
    const bool lake_known = lake_center != glm::vec2(0.0f);
    in_water = 0.0f;
    if (lake_known && glm::length(glm::vec2(p.x, p.z) - lake_center) <= lake_radius && !terrain->on_road(p.x, p.z)) {
        in_water = std::clamp(water_y - terrain->ground_at(p.x, p.z), 0.0f, 1.0f);
        if (in_water > 0.05f) speed -= speed * std::min(in_water, 0.7f) * 2.4f * dt;
    }
    // Only the crossing from outside to inside is refused, so a vehicle already in deep water can
    // still drive out.
    if (lake_known && _in_lake(q) && !_in_lake(p)) {
        speed *= 0.4f;
        q = p;
    }

    // 13. Banks too steep to climb stop the vehicle dead.
    if (!airborne && std::fabs(speed) > 0.3f) {
        const glm::vec3 d = f * sgn(speed);
        const float lead = is_bike ? 1.05f : 2.05f;
        // Two probes 1.8 apart, just beyond the leading end in the direction of motion. A slope of
        // 1.15 means a rise of about 2.07 between them; hitting it at 12 m/s leaves -1.2.
        const glm::vec3 a = q + d * lead, b = q + d * (lead + 1.8f);
        const float h0 = terrain->height_at(a.x, a.z), h1 = terrain->height_at(b.x, b.z);
        if ((h1 - h0) / 1.8f > WALL_SLOPE) {
            const float hit = std::fabs(speed);
            speed = hit > 3.0f ? -speed * 0.1f : 0.0f;
            q = p;
            if (hit > 2.5f) _crash(hit, "rock");
        }
    }

    // 14. Crash cool-down.
    _cool = std::max(_cool - dt, 0.0f);

    // 15. Obstacle circles, each against what the one before left.
    if (obstacles) {
        for (const glm::vec3& c : *obstacles) {
            // The margin of 2 exceeds the largest body allowance, 0.9, so this quick box test
            // skips no real contact.
            if (std::fabs(q.x - c.x) > c.z + 2.0f || std::fabs(q.z - c.y) > c.z + 2.0f) continue;
            q = _circle_contact(q, c.x, c.y, c.z + 0.9f * _radius(), c.z < 4.0f ? "rock" : "building", f);
        }
    }

    // 16. Trees and road furniture, around the cell q started this stage in.
    if (tree_grid && !tree_grid->empty()) {
        const int cx = static_cast<int>(std::floor(q.x / TREE_CELL));
        const int cz = static_cast<int>(std::floor(q.z / TREE_CELL));
        for (int ox = -1; ox <= 1; ++ox)
            for (int oz = -1; oz <= 1; ++oz) {
                const TrunkGrid::Floats t = tree_grid->find(cx + ox, cz + oz);
                // Each trunk takes three floats: x, z and radius.
                for (size_t i = 0; i + 2 < t.size(); i += 3) {
                    if (std::fabs(q.x - t[i]) < 3.0f && std::fabs(q.z - t[i + 1]) < 3.0f)
                        q = _circle_contact(q, t[i], t[i + 1], t[i + 2] + _radius(), "tree", f);
                }
            }
    }

    // Held on the accelerator and going nowhere (the step's move is what counts:
    // a bank, a tree or a wall keeps the body where it was).
    const float moved = glm::length(glm::vec2(q.x - p.x, q.z - p.z));
    // Less than 0.5 * dt of travel in a step means an actual pace under 0.5 m/s, whatever speed
    // says.
    if (throttle != 0.0f && !held && !airborne && moved < 0.5f * dt)
        stuck_t += dt;
    else
        stuck_t = 0.0f;

    _body_transform(q, dt);

    // 17. Wheel spin (the lamps follow with the body).
    wheel_spin += (speed / wheel_r) * dt;
    _apply_lamps();
}

// Pushes q out to distance least from the circle's centre and takes speed off according to the
// angle of impact. Points outside come back unchanged, as does one on the centre, where no push
// direction exists.
glm::vec3 Vehicle::_circle_contact(const glm::vec3& q, float cx, float cz, float least, const char* what,
                                   const glm::vec3& f) {
    const glm::vec2 off(q.x - cx, q.z - cz);
    const float dist = glm::length(off);
    if (dist >= least || dist < 0.001f) return q;
    const glm::vec2 n = off / dist;
    // 1 is head-on, 0 is sliding past and negative is moving away; sgn(speed) makes it hold in
    // reverse too.
    const float into = -(f.x * n.x + f.z * n.y) * sgn(speed);
    const float hit = std::fabs(speed);
    if (into > 0.45f)
        speed = hit > 3.0f ? -speed * 0.12f : 0.0f;
    else
        speed *= lerpf(0.97f, 0.6f, std::clamp(into / 0.45f, 0.0f, 1.0f));
    // Only the part of the speed directed at the obstacle counts, so 10 m/s at into 0.3 reports an
    // impact of 3.
    if (hit * std::max(into, 0.0f) > 2.5f) _crash(hit * into, what);
    return glm::vec3(cx + n.x * least, q.y, cz + n.y * least);
}

// --- ground contact ----------------------------------------------------------

Vehicle::Fit Vehicle::_fit(const glm::vec3& p) const {
    const glm::vec3 f = forward_vec(), r = right_of(yaw);
    const float n = static_cast<float>(_contacts.size());
    float mx = 0, mz = 0, mh = 0, mxx = 0, mzz = 0, mxh = 0, mzh = 0;
    for (const glm::vec2& c : _contacts) {
        const glm::vec3 w = p + r * c.x - f * c.y;
        const float h = terrain->height_at(w.x, w.z);
        mx += c.x;
        mz += c.y;
        mh += h;
        mxx += c.x * c.x;
        mzz += c.y * c.y;
        mxh += c.x * h;
        mzh += c.y * h;
    }
    mx /= n, mz /= n, mh /= n, mxx /= n, mzz /= n, mxh /= n, mzh /= n;
    // A spread this small can't define a slope, and dividing by it would blow up.
    const float var_x = mxx - mx * mx, var_z = mzz - mz * mz;
    float a = var_x > 0.01f ? (mxh - mx * mh) / var_x : 0.0f;
    const float b = var_z > 0.01f ? (mzh - mz * mh) / var_z : 0.0f;
    if (var_x <= 0.01f) {
        // Wheels in one line (a bike): half the side slope keeps it upright but not blind to the camber.
        const glm::vec3 sr = p + r * 0.35f, sl = p - r * 0.35f;
        a = (terrain->height_at(sr.x, sr.z) - terrain->height_at(sl.x, sl.z)) / 0.7f * 0.5f;
    }
    Fit out;
    // Height of the plane at the vehicle's origin, which needn't be the mean of the contacts.
    out.ground = mh - a * mx - b * mz;
    // b grows towards the rear, hence the plus sign here and the minus for slope_ahead.
    out.normal = glm::normalize(glm::vec3(0, 1, 0) - r * a + f * b);
    out.slope_ahead = -b;
    return out;
}

void Vehicle::_body_transform(const glm::vec3& q, float dt) {
    const Fit fit = _fit(q);
    const float g = fit.ground;
    if (!_placed) {
        _body_h = g;
        _vel_y = 0.0f;
    } else if (airborne) {
        _vel_y -= 9.81f * dt;
        _body_h += _vel_y * dt;
        air_time += dt;
        if (_body_h <= g) {
            const float impact = std::max(-_vel_y, 0.0f);
            _body_h = g;
            _vel_y = 0.0f;
            airborne = false;
            // Landing at 4 m/s sinks the drawn body by 0.048; the cap of 0.07 is reached near 5.8
            // m/s.
            _dip = std::clamp(impact * 0.012f, 0.0f, 0.07f);
            landed.emit(impact, air_time, this);
        }
    } else if (dt >= 0.5f) {
        // place_at passes a dt of 1 to come here and snap to the ground.
        _body_h = g;
        _vel_y = 0.0f;
    } else {
        const float ground_vel = speed * fit.slope_ahead;
        // Where free fall would put the body after this step. If the ground lies more than
        // MIN_AIR_GAP below that and the speed exceeds 6 m/s, the vehicle takes off.
        const float fall_h = _body_h + (_vel_y - 9.81f * dt) * dt;
        if (g < fall_h - MIN_AIR_GAP && std::fabs(speed) > 6.0f) {
            airborne = true;
            air_time = 0.0f;
            _vel_y -= 9.81f * dt;
            _body_h = fall_h;
        } else {
            const float predicted = _body_h + ground_vel * dt;
            _body_h = lerpf(predicted, g, 1.0f - std::exp(-55.0f * dt));
            // Remembering the climb rate gives a take-off from a crest its upward speed.
            _vel_y = ground_vel;
        }
    }
    _dip = lerpf(_dip, 0.0f, 1.0f - std::exp(-7.0f * dt));
    // The dip lowers only the resulting pose; _body_h stays untouched for the next contact test.
    _drawn_h = _body_h - _dip;

    // Attitude: the body's up eases to the ground normal, slowly in the air.
    const float k = airborne ? 1.2f : 26.0f;
    _body_up = glm::normalize(glm::mix(_body_up, fit.normal, 1.0f - std::exp(-k * dt)));
    const glm::vec3 fwd = forward_vec();
    // Removes the part of the heading along the up axis, so the nose follows the slope while yaw
    // still sets the direction.
    glm::vec3 fa = fwd - _body_up * glm::dot(fwd, _body_up);
    fa = glm::length(fa) < 0.01f ? fwd : glm::normalize(fa);
    glm::vec3 right = glm::normalize(glm::cross(fa, _body_up));
    glm::vec3 up = glm::normalize(glm::cross(right, fa));
    fa = glm::normalize(glm::cross(up, right));

    lat_accel = lerpf(lat_accel, speed * speed * std::tan(steer_angle) / wheelbase, 1.0f - std::exp(-6.0f * dt));

    float roll;
    if (is_bike) {
        // The share of the balanced lean grows from 0.1 at 8 m/s to 0.55 at 22 m/s. At 9.81 m/s²
        // sideways, 0.785 rad * 0.55 gives 0.43, which the limit cuts to 0.3.
        const float lean = BIKE_LEAN_SLOW + (BIKE_LEAN_FAST - BIKE_LEAN_SLOW) *
                                                smoothstep(BIKE_LEAN_FROM, BIKE_LEAN_FULL, std::fabs(speed));
        body_roll = std::clamp(std::atan(lat_accel / 9.81f) * lean, -BIKE_LEAN_MAX, BIKE_LEAN_MAX);
        // Falling over runs at 5 rad/s, standing up again at 1.6.
        const float fall_rate = std::fabs(fall_to) > std::fabs(fall_roll) ? 5.0f : 1.6f;
        fall_roll = move_toward(fall_roll, fall_to, fall_rate * dt);
        roll = body_roll + park_lean + fall_roll;
    } else {
        // Opposite in sign to the bike: a car's body rolls out of the turn, reaching its limit at
        // 10 m/s² sideways.
        body_roll = std::clamp(-lat_accel * 0.006f, -0.06f, 0.06f);
        roll = body_roll;
    }
    // A positive roll about the forward axis tips the top to the right.
    const glm::quat rq = glm::angleAxis(roll, fa);
    glm::mat4 xf(1.0f);
    xf[0] = glm::vec4(rq * right, 0.0f);
    xf[1] = glm::vec4(rq * up, 0.0f);
    xf[2] = glm::vec4(rq * -fa, 0.0f);
    xf[3] = glm::vec4(q.x, _drawn_h, q.z, 1.0f);

    // After a placement there is no valid earlier pose, so both ends are equal and drawing doesn't
    // sweep across the jump.
    _prev_xf = _sim_valid ? _cur_xf : xf;
    _prev_yaw = _sim_valid ? _cur_yaw : yaw;
    _cur_xf = xf;
    _cur_yaw = yaw;
    _sim_pos = glm::vec3(xf[3]);
    _sim_valid = true;
    set_transform(xf);
}

void Vehicle::place_at(const glm::vec3& pos, float heading) {
    yaw = heading;
    speed = 0.0f;
    steer = 0.0f;
    // Without terrain the given height is used as is and _placed stays unchanged.
    if (!terrain) {
        glm::mat4 xf = glm::mat4(Node3D::basis_from_euler(glm::vec3(0.0f, heading, 0.0f)));
        xf[3] = glm::vec4(pos, 1.0f);
        _cur_xf = _prev_xf = xf;
        _cur_yaw = _prev_yaw = heading;
        _sim_pos = pos;
        _sim_valid = false;
        set_transform(xf);
        return;
    }
    const Fit fit = _fit(pos);
    _body_up = fit.normal;
    _body_h = fit.ground;
    _drawn_h = fit.ground;
    _vel_y = 0.0f;
    _dip = 0.0f;
    airborne = false;
    air_time = 0.0f;
    _placed = true;
    // Must be cleared before the call below, so the pose from before the move isn't kept as the
    // blend's start.
    _sim_valid = false;
    _body_transform(pos, 1.0f);
}

// --- drawing -----------------------------------------------------------------

glm::mat4 Vehicle::view_transform_at(float fraction) const {
    if (!active || !_sim_valid) return transform();
    const float t = std::clamp(fraction, 0.0f, 1.0f);
    const glm::quat a = glm::quat_cast(glm::mat3(_prev_xf)), b = glm::quat_cast(glm::mat3(_cur_xf));
    glm::mat4 xf = glm::mat4_cast(glm::slerp(a, b, t));
    xf[3] = glm::vec4(glm::mix(glm::vec3(_prev_xf[3]), glm::vec3(_cur_xf[3]), t), 1.0f);
    return xf;
}

float Vehicle::view_yaw_at(float fraction) const {
    if (!active || !_sim_valid) return yaw;
    const float t = std::clamp(fraction, 0.0f, 1.0f);
    // Wrapping the difference makes the blend turn the short way round.
    return _prev_yaw + wrap_pi(_cur_yaw - _prev_yaw) * t;
}

glm::mat4 Vehicle::view_transform() const {
    // Outside a tree there is no frame fraction, so the newest step is used.
    return view_transform_at(tree() ? static_cast<float>(tree()->physics_interpolation_fraction()) : 1.0f);
}

float Vehicle::view_yaw() const {
    return view_yaw_at(tree() ? static_cast<float>(tree()->physics_interpolation_fraction()) : 1.0f);
}

void Vehicle::process(double dt) {
    // The pose is written before update_body runs, so the moving parts are posed on the blended
    // body.
    if (active && _sim_valid) set_transform(view_transform());
    update_body(static_cast<float>(dt));
}

} // namespace hv
