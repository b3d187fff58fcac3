/*
 * Loads the model for a kind of boat, hangs it under a new node and reads the seat points from
 * marker nodes inside it. The caller owns the result and must be ready for null.
 */
#include "game/vehicles/PedalBoat.h"

#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Model.h"

namespace hv {

const std::array<glm::vec3, 2> PedalBoat::SEATS = {glm::vec3(-0.36f, 0.25f, 0.36f), glm::vec3(0.36f, 0.25f, 0.36f)};

std::string PedalBoat::model_path(const std::string& kind) { return "assets/models/pedal_" + kind + ".glb"; }

namespace {

// Walks the whole subtree, since visual nodes may sit at any depth below plain ones.
void draw_to(Node* n, float far) {
    if (auto* vi = dynamic_cast<VisualInstance*>(n)) {
        vi->set_visibility_range(0.0f, far);
        vi->set_cast_shadow(false);
    }
    for (const auto& c : n->children())
        draw_to(c.get(), far);
}

} // namespace

std::unique_ptr<PedalBoat> PedalBoat::make(const std::string& kind) {
    const std::string path = model_path(kind);
    std::shared_ptr<Model> model = Vfs::main().exists(path) ? Model::load(path) : nullptr;
    if (!model) {
        Log::warning("PedalBoat: missing " + path);
        return nullptr;
    }
    auto boat = std::make_unique<PedalBoat>();
    boat->kind = kind;
    std::unique_ptr<Node3D> body = model->instantiate();
    if (!body) {
        Log::warning("PedalBoat: missing " + path);
        return nullptr;
    }
    draw_to(body.get(), 900.0f);
    Node3D* placed = static_cast<Node3D*>(boat->add_child(std::move(body)));
    const char* names[2] = {"SeatL", "SeatR"};
    for (int i = 0; i < 2; ++i)
        if (auto* m = dynamic_cast<Node3D*>(placed->find_child(names[i]))) {
            // Expresses the marker in the boat's own frame, including all transforms between the
            // two, and keeps only its position. A marker that is not found leaves that one seat at
            // its value from SEATS.
            const glm::mat4 rel = glm::inverse(boat->global_transform()) * m->global_transform();
            boat->_seats[size_t(i)] = glm::vec3(rel[3]);
        }
    return boat;
}

} // namespace hv
