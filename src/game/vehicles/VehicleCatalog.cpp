/*
 * Builds a constant table of vehicle models, keyed by id, and answers questions about models and
 * slots from it. Lookups are forgiving: an unknown id leads to the SUV's row and an unknown slot
 * counts as a car, so callers get a usable answer rather than an error. Loading a model goes
 * through the same row lookup to find its file. The remaining functions search a node tree by name
 * and chain transforms, which lets a marker placed inside a model override a position from the
 * table.
 */
#include "game/vehicles/VehicleCatalog.h"

#include "engine/core/Vfs.h"
#include "engine/render/Model.h"
#include "game/economy/ShopCatalog.h"

namespace hv {

namespace {

// Fills the text columns and the pitch; the fittings keep the defaults of Row until make_models
// sets them. A car row that never touches `ride` therefore keeps `present` false.
VehicleCatalog::Row make_row(const char* id, const char* slot, const char* file, const char* name, const char* blurb,
                             const char* short_name, float pitch) {
    VehicleCatalog::Row r;
    r.id = id;
    r.slot = slot;
    r.file = file;
    r.name = name;
    r.blurb = blurb;
    r.short_name = short_name;
    r.pitch = pitch;
    return r;
}

std::map<std::string, VehicleCatalog::Row> make_models() {
    using glm::vec2;
    using glm::vec3;
    std::map<std::string, VehicleCatalog::Row> m;

    auto suv =
        make_row("suv", "car", "suv.glb", "4x4 SUV", "Go-anywhere 4x4 \u2022 driver view from the cabin", "4x4", 1.0f);
    suv.plate = {vec2(0.4f, 0.12f), vec3(-0.42f, 0.56f, 2.016f), 0.0f, 0.012f};
    suv.rack = vec3(0.0f, 1.812f, 0.675f);
    suv.rack_scale = vec3(1.0f);
    suv.flag = vec3(-0.72f, 1.03f, -1.86f);
    suv.string = {vec3(-0.79f, 1.775f, -0.47f), vec3(0.79f, 1.775f, -0.47f), 9, ""};
    suv.glow = vec2(2.3f, 4.9f);
    m[suv.id] = suv;

    auto jeep = make_row("jeep", "car", "jeep.glb", "OPEN JEEP", "No roof, roll cage \u2022 the wind in your face",
                         "jeep", 0.93f);
    jeep.plate = {vec2(0.32f, 0.11f), vec3(0.52f, 0.69f, 1.852f), 0.0f, 0.01f};
    jeep.rack = vec3(0.0f, 1.76f, 1.09f);
    jeep.rack_scale = vec3(1.0f, 1.0f, 0.8f);
    jeep.flag = vec3(-0.74f, 0.9f, -1.66f);
    jeep.string = {vec3(-0.66f, 1.75f, 0.5f), vec3(0.66f, 1.75f, 0.5f), 9, ""};
    jeep.glow = vec2(2.2f, 4.8f);
    m[jeep.id] = jeep;

    auto roadster = make_row("roadster", "bike", "roadster.glb", "ROADSTER",
                             "Light and quick \u2022 kick out left and right", "bike", 1.0f);
    roadster.plate = {vec2(0.21f, 0.135f), vec3(0.0f, 0.66f, 1.04f), -0.25f, 0.008f};
    roadster.rack = vec3(0.0f, 0.815f, 0.9f);
    roadster.rack_scale = vec3(0.86f);
    roadster.flag = vec3(0.14f, 0.795f, 0.9f);
    // The two ends are given in the model's space even though the string hangs on the "Fork" part;
    // VehicleExtras::apply converts them into that part's space. An empty host, as on the cars,
    // leaves the string on the model itself.
    roadster.string = {vec3(-0.31f, 1.385f, -0.325f), vec3(0.31f, 1.385f, -0.325f), 5, "Fork"};
    roadster.glow = vec2(1.3f, 2.7f);
    // Values follow the field order of Ride: present, lean, curl, knee, head, elbow, ground_x.
    // Reordering those fields would silently change the posture of the bikes.
    roadster.ride = {true, 0.36f, 0.34f, 0.3f, 0.42f, 0.55f, -0.3f};
    m[roadster.id] = roadster;

    auto scooty = make_row("scooty", "bike", "scooty.glb", "SCOOTY", "Step-through \u2022 feet on the floorboard",
                           "scooty", 1.24f);
    scooty.plate = {vec2(0.21f, 0.12f), vec3(0.0f, 0.49f, 0.99f), -0.18f, 0.008f};
    scooty.rack = vec3(0.0f, 0.8f, 0.93f);
    scooty.rack_scale = vec3(0.8f);
    scooty.flag = vec3(0.14f, 0.79f, 0.96f);
    scooty.string = {vec3(-0.295f, 1.285f, -0.337f), vec3(0.295f, 1.285f, -0.337f), 5, "Fork"};
    scooty.glow = vec2(1.2f, 2.3f);
    scooty.ride = {true, 0.14f, 0.18f, 0.1f, 0.12f, 0.4f, -0.27f};
    m[scooty.id] = scooty;

    auto cruiser = make_row("cruiser", "bike", "cruiser.glb", "CRUISER", "Long and low \u2022 feet forward, arms wide",
                            "cruiser", 0.8f);
    cruiser.plate = {vec2(0.21f, 0.12f), vec3(0.0f, 0.3f, 1.186f), -0.16f, 0.008f};
    cruiser.rack = vec3(0.0f, 0.9f, 1.16f);
    cruiser.rack_scale = vec3(0.84f);
    cruiser.flag = vec3(0.135f, 1.14f, 1.06f);
    cruiser.string = {vec3(-0.385f, 1.375f, -0.158f), vec3(0.385f, 1.375f, -0.158f), 5, "Fork"};
    cruiser.glow = vec2(1.4f, 3.2f);
    cruiser.ride = {true, -0.08f, 0.2f, 0.38f, 0.02f, 0.5f, -0.34f};
    m[cruiser.id] = cruiser;
    return m;
}

// The garage's vehicle items and the model each puts on. The shop's own
// catalogue holds the same rows; until it exists this is the one place they live.
Node* find_dfs(const Node* n, const std::string& name) {
    // A child is tested before its own subtree, and that subtree before the next sibling. The
    // starting node is not tested, so a root that bears the name itself is no match.
    for (const auto& c : n->children()) {
        if (c->name() == name) return c.get();
        if (Node* f = find_dfs(c.get(), name)) return f;
    }
    return nullptr;
}

} // namespace

const std::map<std::string, float> VehicleCatalog::KIN_WHEELBASE = {{"car", 2.46f}, {"bike", 1.37f}};
const std::map<std::string, VehicleCatalog::Row> VehicleCatalog::MODELS = make_models();

const VehicleCatalog::Row& VehicleCatalog::spec(const std::string& model_id) {
    auto it = MODELS.find(model_id);
    // The result is dereferenced without a further check, so the table must keep its "suv" row.
    if (it == MODELS.end()) it = MODELS.find("suv");
    return it->second;
}

std::string VehicleCatalog::default_for(const std::string& slot) { return slot == "bike" ? "roadster" : "suv"; }

float VehicleCatalog::kin_wheelbase(const std::string& slot) {
    // Reducing the slot to one of the two keys first means at() cannot throw, whatever string
    // comes in.
    return KIN_WHEELBASE.at(slot == "bike" ? "bike" : "car");
}

std::string VehicleCatalog::model_of_item(const std::string& item_id) {
    // The shop's table is the one list of vehicle items; the garage reads it from there.
    const ShopCatalog::Item& item = ShopCatalog::find(item_id);
    return item.cat == "vehicle" ? item.model : std::string();
}

std::shared_ptr<Model> VehicleCatalog::scene(const std::string& model_id) {
    // An id the table lacks still gives a path here, "assets/models/suv.glb", so null does not
    // mean that the id was unknown.
    const std::string path = std::string(DIR) + spec(model_id).file;
    // A missing file is an ordinary answer here (a pack may lack a model), so
    // ask first instead of letting the loader complain.
    if (!Vfs::main().exists(path)) return nullptr;
    return Model::load(path);
}

Node* VehicleCatalog::find_below(const Node* root, const std::string& name) {
    return root ? find_dfs(root, name) : nullptr;
}

glm::mat4 VehicleCatalog::node_xf(const Node* root, const Node* node) {
    glm::mat4 xf(1.0f);
    // Climbs from the node to the root, putting each parent's transform in front: for root > A > B
    // > node the result is A * B * node. If `root` is not an ancestor, the climb ends at the top
    // of the tree and the result is relative to that.
    for (const Node* n = node; n && n != root; n = n->parent())
        if (auto* n3 = dynamic_cast<const Node3D*>(n)) xf = n3->transform() * xf;
    return xf;
}

glm::vec3 VehicleCatalog::marker(const Node* root, const std::string& name, const glm::vec3& fallback) {
    const Node* n = find_below(root, name);
    if (!n) return fallback;
    // Column 3 of the matrix is the translation; the marker's rotation and scale are dropped.
    return glm::vec3(node_xf(root, n)[3]);
}

} // namespace hv
