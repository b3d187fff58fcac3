// Out of the vehicle and back in: the F action, the walker made at boot with
// the world's ground, water and solids, the driver figure handed between the
// seat and the walker, the camera coupled to the walking body, the on-foot
// prompt and the poses.
#include <algorithm>
#include <cmath>

#include "engine/audio/AudioPlayer.h"
#include "engine/ui/Label.h"
#include "game/economy/Economy.h"
#include "game/people/Driver.h"
#include "game/people/OnFoot.h"
#include "game/vehicles/Boats.h"
#include "game/core/Lang.h"
#include "game/vehicles/ChaseCam.h"
#include "game/world/World.h"
#include "game/places/Temple.h"
#include "game/places/TempleWalk.h"

namespace hv {

namespace {

// Moves one driver figure between the vehicle's seat and the walking body. Getting out and getting
// in mirror each other: each changes the game state, the vehicle's active flag, the figure's
// parent and the camera's target together, because the rest of the code branches on the state
// alone. The F action chooses the direction from that state. While walking, a frame update passes
// headings between camera and walker, and the prompt repeats the reach tests that F applies.
glm::vec3 place_of(const Vehicle* v) { return glm::vec3(v->step_transform()[3]); }

} // namespace

void World::_build_onfoot() {
    onfoot = add<OnFoot>("OnFoot");
    onfoot->terrain = &terrain;
    onfoot->walk = &walk;
    onfoot->water_depth = [this](float x, float z) { return water_depth_at(x, z); };
    onfoot->solids = [this](const glm::vec3& from, const glm::vec3& to) { return walker_keep_out(from, to); };
    onfoot->splashed.connect([this](const glm::vec3& at, float strength) { add_ripple(at, strength); });
    hud_actions["jump"] = [this]() {
        // The action stays registered in every state, so the test here keeps a jump press from
        // reaching the walker while the player is seated or afloat.
        if (state == State::ONFOOT && onfoot) onfoot->jump();
    };
    onfoot->play_step = [this](int which, float db, float pitch) { return _play_step(which, db, pitch); };
}

void World::_f_action() {
    switch (state) {
    case State::DRIVING:
        exit_vehicle();
        break;
    case State::ONFOOT: {
        // A hire boat in reach wins over the vehicle.
        const int i = _hire_in_reach();
        // Index 0 is a real boat; only a negative result means none is in reach.
        if (i >= 0)
            hire_boat(i);
        else
            enter_vehicle();
        break;
    }
    case State::BOAT:
        disembark_boat();
        break;
    default:
        break;
    }
}

void World::exit_vehicle() {
    if (state != State::DRIVING || !active_vehicle || !driver || !onfoot) return;
    // The absolute value makes rolling backwards count too: -2.0 is refused just as 2.0 is, while
    // exactly 1.5 passes.
    if (std::fabs(active_vehicle->speed) > 1.5f) {
        toast("Stop the vehicle first, then get out");
        return;
    }
    active_vehicle->active = false;
    if (horn_player && horn_player->is_playing()) horn_player->stop();
    state = State::ONFOOT;
    const glm::mat4 xf = active_vehicle->step_transform();
    // The vehicle's right axis is flattened so that a lean or slope does not shorten the sidestep.
    // If the axis points almost straight up, nothing is left to normalize and world X is used.
    glm::vec3 right(xf[0].x, 0.0f, xf[0].z);
    right = glm::length(right) > 1e-5f ? glm::normalize(right) : glm::vec3(1.0f, 0.0f, 0.0f);
    glm::vec3 spot = glm::vec3(xf[3]) + right * 1.7f;
    // Height is read at the sidestepped point, since the ground 1.7 m away may lie above or below
    // the vehicle.
    spot.y = terrain.height_at(spot.x, spot.z);
    _driver_to_onfoot(spot, active_vehicle->yaw);
    if (cam) {
        cam->has_eye_override = false;
        cam->set_follow_node(onfoot, 3.2f, true);
    }
    play_click();
    toast("On foot — WASD to walk, Shift to run");
}

void World::_driver_to_onfoot(const glm::vec3& spot, float facing_yaw) {
    if (!driver || !onfoot) return;
    // The parent owns the node, so moving the figure means taking the unique_ptr from the old
    // parent and giving it to the walker. The raw driver pointer stays valid throughout.
    if (driver->parent() != onfoot) {
        std::unique_ptr<Node> self;
        if (Node* p = driver->parent()) self = p->remove_child(driver);
        if (!self) return;
        onfoot->add_child(std::move(self));
    }
    // The seat's offset would otherwise be carried over and displace the figure from the walker.
    driver->set_transform(glm::mat4(1.0f));
    driver->override_pose.reset();
    driver->set_visible(true);
    onfoot->driver = driver;
    onfoot->begin(spot, facing_yaw);
}

void World::enter_vehicle() {
    if (state != State::ONFOOT || !active_vehicle || !driver) return;
    if (onfoot && glm::length(onfoot->pos - place_of(active_vehicle)) > 4.5f) {
        toast("Walk up to the vehicle first");
        return;
    }
    if (onfoot) {
        onfoot->end();
        // Seated, the figure is the vehicle's again (and may be rebuilt there).
        onfoot->driver = nullptr;
    }
    // on_foot is a different member from onfoot, the walker handled above.
    if (on_foot) on_foot->cancel();
    driver->attach(active_vehicle);
    active_vehicle->active = true;
    state = State::DRIVING;
    if (cam) {
        cam->set_follow(active_vehicle);
        cam->set_view(ChaseCam::View::CHASE);
    }
    _update_driver();
    play_click();
    toast("Back in the vehicle");
}

void World::_on_pose_button(int n) {
    // A pose not bought yet is not there at all: no pose, no click.
    if (economy && !economy->has_pose(n)) return;
    if (state == State::ONFOOT && onfoot) onfoot->set_pose(n);
    play_click();
}

void World::_update_onfoot_frame() {
    if (state != State::ONFOOT || !onfoot || !cam) return;
    onfoot->cam_yaw = cam->ground_yaw();
    cam->node_yaw = onfoot->face_yaw();
    cam->node_speed = onfoot->speed_now;
    cam->node_terrain = &terrain;
}

void World::_update_prompt_on_foot() {
    // A hire boat in reach comes first.
    const int boat = _hire_in_reach();
    if (boat >= 0) {
        const bool free = !economy || boats_sys->is_paid(boat);
        prompt_label->text =
            free ? std::string("F — get in your boat") : Lang::tf("F — hire this boat (%d coins)", {Boats::HIRE_FEE});
        prompt_label->show();
        return;
    }
    // The test is strict while F refuses only beyond 4.5 m, so at exactly 4.5 m F works without a
    // prompt.
    if (onfoot && active_vehicle && glm::length(onfoot->pos - place_of(active_vehicle)) < 4.5f) {
        prompt_label->text = "F — get in";
        prompt_label->show();
        return;
    }
    if (onfoot && !onfoot->is_pose_active() && walk.seat_near(onfoot->pos)) {
        prompt_label->text = touch_wanted() ? "Sit — sit on the bench" : "1 — sit on the bench";
        prompt_label->show();
        return;
    }
    prompt_label->hide();
}

} // namespace hv
