// The lake's boats in the world: built with the lake's own facts, run every
// frame with the swell the weather raises, hired for coins at their stations,
// boarded, rowed or pedalled with the driving keys and left again on dry ground,
// with the player's figure posed as a rower or a pedaller.
#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/ui/Label.h"
#include "engine/ui/RichTextLine.h"
#include "game/economy/Economy.h"
#include "game/economy/Wallet.h"
#include "game/nature/Weather.h"
#include "game/people/Driver.h"
#include "game/people/OnFoot.h"
#include "game/jobs/BoatCrew.h"
#include "game/vehicles/Boats.h"
#include "game/vehicles/ChaseCam.h"
#include "game/vehicles/PedalBoat.h"
#include "game/core/Lang.h"
#include "game/world/World.h"

namespace hv {

// Sets up and runs the boats through boats_sys, which nearly every method here checks before
// acting. Hiring takes the fee and then hands over to boarding, which moves the driver node under
// the player's boat and switches the state to BOAT. While that state lasts, the per-frame method
// feeds the camera and refreshes the pose; disembarking clears the pose and returns to ONFOOT.
void World::_build_boats() {
    boats_sys = add<Boats>();
    boats_sys->terrain = &terrain;
    boats_sys->lake_center = lake_center;
    boats_sys->water_y = lake_water_y;
    boats_sys->lake_radius = lake_radius;
    boats_sys->water_bounds = water_rect;
    const json& tal = Json::object(world_info, "tallital");
    // Both coordinates must be present, otherwise the default spot stays. The vec2's y holds the
    // world z.
    if (tal.contains("x") && tal.contains("z"))
        boats_sys->tallital = {static_cast<float>(Json::finite(tal, "x", boats_sys->tallital.x)),
                               static_cast<float>(Json::finite(tal, "z", boats_sys->tallital.y))};
    if (lakefront_site) boats_sys->near_spot = {lakefront_site->pos.x, lakefront_site->pos.z};
    // Evaluated at each call, because the boats are built a boot stage before the camera. Until
    // cam exists, the player's boat stands in, then the lake's centre at water level.
    boats_sys->eye = [this]() {
        if (cam) return cam->global_position();
        return boats_sys->player_boat ? boats_sys->player_boat->global_position()
                                      : glm::vec3(lake_center.x, lake_water_y, lake_center.y);
    };
    boats_sys->build();
    // The people aboard the AI boats, the visitors' faces in turn.
    boat_crew = add<BoatCrew>();
    std::vector<std::string> ids(VISITORS.begin(), VISITORS.end());
    boat_crew->build(boats_sys, ids, CHARACTER_DIR);
}

// Calm or missing weather gives 1.0; rain 1 with storm 1 gives 1 + 0.5 + 1.5 = 3.0.
float World::lake_swell() const {
    if (!weather) return 1.0f;
    return 1.0f + 0.5f * weather->rain_amount() + 1.5f * weather->storm_amount();
}

void World::_update_boats(float dt) {
    if (!boats_sys) return;
    boats_sys->swell = lake_swell();
    boats_sys->update(dt, _time);
    if (boat_crew) boat_crew->update(dt, _time, boats_sys->eye());
}

// Returns -1 unless the player is on foot; hire_boat rejects negative indices.
int World::_hire_in_reach() const {
    if (state != State::ONFOOT || !boats_sys || !onfoot) return -1;
    return boats_sys->hire_near(onfoot->pos);
}

void World::hire_boat(int i) {
    if (state != State::ONFOOT || !boats_sys || i < 0 || i >= int(boats_sys->hire.size())) return;
    // Only a boarding that will go through is paid for.
    if (!driver || !onfoot) return;
    Wallet* wallet = economy ? economy->wallet : nullptr;
    // A boat already paid for costs nothing more, and without a wallet the hire is free.
    if (!boats_sys->is_paid(i) && wallet) {
        if (!wallet->spend(Boats::HIRE_FEE, "Boat hire")) {
            toast(Lang::tf("Boat hire is {c} %d — you have {c} %d. Drive the taxi (J) to earn more.",
                           {Boats::HIRE_FEE, static_cast<long long>(wallet->balance())}));
            return;
        }
        toast(Lang::tf("Boat hired for {c} %d — it is yours for this visit", {Boats::HIRE_FEE}));
    }
    boats_sys->mark_paid(i);
    board_boat(i);
}

void World::board_boat(int i) {
    if (state != State::ONFOOT || !boats_sys || !driver || !boats_sys->player_boat) return;
    // Walking ends and lets go of the driver before the figure changes parent.
    if (onfoot) {
        onfoot->end();
        onfoot->driver = nullptr;
    }
    boats_sys->board(i);
    state = State::BOAT;
    // The figure sits in the boat unrotated: on the right-hand pedal seat, or on
    // the rowing thwart.
    Node3D* boat = boats_sys->player_boat;
    // remove_child hands over ownership, which passes straight on to the boat; a driver without a
    // parent yields nothing to move.
    if (driver->parent() != boat) {
        std::unique_ptr<Node> self;
        if (Node* p = driver->parent()) self = p->remove_child(driver);
        if (self) boat->add_child(std::move(self));
    }
    const auto* pedal = dynamic_cast<const PedalBoat*>(boat);
    const glm::vec3 seat = pedal ? pedal->seats()[1] : Boats::ROW_SEAT;
    // The identity clears any rotation left from walking, so the seat is then set in the boat's
    // own coordinates. The rowing pose reads this position, so it comes afterwards.
    driver->set_transform(glm::mat4(1.0f));
    driver->set_position(seat);
    driver->set_visible(true);
    _update_rowing_pose();
    if (cam) {
        cam->has_eye_override = false;
        cam->set_follow_node(boat, 7.5f);
    }
    play_click();
    if (!economy || boats_sys->hire.empty()) {
        toast("Rowing — W / S forward and back, A / D to turn");
    } else {
        toast_after(boats_sys->is_pedal() ? "Pedalling — W / S forward and back, A / D to turn, F to step ashore"
                                          : "Rowing — W / S forward and back, A / D to turn, F to step ashore");
    }
}

void World::disembark_boat() {
    if (state != State::BOAT || !boats_sys || !driver) return;
    // Otherwise the figure would keep its seated pose ashore.
    driver->override_pose.reset();
    const glm::vec3 from = boats_sys->player_boat ? boats_sys->player_boat->position() : glm::vec3(0.0f);
    const glm::vec3 spot = boats_sys->disembark();
    state = State::ONFOOT;
    const glm::vec2 d(spot.x - from.x, spot.z - from.z);
    // The walker faces away from the boat: a step towards -z gives yaw 0, towards +x gives -π/2.
    // Under 0.1 the direction means little, so the boat's yaw is used.
    const float facing = glm::length(d) > 0.1f ? std::atan2(-d.x, -d.y) : boats_sys->player_yaw;
    _driver_to_onfoot(spot, facing);
    if (cam) cam->set_follow_node(onfoot, 3.2f, true);
    play_click();
    toast("Back on the shore");
}

void World::_update_rowing_pose() {
    if (!driver || !driver->rig || !boats_sys) return;
    const float v = std::fabs(boats_sys->player_speed);
    if (boats_sys->is_pedal()) {
        // Adding up the phase keeps the legs from jumping when the speed changes: 0.8 per second
        // at rest, 4.0 at speed 2.
        _pedal_phase += std::max(0.0f, _frame_dt) * (0.8f + 1.6f * v);
        driver->override_pose = Boats::pedal_pose(_pedal_phase);
    } else {
        // The rhythm is fixed and only the stroke's size follows speed: 0.15 at rest, 0.5 at 1.25,
        // full from 2.5.
        const float row = std::sin(1.9f * float(_time)) * std::clamp(v / 2.5f, 0.15f, 1.0f);
        driver->override_pose = Boats::row_pose(row, driver->position());
    }
}

void World::_update_boat_frame() {
    if (state != State::BOAT || !boats_sys) return;
    if (cam && boats_sys->player_boat) {
        // Heading and speed are kept in boats_sys, so they are copied to the camera every frame.
        cam->node_yaw = boats_sys->player_yaw;
        cam->node_speed = boats_sys->player_speed;
        cam->node_terrain = &terrain;
    }
    if (prompt_label) {
        prompt_label->text = "F — step ashore";
        prompt_label->show();
    }
    _update_rowing_pose();
}

} // namespace hv
