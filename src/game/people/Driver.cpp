/*
 * Seats a character rig on a vehicle and poses it again each frame from the vehicle's markers,
 * steering, throttle and speed. Setup must succeed before there is a rig to pose, and attaching
 * moves the node under the vehicle, so poses are in vehicle coordinates. The frame update advances
 * two timers, the kick and the lowered foot, which the pose builder only reads.
 */
#include "game/people/Driver.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/render/Model.h"
#include "game/vehicles/Vehicle.h"
#include "game/people/DriverRig.h"

namespace hv {

bool Driver::setup(const Model& character, const std::string& id) { return setup(character.instantiate(), id); }

bool Driver::setup(std::unique_ptr<Node3D> inst, const std::string& id) {
    character_id = id;
    if (rig) return false;
    auto r = std::make_unique<DriverRig>("Rig");
    // The rig joins the tree only after its setup succeeds; on failure it is destroyed here and
    // the rig member stays null, so setup can be tried again.
    if (!r->setup(std::move(inst), BODY_SCALE)) return false;
    r->add_hair();
    rig = static_cast<DriverRig*>(add_child(std::move(r)));
    return true;
}

void Driver::attach(Vehicle* v) {
    if (!v) return;
    if (parent() != v) {
        std::unique_ptr<Node> self;
        // Removing the node hands over its ownership, and self keeps the driver alive until the
        // new vehicle takes it.
        if (Node* p = parent()) self = p->remove_child(this);
        if (!self) {
            // Only a Driver that already hangs in the scene can be moved.
            Log::warning("driver: attach needs a Driver that has a parent");
            return;
        }
        v->add_child(std::move(self));
    }
    set_transform(glm::mat4(1.0f));
    vehicle = v;
    kick_t = 0.0f;
    foot_down = 1.0f;
    // Posed at once, so the rig doesn't wait for the next update to leave its former pose.
    if (rig) rig->pose(seated_pose());
}

// Refused off a bike, during a running kick or under an override pose. A side of zero counts as
// +1, which moves the right foot.
bool Driver::kick(float side) {
    if (!vehicle || !vehicle->is_bike || kick_t > 0.0f || override_pose) return false;
    kick_side = side < 0.0f ? -1.0f : 1.0f;
    kick_t = KICK_TIME;
    return true;
}

glm::vec3 Driver::head_point() const {
    if (!rig) return global_position();
    return glm::vec3(rig->global_transform() * glm::vec4(rig->head_pos(), 1.0f));
}

PoseRecord Driver::seated_pose() const {
    PoseRecord p;
    if (!vehicle) return p;
    const Vehicle& v = *vehicle;
    if (!v.is_bike) {
        p.hips = v.marker("SeatDriver", glm::vec3(0.38f, 0.69f, 0.12f)) + glm::vec3(0.0f, 0.085f, 0.03f);
        p.lean = -0.2f;
        p.curl = 0.16f;
        p.hand_l = v.marker("GripL") + glm::vec3(0.0f, -0.015f, 0.06f);
        p.hand_r = v.marker("GripR") + glm::vec3(0.0f, -0.015f, 0.06f);
        p.grip_l = p.grip_r = 0.9f;
        p.foot_r = v.marker("PedalGas") + glm::vec3(0.0f, -0.07f, 0.15f);
        p.foot_l = v.marker("FootRest") + glm::vec3(0.0f, -0.07f, 0.15f);
        p.toe_l = -0.45f;
        p.toe_r = -0.45f + 0.2f * v.throttle_in;
        p.knee_out = 0.22f;
        p.elbow_out = 0.5f;
        p.head_yaw = -0.9f * v.steer_angle;
        p.head_pitch = 0.05f;
        return p;
    }
    const auto& ride = v.ride;
    const glm::vec3 S = v.marker("Seat", glm::vec3(0.0f, 0.81f, 0.27f));
    const glm::vec3 peg_l = v.marker("PegL") + glm::vec3(0.0f, 0.0f, 0.06f);
    const glm::vec3 peg_r = v.marker("PegR") + glm::vec3(0.0f, 0.0f, 0.06f);
    // The spot on the ground for the left foot; foot_down blends from the peg at 0 to this point
    // at 1.
    const glm::vec3 G(ride.ground_x, 0.02f, S.z - 0.12f);
    const float d = foot_down;
    p.hips = S + glm::vec3(0.0f, 0.075f, 0.0f);
    p.lean = ride.lean;
    p.curl = ride.curl;
    p.hand_l = v.marker("GripL") + glm::vec3(0.0f, 0.0f, 0.055f);
    p.hand_r = v.marker("GripR") + glm::vec3(0.0f, 0.0f, 0.055f);
    p.grip_l = p.grip_r = 0.95f;
    p.foot_l = glm::mix(peg_l, G, d);
    p.foot_r = peg_r;
    p.toe_l = 0.35f * d;
    p.toe_r = 0.0f;
    p.knee_out = ride.knee + 0.25f * d;
    p.elbow_out = ride.elbow;
    p.head_yaw = -0.8f * v.steer_angle;
    p.head_pitch = ride.head;
    p.roll = -0.05f * d;
    if (kick_t > 0.0f) {
        // kick_t counts down, so k rises from 0 to 1 at half time and falls back to 0; a quarter
        // of the way through it is sin(45°), about 0.71.
        const float k = std::sin(float(M_PI) * (1.0f - kick_t / KICK_TIME));
        const glm::vec3 O(kick_side * 0.98f, 0.5f, S.z - 0.32f);
        if (kick_side < 0.0f) {
            // Blending from the foot's present place, peg or ground, lets the kick start and end
            // there without a jump.
            p.foot_l = glm::mix(p.foot_l, O, k);
            p.toe_l = 0.5f * k;
        } else {
            p.foot_r = glm::mix(p.foot_r, O, k);
            p.toe_r = 0.5f * k;
        }
        p.roll -= kick_side * 0.16f * k;
        p.knee_out = 0.3f + 0.6f * k;
        p.head_yaw -= kick_side * 0.5f * k;
    }
    return p;
}

void Driver::process(double dt) {
    SceneTree* t = tree();
    // Without a tree the clock reads 0, which affects only the breeze in the hair.
    update(float(dt), t ? t->game_time() * 1000.0 : 0.0);
}

void Driver::update(float dt, double now_msec) {
    // While hidden, the kick and foot timers stand still too.
    if (!rig || !vehicle || !is_visible_in_tree()) return;
    kick_t = std::max(0.0f, kick_t - dt);
    // The absolute value treats rolling backwards like riding forwards. At 3.5 per second the foot
    // takes about 0.29 s for the whole way, and the min and max stop it from overshooting.
    const float want = std::fabs(vehicle->speed) < 0.7f ? 1.0f : 0.0f;
    const float step = 3.5f * dt;
    foot_down = want > foot_down ? std::min(want, foot_down + step) : std::max(want, foot_down - step);
    // An override replaces the whole pose, though the timers above keep running beneath it.
    rig->pose(override_pose ? *override_pose : seated_pose());
    if (rig->hair) {
        const float breeze = 0.6f + 0.4f * std::sin(float(0.0011 * now_msec));
        // The hair feels air opposite to the travel, plus a side breeze whose strength swings
        // between 0.2 and 1.0 about every 5.7 s, so it stirs even at a standstill.
        const glm::vec3 air = -vehicle->forward_vec() * vehicle->speed + glm::vec3(0.6f, 0.0f, 0.3f) * breeze;
        rig->hair->set_air(rig->head_global(), air, dt);
    }
}

} // namespace hv
