// The shop's preview stage: a small turning picture of the selected item, in a
// world of its own, so trying a finish or a fitting never touches the player's
// own vehicles or clothes.
#include <cmath>
#include <map>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Model.h"
#include "engine/render/Primitives.h"
#include "engine/ui/Control.h"
#include "game/menus/ShopMenu.h"
#include "game/economy/Wallet.h"
#include "game/menus/PreviewView.h"
#include "game/people/Driver.h"
#include "game/people/Clips.h"
#include "game/people/DriverRig.h"
#include "game/people/OnFoot.h"
#include "game/people/Wear.h"
#include "game/vehicles/NamePlate.h"
#include "game/vehicles/VehicleCatalog.h"
#include "game/vehicles/VehicleExtras.h"

namespace hv {

namespace {

// The categories shown on a figure. Whatever is not listed here, such as a horn, a plate or a
// paint, takes the vehicle path in _show_on_stage.
bool person_cat(const std::string& cat) {
    return cat == "character" || cat == "pose" || cat == "jacket" || cat == "head" || cat == "eyes" || cat == "bag";
}

// Every "Paint" surface gets a copy of its material, one copy per distinct
// material, in the model's factory colour.
void own_paint(Node* n, std::map<Material*, std::shared_ptr<Material>>& copies) {
    if (auto* mi = dynamic_cast<MeshInstance*>(n)) {
        Material* m = mi->active_material();
        if (m && m->name == ShopMenu::PAINT_MATERIAL) {
            // Keyed by the source material, so meshes that shared one paint share one copy too,
            // and a finish changes them together.
            auto& c = copies[m];
            if (!c) {
                c = m->duplicate();
                c->name = ShopMenu::PAINT_MATERIAL;
                // The source may be wearing a finish at this moment, so the copy goes back to the
                // recorded factory colour. Without that record it keeps the colour it was copied
                // with.
                if (m->has_param(ShopMenu::FACTORY)) c->albedo = m->get_vec(ShopMenu::FACTORY, c->albedo);
                if (m->has_param(ShopMenu::FACTORY_SHINE)) {
                    // The shine is packed into one vector: x is metallic, y is roughness.
                    const glm::vec4 s = m->get_vec(ShopMenu::FACTORY_SHINE);
                    c->metallic = s.x;
                    c->roughness = s.y;
                }
            }
            // The override sits on this mesh instance, so the source material itself is left as it
            // was.
            mi->set_material_override(c);
        }
    }
    for (const auto& ch : n->children())
        own_paint(ch.get(), copies);
}

} // namespace

// Builds the view and its world once, then hands the view to the column. The raw pointers kept in
// _turntable, _camera and _view point into what the column owns from then on.
void ShopMenu::_build_stage(Control* column) {
    auto pv = std::make_unique<PreviewView>("Preview");
    pv->custom_minimum_size = {200.0f, 110.0f};
    pv->size_flags_vertical = SizeFlags::EXPAND_FILL;
    pv->mouse_filter = MouseFilter::IGNORE;
    pv->max_px = {640, 480};
    const glm::vec3 bg(0.16f, 0.22f, 0.28f);
    pv->backdrop = glm::vec4(bg, 1.0f);
    Environment& env = pv->view().environment;
    env.background = Environment::Background::COLOR;
    env.clear_color = bg;
    env.ambient_color = {0.75f, 0.8f, 0.86f};
    env.ambient_energy = 1.5f;
    env.tonemap_aces = true;
    env.fog_enabled = false;
    Node3D* root = pv->world();
    auto* light = root->add<Light>("Sun", Light::Type::DIRECTIONAL);
    light->set_rotation_euler({glm::radians(-38.0f), glm::radians(40.0f), 0.0f});
    light->color = {1.0f, 0.94f, 0.84f};
    light->energy = 1.5f;
    light->shadows = false;
    _turntable = root->add<Node3D>("Turntable");
    auto floor_mat = Material::standard({0.22f, 0.27f, 0.3f, 1.0f});
    floor_mat->roughness = 1.0f;
    floor_mat->metallic = 0.0f;
    // The floor hangs from the root and not from the turntable, so it neither turns with the item
    // nor goes when _clear_stage empties the turntable.
    auto* floor = root->add<MeshInstance>("Floor", Primitives::cylinder(3.2f, 3.2f, 0.06f, 48));
    floor->set_material_override(floor_mat);
    // Lowered by half its 0.06 thickness, which brings the top of a disc centred on its origin to
    // y = 0.
    floor->set_position({0.0f, -0.03f, 0.0f});
    auto* cam = root->add<Camera>("Camera");
    cam->fov = glm::radians(38.0f);
    // The same place and target that _place_camera falls back to for a whole car.
    cam->set_position({4.8f, 2.6f, 4.8f});
    cam->look_at({0.0f, 0.85f, 0.0f});
    pv->view().camera = cam;
    _camera = cam;
    _view = static_cast<PreviewView*>(column->add_child(std::move(pv)));
}

void ShopMenu::_clear_stage() {
    // The stage's world lies outside the scene tree, where nothing frees at the
    // end of a frame; nothing else holds what stands on it, so it goes at once.
    if (_turntable)
        while (!_turntable->children().empty())
            _turntable->remove_child(_turntable->children().back().get());
    // These must go together with the nodes: process() and _dress_stage_vehicle use _stage_car,
    // and _stage_vehicle compares _stage_model to decide whether the car can stay. An empty _shown
    // makes the next person item build its figure anew.
    _stage_car = nullptr;
    _stage_model.clear();
    _shown.clear();
}

// Entry point for a selected item. It either keeps or rebuilds what stands on the turntable, then
// dresses it and places the camera. An unknown id leaves the stage as it is.
void ShopMenu::_show_on_stage(const std::string& id) {
    const ShopCatalog::Item& it = ShopCatalog::find(id);
    if (it.empty() || !_turntable) return;
    // Set before _place_camera runs, because that call stops the turning again for a plate.
    _spin = true;
    if (person_cat(it.cat)) {
        const std::string model = it.cat == "character" ? it.model : _character();
        // The key reads "person:", the model, a colon and the item's id. A pose leaves the id out,
        // since it changes how the figure stands and not what it wears.
        const std::string want = "person:" + model + ":" + (it.cat == "pose" ? std::string() : it.id);
        if (want != _shown || it.cat == "pose") {
            // The same model up to the second colon means the figure can stay: going from
            // "person:a:x" to "person:a:y" only redresses it. A vehicle or a "look:" stage fails
            // this test, so the stage is cleared and the rig built.
            if (_shown.rfind("person:" + model + ":", 0) != 0) {
                _clear_stage();
                if (hooks.character_scene) {
                    auto m = hooks.character_scene(model);
                    if (m) {
                        auto rig = std::make_unique<DriverRig>("Rig");
                        // When setup fails the rig is dropped with its unique_ptr, and the
                        // turntable stays empty.
                        if (rig->setup(*m, Driver::BODY_SCALE)) {
                            rig->add_hair();
                            rig->set_rotation_euler({0.0f, float(M_PI), 0.0f});
                            auto* placed = static_cast<DriverRig*>(_turntable->add_child(std::move(rig)));
                            PoseRecord pose;
                            pose.swing_l = -0.04f;
                            pose.swing_r = 0.04f;
                            placed->pose_at(pose, 0, 0.0);
                        }
                    }
                }
            }
            _shown = want;
        }
        // Runs for a kept figure as well, which is how a new item gets onto it.
        _dress_stage_figure(model, it);
        _place_camera(it.cat, false, glm::vec3(0.0f));
        return;
    }
    // The model comes from the item itself if it is a vehicle, else from the hook, else from the
    // catalog's default car, so a fitting has something to be shown on even with no game around
    // the shop.
    std::string model = it.cat == "vehicle" ? it.model : std::string();
    if (model.empty() && hooks.stage_vehicle) model = hooks.stage_vehicle();
    if (model.empty()) model = VehicleCatalog::default_for("car");
    _stage_vehicle(model);
    _shown = "vehicle:" + model;
    _dress_stage_vehicle(it);
    const VehicleCatalog::Row& row = VehicleCatalog::spec(model);
    _place_camera(it.cat, row.slot == "bike", row.plate.pos);
    // The horn sounds only while the shop is visible, so staging an item on a hidden shop makes no
    // noise.
    if (it.cat == "horn" && visible() && hooks.try_horn) hooks.try_horn(it.sfx);
}

// Needs _turntable, which _show_on_stage has checked. A car of the same model is kept, and
// _dress_stage_vehicle then replaces its fittings.
void ShopMenu::_stage_vehicle(const std::string& model_id) {
    if (_stage_car && _stage_model == model_id) return;
    _clear_stage();
    auto scene = VehicleCatalog::scene(model_id);
    // The stage is already cleared here, so a model without a scene leaves _stage_car null, and
    // the dressing step returns early.
    if (!scene) return;
    auto inst = scene->instantiate();
    inst->set_name("Car");
    std::map<Material*, std::shared_ptr<Material>> copies;
    // Must come before any finish is applied: hooks.finish works on the paint materials under the
    // car, and without copies of its own the car could pass the change on to others sharing them.
    own_paint(inst.get(), copies);
    _stage_car = static_cast<Node3D*>(_turntable->add_child(std::move(inst)));
    _stage_model = model_id;
    const VehicleCatalog::Plate& fit = VehicleCatalog::spec(model_id).plate;
    // A plate width of zero means the model has no place for one.
    if (fit.size.x > 0.0f) {
        auto plate = std::make_unique<NamePlate>("NamePlate");
        // The tilt is built first and the position then written into the last column, so the plate
        // tilts about its own origin and its position is not rotated.
        glm::mat4 xf = glm::rotate(glm::mat4(1.0f), fit.tilt, glm::vec3(1.0f, 0.0f, 0.0f));
        xf[3] = glm::vec4(fit.pos, 1.0f);
        plate->set_transform(xf);
        // A model that gives no depth gets a thin plate of 0.012.
        plate->build(fit.size, fit.depth > 0.0f ? fit.depth : 0.012f);
        const std::string name = hooks.player_name ? hooks.player_name() : std::string();
        plate->set_text(!name.empty() ? name : std::string("Player"));
        _stage_car->add_child(std::move(plate));
    }
}

// Sets every slot on each call, because the car may still carry what an earlier selection put on
// it.
void ShopMenu::_dress_stage_vehicle(const ShopCatalog::Item& it) {
    if (!_stage_car) return;
    // Picks what a slot shows: the item being looked at if it belongs there, else what the wallet
    // has equipped, else an empty item. Looking at a flag thus keeps the equipped carrier and
    // paint in view. The static empty item lets the lambda return a reference that outlives the
    // call.
    auto look_of = [&](const char* slot) -> const ShopCatalog::Item& {
        static const ShopCatalog::Item none;
        if (ShopCatalog::slot_of(it.id) == slot) return it;
        return wallet ? ShopCatalog::find(wallet->equipped(slot)) : none;
    };
    json look = json::object();
    look["carrier"] = VehicleExtras::record(look_of("carrier"));
    look["flag"] = VehicleExtras::record(look_of("flag"));
    look["glow"] = VehicleExtras::record(look_of("glow"));
    VehicleExtras::apply(_stage_car, _stage_model, look);
    static const ShopCatalog::Item none;
    const ShopCatalog::Item& paint = look_of("paint");
    // The "no paint" entry is a real item in the catalog, so it is swapped for an empty one, which
    // is how the hook is told to take a finish off.
    if (hooks.finish) hooks.finish(_stage_car, paint.id == ShopCatalog::NO_PAINT ? none : paint);
    if (auto* plate = _stage_car->find<NamePlate>("NamePlate", false)) plate->set_style(look_of("plate"));
}

// Shows the whole outfit with no single item singled out. The figure is rebuilt on each call.
void ShopMenu::_show_look_stage() {
    _clear_stage();
    const std::string model = _character();
    if (hooks.character_scene && !model.empty()) {
        auto m = hooks.character_scene(model);
        if (m) {
            auto rig = std::make_unique<DriverRig>("Rig");
            if (rig->setup(*m, Driver::BODY_SCALE)) {
                rig->add_hair();
                rig->set_rotation_euler({0.0f, float(M_PI), 0.0f});
                auto* placed = static_cast<DriverRig*>(_turntable->add_child(std::move(rig)));
                PoseRecord pose;
                pose.swing_l = -0.04f;
                pose.swing_r = 0.04f;
                placed->pose_at(pose, 0, 0.0);
            }
        }
    }
    // The "look:" prefix never matches the "person:" test in _show_on_stage, so the next selected
    // item starts from a fresh figure.
    _shown = "look:" + model;
    // An empty item fills no slot, so the figure wears just what is equipped.
    _dress_stage_figure(model, ShopCatalog::Item());
    _spin = true;
    if (_camera) {
        _camera->set_position({2.1f, 1.4f, 2.1f});
        static_cast<Camera*>(_camera)->look_at({0.0f, 0.92f, 0.0f});
    }
}

void ShopMenu::_dress_stage_figure(const std::string& model, const ShopCatalog::Item& looked_at) {
    if (!_turntable) return;
    // What the player has on, with the item being looked at in its slot.
    Wear::Look look;
    if (wallet)
        for (const char* slot : ShopCatalog::WEAR_SLOTS) {
            const ShopCatalog::Item& item = ShopCatalog::find(wallet->equipped(slot));
            // Empty slots are left out of the look instead of being stored as empty items.
            if (!item.empty()) look[slot] = item;
        }
    const bool wearable = looked_at.cat == "jacket" || looked_at.cat == "head" || looked_at.cat == "eyes" ||
                          looked_at.cat == "bag";
    // Comes after the equipped items so that the one being looked at replaces them. Its category
    // doubles as the slot's key.
    if (wearable) look[looked_at.cat] = looked_at;
    for (const auto& c : _turntable->children())
        if (auto* rig = dynamic_cast<DriverRig*>(c.get()))
            if (Wear* w = Wear::on(rig, model)) w->set_look(look);
}

void ShopMenu::_place_camera(const std::string& cat, bool bike, const glm::vec3& plate_pos) {
    auto* cam = static_cast<Camera*>(_camera);
    if (!cam) return;
    // Height used when no figure is on stage or its head position is unusable; otherwise the rig's
    // own head height replaces it, so close shots suit tall and short characters alike.
    float h = 1.6f;
    if (_turntable)
        for (const auto& c : _turntable->children())
            if (auto* rig = dynamic_cast<DriverRig*>(c.get())) {
                const glm::vec3 hp = rig->head_pos();
                if (std::isfinite(hp.y) && hp.y > 0.2f) h = hp.y;
            }
    glm::vec3 at(4.8f, 2.6f, 4.8f), look(0.0f, 0.85f, 0.0f);
    if (cat == "head" || cat == "eyes") {
        // With h = 1.6 the camera stands at 1.66 and looks at 1.58, a little down onto the face.
        at = {0.62f, h + 0.06f, 0.62f};
        look = {0.0f, h - 0.02f, 0.0f};
    } else if (cat == "jacket" || cat == "bag") {
        at = {1.45f, 0.82f * h, 1.45f};
        look = {0.0f, 0.7f * h, 0.0f};
    } else if (cat == "character") {
        at = {1.9f, 1.45f, 1.9f};
        look = {0.0f, 0.95f, 0.0f};
    } else if (cat == "pose") {
        at = {2.5f, 1.5f, 2.5f};
        look = {0.0f, 0.95f, 0.0f};
    } else if (cat == "plate") {
        // The offset is taken from the plate itself, with a closer shot for a bike than for a car.
        at = plate_pos + (bike ? glm::vec3(0.45f, 0.35f, 1.35f) : glm::vec3(0.75f, 0.35f, 1.9f));
        look = plate_pos;
    } else if (bike) {
        at = {2.5f, 1.5f, 2.5f};
        look = {0.0f, 0.62f, 0.0f};
    }
    // A plate faces the camera: the turntable stops at its starting angle.
    if (cat == "plate") {
        _spin = false;
        // plate_pos is given in the vehicle's own frame, so the turntable has to be back at no
        // rotation for the camera to meet the plate there.
        if (_turntable) _turntable->set_basis(glm::mat3(1.0f));
    }
    // The position goes first, since look_at is given just the target and aims from where the
    // camera stands.
    cam->set_position(at);
    cam->look_at(look);
}

void ShopMenu::process(double dt) {
    if (!visible()) return;
    // A non-finite step would stay in _t for good, so it counts as no time at all.
    if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;
    _t += dt;
    if (_spin && _turntable)
        _turntable->set_basis(Node3D::basis_from_euler(glm::vec3(0.0f, 0.6f * float(dt), 0.0f)) * _turntable->basis());
    if (_stage_car) VehicleExtras::update(_stage_car, 6.0f, 0.8f);
    // On the Poses tab the figure strikes the selected pose: its clip where the library
    // has one, else the on-foot shape, else it stands.
    if (tab != "pose" || !_turntable) return;
    auto* rig = dynamic_cast<DriverRig*>(_turntable->find_child("Rig", false));
    if (!rig) return;
    const ShopCatalog::Item& it = ShopCatalog::find(selected);
    // A selection from another category counts as pose 0.
    const int p = it.cat == "pose" ? it.pose : 0;
    PoseRecord rec;
    const char* clip = OnFoot::pose_clip(p);
    // Both tests are needed: a pose may have no clip name, and a named clip may be absent from the
    // library.
    if (clip && Clips::has(clip)) {
        rec.clip = Clips::at_time(clip, float(_t));
    } else if (auto shape = p >= 5 ? OnFoot::shop_pose(p, float(_t), rig->leg_len + rig->ankle_height - 0.023f,
                                                       rig->ankle_height)
                                   : std::nullopt) {
        // Shapes are asked for only from pose 5 up. A lower number, or a shape that comes back
        // empty, ends in the plain stance below.
        rec = *shape;
    } else {
        rec.swing_l = -0.04f;
        rec.swing_r = 0.04f;
    }
    // Here the clock is passed multiplied by 1000, so 2.5 becomes 2500, while the clip and shape
    // calls above take it as it is.
    rig->pose_at(rec, 0, _t * 1000.0);
}

} // namespace hv
