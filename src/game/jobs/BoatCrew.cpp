#include "game/jobs/BoatCrew.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/render/Model.h"
#include "engine/render/VisualInstance.h"
#include "game/people/DriverRig.h"
#include "game/vehicles/Boats.h"

namespace hv {

namespace {

// People out on the water cast no shadow: their boats hide it, and it would cost a draw each.
void no_shadow(Node* n) {
    if (auto* vi = dynamic_cast<VisualInstance*>(n)) vi->set_cast_shadow(false);
    for (const auto& c : n->children())
        no_shadow(c.get());
}

} // namespace

void BoatCrew::build(Boats* boats, const std::vector<std::string>& ids, const std::string& dir) {
    if (!boats || ids.empty()) return;
    size_t next = 0;
    for (const Boats::Seat& s : boats->seats) {
        if (!s.node) continue;
        const std::string id = ids[next++ % ids.size()];
        auto found = _models.find(id);
        if (found == _models.end()) {
            const std::string path = dir + "/" + id + ".glb";
            found = _models.emplace(id, Vfs::main().exists(path) ? Model::load_shared(path) : nullptr).first;
            if (!found->second) Log::warning("BoatCrew: missing " + path);
        }
        if (!found->second) continue;
        auto rig = std::make_unique<DriverRig>("Rig");
        if (!rig->setup(*found->second, BODY_SCALE)) continue;
        no_shadow(rig.get());
        auto figure = std::make_unique<Node3D>("Crew" + std::to_string(_members.size()));
        figure->set_position(s.at);
        figure->set_rotation_euler({0.0f, s.yaw, 0.0f});
        Member m;
        m.rig = static_cast<DriverRig*>(figure->add_child(std::move(rig)));
        m.figure = static_cast<Node3D*>(s.node->add_child(std::move(figure)));
        m.boat = s.node;
        m.kind = s.kind;
        m.char_id = id;
        m.phase = float(_members.size()) * 1.7f;
        m.last = s.node->global_position();
        _members.push_back(m);
    }
}

void BoatCrew::update(float dt, double t, const glm::vec3& eye) {
    posed = 0;
    for (Member& m : _members) {
        const glm::vec3 at = m.boat->global_position();
        if (dt > 0.0f) m.speed = glm::length(glm::vec2(at.x - m.last.x, at.z - m.last.z)) / dt;
        m.last = at;
        const float d = glm::length(at - eye);
        m.figure->set_visible(d < SHOW_M);
        if (d >= POSE_M) continue;
        if (m.kind == "row") {
            const float row = std::sin(1.9f * float(t) + m.phase) * std::clamp(m.speed / 2.5f, 0.15f, 1.0f);
            m.rig->pose(Boats::row_pose(row, m.figure->position()));
        } else if (m.kind == "pedal") {
            m.phase += dt * (0.8f + 1.6f * m.speed);
            m.rig->pose(Boats::pedal_pose(m.phase));
        } else {
            m.rig->pose(Boats::sit_pose());
        }
        ++posed;
    }
}

} // namespace hv
