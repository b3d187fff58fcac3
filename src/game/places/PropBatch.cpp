#include "game/places/PropBatch.h"

#include <functional>

#include "engine/render/InstancedBatch.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Model.h"
#include "game/places/CulledBatch.h"

namespace hv {

bool PropBatch::setup(const Model& model, float visible_to) {
    std::unique_ptr<Node3D> inst = model.instantiate();
    if (!inst) return false;
    // Each mesh of the model with its place inside the model.
    std::function<void(Node*, const glm::mat4&)> walk = [&](Node* n, const glm::mat4& parent) {
        glm::mat4 here = parent;
        if (auto* n3 = dynamic_cast<Node3D*>(n)) here = parent * n3->transform();
        if (auto* mi = dynamic_cast<MeshInstance*>(n); mi && mi->mesh() && !mi->mesh()->empty()) {
            // Copies out of the view or beyond the range are left out per view.
            auto b = std::make_unique<CulledBatch>(name() + "_" + std::to_string(_batches.size()), mi->mesh());
            if (mi->material_override()) b->set_material(mi->material_override());
            if (visible_to > 0.0f) {
                // Copies stand all over the map: the range counts from the nearest copy's bounds.
                b->set_visibility_range(0.0f, visible_to);
                b->set_visibility_range_to_bounds(true);
            }
            _batches.push_back({static_cast<CulledBatch*>(add_child(std::move(b))), here});
        }
        for (const auto& c : n->children())
            walk(c.get(), here);
    };
    walk(inst.get(), glm::mat4(1.0f));
    return !_batches.empty();
}

void PropBatch::add(const glm::mat4& xf) {
    _placed.push_back(xf);
    for (Surface& s : _batches)
        s.batch->add_copy(xf * s.local);
}

} // namespace hv
