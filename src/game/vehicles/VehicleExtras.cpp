#include "game/vehicles/VehicleExtras.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Material.h"

namespace hv {

namespace {

void collect_extras_on(Node* n, std::vector<Node*>& out) {
    for (const auto& c : n->children()) {
        if (c->name().rfind("ExtrasOn", 0) == 0)
            out.push_back(c.get());
        else
            collect_extras_on(c.get(), out);
    }
}

// Detached add-ons go at the end of the frame when the model is in a running
// scene (something may still hold them this frame), at once otherwise.
void drop(Node* n) {
    if (n->is_inside_tree()) {
        n->set_name(n->name() + "_old");
        if (auto* n3 = dynamic_cast<Node3D*>(n)) n3->set_visible(false);
        n->queue_free();
    } else if (n->parent()) {
        n->parent()->remove_child(n);
    }
}

} // namespace

VehicleExtras::Holder* VehicleExtras::apply(Node3D* model, const std::string& /*model_id*/, const json& /*look*/) {
    if (!model) return nullptr;
    std::vector<Node*> old;
    for (const auto& c : model->children())
        if (c->name() == "Extras") old.push_back(c.get());
    collect_extras_on(model, old);
    for (Node* n : old)
        drop(n);
    // The fittings themselves (carrier, flags, underglow) arrive with the shop;
    // until then every look fits an empty holder.
    return model->add<Holder>();
}

json VehicleExtras::record(const ShopCatalog::Item& item) {
    json j = json::object();
    if (item.empty()) return j;
    j["id"] = item.id;
    j["cat"] = item.cat;
    j["col"] = json::array({item.col.r, item.col.g, item.col.b});
    j["kind"] = item.kind;
    j["cycle"] = item.cycle;
    return j;
}

glm::vec3 VehicleExtras::glow_colour(const glm::vec3& base, float darkness) {
    return base * (0.3f + 0.7f * std::clamp(darkness, 0.0f, 1.0f));
}

void VehicleExtras::update(Node3D* model, float speed, float darkness) {
    if (!model) return;
    Holder* h = nullptr;
    for (const auto& c : model->children())
        if (c->name() == "Extras" && (h = dynamic_cast<Holder*>(c.get()))) break;
    if (!h) return;
    for (auto& m : h->flag_mats)
        m->set_float("speed", std::fabs(speed));
    if (h->glow_mat) h->glow_mat->set_color("colour", glm::vec4(glow_colour(h->glow_col, darkness), 1.0f));
}

} // namespace hv
