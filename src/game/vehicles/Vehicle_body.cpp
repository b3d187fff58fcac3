// The vehicle's body: headlight beams, glowing lamps, and the parts that move
// with the drive (wheels, fork, steering wheel, doors, side stand, engine shake).
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshInstance.h"
#include "game/vehicles/Vehicle.h"

namespace hv {

namespace {

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Multiplies from the left, so the axis is in the parent's space. The steering wheel and the doors
// multiply from the right instead and turn about their own axes.
glm::mat3 turned(const glm::mat3& basis, const glm::vec3& axis, float angle) {
    return glm::mat3(glm::rotate(glm::mat4(1.0f), angle, axis)) * basis;
}

void walk(Node* n, std::vector<Node*>& out) {
    for (const auto& c : n->children()) {
        out.push_back(c.get());
        walk(c.get(), out);
    }
}

} // namespace

// Stores the present transforms of the moving parts as their rest pose, so the parts must be
// unturned when this runs. update_body builds every later pose on these.
void Vehicle::_read_body() {
    headlights.clear();
    _lens_mats.clear();
    _tail_mats.clear();
    _rest.clear();
    if (!model) {
        _apply_lamps();
        return;
    }
    for (Node3D* part : {fork, steering_wheel, side_stand})
        if (part) _rest[part] = part->transform();
    for (const auto& [side, door] : doors)
        _rest[door] = door->transform();

    // The list is complete before the loop adds beams, so no child list grows while it is being
    // walked.
    std::vector<Node*> all;
    walk(model, all);
    for (Node* n : all) {
        const std::string& nm = n->name();
        if (nm == "HeadlightL" || nm == "HeadlightR" || nm == "Headlight") {
            auto* beam = n->add<Light>("Beam", Light::Type::SPOT);
            // Tips the forward direction, -z, down by 0.18 rad, about 10 degrees.
            glm::mat4 xf = glm::rotate(glm::mat4(1.0f), -0.18f, glm::vec3(1.0f, 0.0f, 0.0f));
            xf[3] = glm::vec4(0.0f, 1.45f, 0.25f, 1.0f);
            beam->set_transform(xf);
            beam->color = glm::vec3(1.0f, 0.94f, 0.82f);
            // Starts dark. _apply_lamps changes the lenses but not the beams; set_headlights gives
            // them their energy.
            beam->energy = 0.0f;
            beam->range = is_bike ? 80.0f : 95.0f;
            beam->spot_angle = glm::radians(is_bike ? 34.0f : 33.0f);
            beam->spot_softness = 0.6f;
            beam->shadows = false;
            headlights.push_back(beam);
        }
        const bool head = starts_with(nm, "Headlight"), tail = starts_with(nm, "TailLight");
        auto* mesh = dynamic_cast<MeshInstance*>(n);
        if (!mesh || (!head && !tail)) continue;
        const Material* m = mesh->active_material();
        if (!m || m->kind != Material::Kind::STANDARD || (m->name != "HeadLamp" && m->name != "TailLamp")) continue;
        // A private copy, because the strength is changed at run time and would otherwise show on
        // everything using the same material.
        auto glow = m->duplicate();
        // A lamp with practically no emission colour borrows its albedo; a strength multiplied by
        // black would stay black.
        if (glm::length(glow->emission) < 1e-3f) glow->emission = glm::vec3(glow->albedo);
        mesh->set_material_override(glow);
        (head ? _lens_mats : _tail_mats).push_back(glow);
    }
    _apply_lamps();
}

void Vehicle::_apply_lamps() {
    for (auto& m : _lens_mats)
        m->emission_strength = headlights_on ? 3.2f : 0.25f;
    // Braking outranks the headlights: 4.5 with the brake on, else 1.3 with lights and 0.2
    // without.
    const float tail = braking ? 4.5f : (headlights_on ? 1.3f : 0.2f);
    for (auto& m : _tail_mats)
        m->emission_strength = tail;
}

void Vehicle::set_headlights(bool on) {
    headlights_on = on;
    for (Light* beam : headlights)
        beam->energy = on ? HEADLIGHT_ENERGY : 0.0f;
    _apply_lamps();
}

bool Vehicle::toggle_headlights() {
    set_headlights(!headlights_on);
    return headlights_on;
}

void Vehicle::update_body(float dt) {
    _clock += dt;
    // A bike's front wheel gets no steering angle here, as the fork takes the steering below.
    for (Node3D* w : wheels_front)
        w->set_rotation_euler(glm::vec3(-wheel_spin, is_bike ? 0.0f : -steer_angle, 0.0f));
    for (Node3D* w : wheels_rear)
        w->set_rotation_euler(glm::vec3(-wheel_spin, 0.0f, 0.0f));
    // Poses start from the stored rest, not from the last frame, so angles do not add up over
    // time. A part without an entry uses its current transform.
    auto rest_of = [&](const Node3D* part) {
        auto it = _rest.find(part);
        return it == _rest.end() ? part->transform() : it->second;
    };
    auto pose = [](Node3D* part, const glm::mat4& rest, const glm::mat3& basis) {
        glm::mat4 xf(basis);
        // The rest position is kept, so a part turns about its own origin.
        xf[3] = rest[3];
        part->set_transform(xf);
    };
    if (fork) {
        const glm::mat4 rest = rest_of(fork);
        pose(fork, rest, turned(glm::mat3(rest), fork_axis, -steer_angle * 1.6f));
    }
    if (steering_wheel) {
        const glm::mat4 rest = rest_of(steering_wheel);
        const glm::mat3 b(rest);
        // About the wheel's own column, so a raked column turns as it should.
        pose(steering_wheel, rest,
             b * glm::mat3(glm::rotate(glm::mat4(1.0f), -steer_angle * STEERING_WHEEL_TURNS * 2.0f,
                                       glm::vec3(0.0f, 0.0f, 1.0f))));
    }
    for (const auto& [side, door] : doors) {
        const glm::mat4 rest = rest_of(door);
        auto it = door_open.find(side);
        // A side without an entry in door_open counts as shut, and values outside 0 to 1 are
        // clamped.
        const float open = it == door_open.end() ? 0.0f : std::clamp(it->second, 0.0f, 1.0f);
        // The sides swing in opposite directions. Half open on "R" is 0.575 rad, about 33 degrees.
        const float angle = (side == "R" ? 1.0f : -1.0f) * open * 1.15f;
        pose(door, rest, glm::mat3(rest) * glm::mat3(glm::rotate(glm::mat4(1.0f), angle, glm::vec3(0, 1, 0))));
    }
    if (side_stand) {
        const glm::mat4 rest = rest_of(side_stand);
        // The rest pose is the lowered stand: stand_down = 1 gives no turn, 0 the full fold. The
        // backward or forward swing is applied before the sideways tilt, and swapping them would
        // change the folded pose.
        const float up = 1.0f - std::clamp(stand_down, 0.0f, 1.0f);
        glm::mat3 b = turned(glm::mat3(rest), glm::vec3(1.0f, 0.0f, 0.0f), up * 1.25f);
        b = turned(b, glm::vec3(0.0f, 0.0f, -1.0f), up * -0.45f);
        pose(side_stand, rest, b);
    }
    if (model) {
        glm::vec3 offset(0.0f);
        if (shake > 0.001f)
            offset = glm::vec3(std::sin(_clock * 61.0) * 0.004, std::sin(_clock * 47.0) * 0.006, 0.0) * shake;
        // Written even without shake, so the model returns to zero when the engine stops
        // trembling. Any other position given to the model is overwritten here; at shake = 1 the
        // offset reaches 4 mm sideways and 6 mm in height.
        model->set_position(offset);
    }
}

} // namespace hv
