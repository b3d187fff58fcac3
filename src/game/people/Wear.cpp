/*
 * A look is turned into pieces on a driver rig: a jacket is a skinned shell bound to the rig's own
 * bones, while the other pieces are rigid meshes hung on a bone and scaled to the body. on() gives
 * the rig its Wear, then set_look() changes the slots that differ, places the bag last and hands
 * the hat's rim plane to the hair. _worn records what was asked for, while _pieces and _alive
 * record what was built, so an item can be worn without a piece in the scene. Models and body
 * measurements are cached by name or character id for the whole run.
 */
#include "game/people/Wear.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/render/BoneAttachment.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Model.h"
#include "engine/render/Skeleton.h"
#include "engine/render/Skin.h"
#include "game/people/DriverRig.h"

namespace hv {

// Each rim is a point and a normal in the hat mesh's own space. The normals are not all of unit
// length, (0, 1, 0.42) for the helmet, and are normalised when the plane is set. A hat that has no
// entry is treated like a bare head.
const std::map<std::string, Wear::Rim> Wear::RIMS = {
    {"hat_cap", {{0.0f, 0.045f, 0.0f}, {0.0f, 1.0f, 0.2f}}},
    {"hat_beanie", {{0.0f, 0.03f, 0.0f}, {0.0f, 1.0f, 0.16f}}},
    {"hat_topi", {{0.0f, 0.046f, 0.0f}, {0.0f, 1.0f, 0.0f}}},
    {"hat_sun", {{0.0f, 0.046f, 0.0f}, {0.0f, 1.0f, 0.1f}}},
    {"hat_helmet", {{0.0f, 0.034f, 0.0f}, {0.0f, 1.0f, 0.42f}}},
};

namespace {

constexpr float PI = 3.14159265358979f;

// Visits the node itself before its children, in tree order, and does nothing for a null root. The
// jacket's bind lookup relies on this fixed order when a bone turns up in several meshes.
void for_meshes(Node* n, const std::function<void(MeshInstance*)>& f) {
    if (!n) return;
    if (auto* mi = dynamic_cast<MeshInstance*>(n)) f(mi);
    for (const auto& c : n->children())
        for_meshes(c.get(), f);
}

// Caches kept for the whole run: every model file is read once.
struct ShellPiece {
    std::shared_ptr<Mesh> mesh;
    // Bone names in the order of the skin's joints. The mesh's vertices refer to joints by
    // position, so the order must never change.
    std::vector<std::string> binds;
};
// Kept past the end of the run on purpose: meshes must not be released after
// the renderer that holds their buffers has gone.
std::map<std::string, std::map<std::string, ShellPiece>>& shells() {
    static auto* s = new std::map<std::string, std::map<std::string, ShellPiece>>();
    return *s;
}
std::map<std::string, Wear::Fit>& fits() {
    static auto* f = new std::map<std::string, Wear::Fit>();
    return *f;
}

// The returned reference stays valid as more characters are added, because a std::map does not
// move its entries.
const std::map<std::string, ShellPiece>& shell_of(const std::string& id) {
    auto it = shells().find(id);
    if (it != shells().end()) return it->second;
    // The entry is made before loading, so a character without a shell file keeps an empty table
    // and is warned about once.
    std::map<std::string, ShellPiece>& out = shells()[id];
    const std::string path = "assets/wear/shell_" + id + ".glb";
    std::shared_ptr<Model> m = Vfs::main().exists(path) ? Model::load(path) : nullptr;
    if (!m) {
        Log::warning("wear: no jacket shells for " + id);
        return out;
    }
    for (const Model::NodeInfo& n : m->nodes()) {
        if (n.mesh < 0 || n.skin < 0 || size_t(n.mesh) >= m->meshes().size() || m->meshes()[size_t(n.mesh)].empty() ||
            size_t(n.skin) >= m->skins().size())
            continue;
        const Model::SkinInfo& si = m->skins()[size_t(n.skin)];
        if (!si.skin) continue;
        ShellPiece piece;
        // A shell is taken from the first surface of its mesh; further surfaces are not used.
        piece.mesh = m->meshes()[size_t(n.mesh)][0];
        for (int b : si.skin->bones) {
            if (b < 0 || size_t(b) >= si.bone_nodes.size()) continue;
            const int node = si.bone_nodes[size_t(b)];
            // An unknown node still adds an empty name to hold its place in the joint order.
            piece.binds.push_back(node >= 0 && size_t(node) < m->nodes().size() ? m->nodes()[size_t(node)].name
                                                                                : std::string());
        }
        // A bone index out of range was skipped above and left the list short. All later joints
        // would then point at the wrong bones, so the whole piece is dropped.
        if (piece.binds.size() != si.skin->bones.size()) continue;
        out[n.name] = std::move(piece);
    }
    return out;
}

struct WearMesh {
    std::vector<std::shared_ptr<Mesh>> surfaces;
};
// The first call reads the whole wear model, and later calls just look names up, even if that load
// failed. The result is null for an unknown name or a mesh without surfaces.
const WearMesh* wear_mesh(const std::string& name) {
    static bool tried = false;
    static auto& meshes = *new std::map<std::string, WearMesh>();
    if (!tried) {
        tried = true;
        std::shared_ptr<Model> model = Vfs::main().exists(Wear::WEAR_MODEL) ? Model::load(Wear::WEAR_MODEL) : nullptr;
        if (!model) Log::warning(std::string("wear: no ") + Wear::WEAR_MODEL);
        if (model)
            for (const Model::NodeInfo& n : model->nodes())
                if (n.mesh >= 0 && size_t(n.mesh) < model->meshes().size())
                    meshes[n.name].surfaces = model->meshes()[size_t(n.mesh)];
    }
    auto it = meshes.find(name);
    return it == meshes.end() || it->second.surfaces.empty() ? nullptr : &it->second;
}

// A bone's rest transform relative to the skeleton.
glm::mat4 rest_global(const Skeleton& s, int b) {
    // Climbs from the bone to the root, multiplying each parent on the left: for a chain a, b, c
    // the product grows as c, b*c, a*b*c. A negative index gives the identity.
    glm::mat4 m(1.0f);
    for (int i = b; i >= 0; i = s.bone(i).parent)
        m = s.bone(i).rest * m;
    return m;
}

// The fallback stands in when the skeleton has no bone of that name. Column 3 of the matrix holds
// the position.
glm::vec3 rest_pos(const Skeleton& s, const std::string& name, const glm::vec3& fallback) {
    const int b = s.find_bone(name);
    return b < 0 ? fallback : glm::vec3(rest_global(s, b)[3]);
}

} // namespace

// Can be called repeatedly: an existing child is reused with its rig and id refreshed, and a new
// one is owned by the rig.
Wear* Wear::on(DriverRig* r, const std::string& id) {
    if (!r) return nullptr;
    Wear* w = r->find<Wear>("Wear", false);
    if (!w) w = static_cast<Wear*>(r->add_child(std::make_unique<Wear>("Wear")));
    w->rig = r;
    w->character_id = id;
    return w;
}

std::string Wear::wearing(const std::string& slot) const {
    auto it = _worn.find(slot);
    return it == _worn.end() ? std::string() : it->second.id;
}

// _pieces holds plain pointers, so the life token decides whether the node still exists. If it was
// freed elsewhere, the slot reads as empty here.
Node3D* Wear::piece(const std::string& slot) const {
    auto it = _pieces.find(slot);
    if (it == _pieces.end()) return nullptr;
    auto alive = _alive.find(slot);
    return alive != _alive.end() && !alive->second.expired() ? it->second : nullptr;
}

void Wear::set_look(const Look& look) {
    static const ShopCatalog::Item none;
    for (const char* slot : SLOTS) {
        auto it = look.find(slot);
        // A slot that the look does not mention is taken off, the same as one holding an empty
        // item.
        const ShopCatalog::Item& want = it == look.end() ? none : it->second;
        const std::string have = wearing(slot);
        // The same id is left alone while its node stands. If the node has gone, or could not be
        // built last time, it is tried again.
        if (want.id == have && (piece(slot) || want.empty())) continue;
        _take_off(slot);
        if (want.empty()) continue;
        // Recorded before the piece is built, so wearing() names the item even when its model is
        // missing.
        _worn[slot] = want;
        _put_on(slot, want);
    }
    // Done after all slots and even when the bag itself did not change, because putting on or
    // taking off a jacket moves the bag.
    if (piece("bag")) _place_bag();
    update_hat_plane();
}

void Wear::_take_off(const std::string& slot) {
    if (Node3D* p = piece(slot)) {
        if (p == _hat) {
            _hat = nullptr;
            _rim = nullptr;
        }
        if (Node* parent = p->parent()) parent->remove_child(p);
    }
    // Erased after the node has left its parent, since piece() finds the node through these maps.
    _pieces.erase(slot);
    _alive.erase(slot);
    _worn.erase(slot);
}

void Wear::_put_on(const std::string& slot, const ShopCatalog::Item& item) {
    // The functions called below use rig->skel without testing it, so this check has to stay ahead
    // of them.
    if (!rig || !rig->skel) return;
    if (slot == "jacket")
        _put_jacket(item);
    else if (slot == "bag")
        _put_bag(item);
    else
        _put_head_piece(slot, item);
}

void Wear::_put_jacket(const ShopCatalog::Item& item) {
    const std::string kind = item.shell.empty() ? "Jacket" : item.shell;
    // The shell brings its own mesh and bone names but takes the bind poses from the rig's body,
    // so that it bends along with the body beneath it.
    const auto& shell = shell_of(character_id);
    auto it = shell.find(kind);
    if (it == shell.end()) return;
    Skeleton* skel = rig->skel;
    // The rig's own bind poses by name; the first of a name wins.
    std::map<std::string, glm::mat4> binds;
    for_meshes(rig->model, [&](MeshInstance* mi) {
        if ((mi->name() != "Body" && mi->name() != "Clothes") || !mi->skin() || mi->skeleton() != skel) return;
        const Skin& sk = *mi->skin();
        for (size_t k = 0; k < sk.bones.size() && k < sk.inverse_binds.size(); ++k) {
            const int b = sk.bones[k];
            if (b < 0 || b >= skel->bone_count()) continue;
            binds.emplace(skel->bone(b).name, sk.inverse_binds[k]);
        }
    });
    auto skin = std::make_shared<Skin>();
    for (const std::string& name : it->second.binds) {
        auto b = binds.find(name);
        const int bone = skel->find_bone(name);
        // One bone that the rig lacks gives up the whole jacket. Skipping just that bone would
        // shift the joint positions after it.
        if (b == binds.end() || bone < 0) return;
        skin->bones.push_back(bone);
        skin->inverse_binds.push_back(b->second);
    }
    auto mi = std::make_unique<MeshInstance>(kind, it->second.mesh);
    mi->set_skin(skel, skin);
    mi->set_material_override(cloth(item));
    const Aabb box = it->second.mesh->aabb();
    // The box is that of the unposed mesh. The margin of 0.6 on each side leaves room for arms and
    // trunk that move out of it, which could otherwise get the jacket culled while in view.
    if (!box.empty()) mi->set_custom_aabb(Aabb(box.min - glm::vec3(0.6f), box.max + glm::vec3(0.6f)));
    Node3D* placed = static_cast<Node3D*>(skel->add_child(std::move(mi)));
    _pieces["jacket"] = placed;
    _alive["jacket"] = placed->life();
}

// Builds an attachment that follows the bone, with a holder inside it that carries the meshes. The
// slot remembers the attachment, while the caller gets the holder to set its offset from the bone.
// Null means that the mesh or the bone was not found and nothing was added.
Node3D* Wear::_holder_on(const std::string& slot, const std::string& bone, const ShopCatalog::Item& item) {
    const WearMesh* wm = wear_mesh(item.mesh);
    if (!wm) return nullptr;
    Skeleton* skel = rig->skel;
    if (skel->find_bone(bone) < 0) return nullptr;
    auto att = std::make_unique<BoneAttachment>("Wear_" + slot, bone);
    auto holder = std::make_unique<Node3D>("Holder");
    int n = 0;
    for (const auto& surf : wm->surfaces) {
        auto mi = std::make_unique<MeshInstance>(n == 0 ? item.mesh : item.mesh + "_surface" + std::to_string(n), surf);
        ++n;
        Material* own = surf->material.get();
        if (own && own->kind == Material::Kind::STANDARD)
            for (const auto& t : item.tint)
                if (t.first == own->name) {
                    // Tints go by material name and onto a copy, because the mesh and its material
                    // are cached and shared with other wearers.
                    auto copy = own->duplicate();
                    copy->albedo = glm::vec4(t.second, 1.0f);
                    mi->set_material_override(copy);
                }
        mi->set_visibility_range(0.0f, slot == "eyes" ? SMALL_PIECE_M : 4.0f * SMALL_PIECE_M);
        // Small pieces: their shadow would cost a draw each and hardly shows.
        mi->set_cast_shadow(false);
        holder->add_child(std::move(mi));
    }
    Node3D* h = static_cast<Node3D*>(att->add_child(std::move(holder)));
    Node3D* placed = static_cast<Node3D*>(skel->add_child(std::move(att)));
    _pieces[slot] = placed;
    _alive[slot] = placed->life();
    return h;
}

void Wear::_put_head_piece(const std::string& slot, const ShopCatalog::Item& item) {
    Node3D* h = _holder_on(slot, "head", item);
    if (!h) return;
    const Fit f = fit(character_id, rig);
    Skeleton& skel = *rig->skel;
    const glm::mat4 head = rest_global(skel, skel.find_bone("head"));
    // The pieces are modelled for a head with the eye measure STD_EYE, so a head measuring 1.1
    // times that wears them at scale 1.1.
    const float s = f.eye / STD_EYE;
    // Reads from right to left: scale, turn half round the Y axis, then move to the point between
    // the eyes, all in the skeleton's space at rest.
    const glm::mat4 place = glm::translate(glm::mat4(1.0f), f.eye_c) *
                            glm::rotate(glm::mat4(1.0f), PI, glm::vec3(0, 1, 0)) *
                            glm::scale(glm::mat4(1.0f), glm::vec3(s));
    // Takes the bone's rest transform back out. At rest the attachment multiplies it in again and
    // the piece lands exactly at place; in motion it follows the head.
    h->set_transform(glm::inverse(head) * place);
    // Glasses and other head pieces come through here too, but the head slot alone supplies the
    // rim for the hair.
    if (slot == "head") {
        _hat = h;
        auto r = RIMS.find(item.mesh);
        _rim = r == RIMS.end() ? nullptr : &r->second;
    }
}

// Hung here without a transform. set_look() calls _place_bag() once it is settled whether a jacket
// lies underneath.
void Wear::_put_bag(const ShopCatalog::Item& item) { _holder_on("bag", "spine_03", item); }

void Wear::_place_bag() {
    Node3D* att = piece("bag");
    if (!att || att->children().empty() || !rig || !rig->skel) return;
    // The first child is the holder that _holder_on() put there.
    auto* h = static_cast<Node3D*>(att->children().front().get());
    const Fit f = fit(character_id, rig);
    const float over = piece("jacket") ? SHELL_THICK * f.size : 0.0f;
    // Body depth plus the jacket at front and back plus a little slack, relative to the standard
    // body. Twice the standard depth would give 2 and is held at 1.45, so the bag is not stretched
    // out of shape.
    const float depth = std::clamp((f.chest_front - f.chest_back + 2.0f * over + 0.012f) / STD_DEPTH, 0.8f, 1.45f);
    Skeleton& skel = *rig->skel;
    const glm::mat4 spine = rest_global(skel, skel.find_bone("spine_03"));
    // The back faces towards smaller z, so subtracting the jacket's thickness and a small gap
    // moves the bag outwards.
    const glm::mat4 place = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, f.bag_y, f.chest_back - over - 0.004f)) *
                            glm::rotate(glm::mat4(1.0f), PI, glm::vec3(0, 1, 0)) *
                            glm::scale(glm::mat4(1.0f), glm::vec3(f.size, f.size, depth));
    h->set_transform(glm::inverse(spine) * place);
}

Wear::Fit Wear::fit(const std::string& id, DriverRig* r) {
    auto it = fits().find(id);
    if (it != fits().end()) return it->second;
    Fit f;
    // Returned without being cached, so a later call that does have a skeleton can still measure
    // this character.
    if (!r || !r->skel) return f;
    const Skeleton& s = *r->skel;
    const float neck = rest_pos(s, "neck_01", glm::vec3(0, 1.545f, 0)).y;
    const float pelvis = rest_pos(s, "pelvis", glm::vec3(0, 0.95f, 0)).y;
    // The lower limit keeps the size above zero, as the vertex heights below are divided by it.
    f.size = std::max((neck - pelvis) / STD_TRUNK, 0.2f);
    // Needed before the meshes are walked, as the chest is searched around this height. With the
    // fallback bone at 1.225 and size 1 it is 1.35.
    f.bag_y = rest_pos(s, "spine_03", glm::vec3(0, 1.225f, 0)).y + 0.125f * f.size;
    bool any_back = false, any_front = false;
    float back = 1e9f, front = -1e9f;
    for_meshes(r->model, [&](MeshInstance* mi) {
        if (!mi->mesh()) return;
        const auto& pos = mi->mesh()->positions;
        if (mi->name() == "Eyes" && !pos.empty()) {
            glm::vec3 lo = pos[0], hi = pos[0];
            for (const auto& p : pos) {
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
            f.eye_c = (lo + hi) * 0.5f;
            // Half the width over both eyes: x from -0.045 to 0.045 gives 0.045.
            f.eye = (hi.x - lo.x) * 0.5f;
        }
        if (mi->name() != "Body" && mi->name() != "Clothes") return;
        for (const auto& p : pos) {
            const float dy = (p.y - f.bag_y) / f.size, ax = std::fabs(p.x);
            // The rearmost point of a strip along the spine. With size 1 and bag_y 1.35 it covers
            // heights from 1.19 to 1.45 within 0.1 of the middle.
            if (ax < 0.1f * f.size && dy > -0.16f && dy < 0.1f && p.z < back) {
                back = p.z;
                any_back = true;
            }
            // The foremost point is sought to either side of the middle, 0.06 to 0.15 out at size
            // 1, and over a lower band than the back.
            if (ax > 0.06f * f.size && ax < 0.15f * f.size && dy > -0.1f && dy < 0.06f && p.z > front) {
                front = p.z;
                any_front = true;
            }
        }
    });
    // Without a vertex in the window the default from Fit stays, rather than the huge starting
    // value.
    if (any_back) f.chest_back = back;
    if (any_front) f.chest_front = front;
    fits()[id] = f;
    return f;
}

// Takes the first source that has a colour: the cloth's base, the first tint, then the material of
// the mesh's largest surface. Mid grey is the last resort.
glm::vec3 Wear::colour_of(const ShopCatalog::Item& item) {
    for (const ShopCatalog::Param& p : item.cloth)
        if (p.name == "base" && p.size == 3) return p.value;
    if (!item.tint.empty()) return item.tint.front().second;
    if (const WearMesh* m = item.mesh.empty() ? nullptr : wear_mesh(item.mesh)) {
        const Mesh* main = nullptr;
        // Size is judged by the number of indices, so a small buckle or button does not decide the
        // colour.
        for (const auto& s : m->surfaces)
            if (s && s->material && (!main || s->indices.size() > main->indices.size())) main = s.get();
        if (main) return glm::vec3(main->material->albedo);
    }
    return glm::vec3(0.5f);
}

std::shared_ptr<Material> Wear::cloth(const ShopCatalog::Item& item) {
    static std::string code;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (!Vfs::main().read(JACKET_SHADER, code)) code.clear();
        if (code.empty()) Log::warning(std::string("wear: no ") + JACKET_SHADER);
    }
    glm::vec3 base(0.3f);
    // Read ahead of the other parameters because both the plain material and the derived shades
    // need it.
    for (const auto& p : item.cloth)
        if (p.name == "base") base = p.value;
    if (code.empty()) {
        auto m = Material::standard(glm::vec4(base, 1.0f));
        m->roughness = 0.8f;
        return m;
    }
    auto m = Material::shader("jacket", code);
    // Every parameter the shader reads, so a catalogue row that leaves one out still compiles.
    m->set_float("pattern", 0.0f);
    m->set_vec("base", glm::vec4(base, 1.0f));
    // Second colour and ribbing are darker shades of the base: 0.5 gives 0.35 and 0.3.
    m->set_vec("base2", glm::vec4(base * 0.7f, 1.0f));
    m->set_vec("rib", glm::vec4(base * 0.6f, 1.0f));
    m->set_float("rib_width", 0.0f);
    m->set_vec("zip", glm::vec4(0.55f, 0.55f, 0.56f, 1.0f));
    m->set_float("rough", 0.8f);
    m->set_float("shine", 0.0f);
    m->set_float("open_front", 0.0f);
    // Comes after the defaults so that the item's own values replace them.
    for (const auto& p : item.cloth) {
        if (p.size == 1)
            m->set_float(p.name, p.value.x);
        else
            m->set_vec(p.name, glm::vec4(p.value, 1.0f));
    }
    m->double_sided = true;
    return m;
}

void Wear::update_hat_plane() {
    if (!rig || !rig->hair) return;
    Node3D* hat = _hat && piece("head") ? _hat : nullptr;
    if (!hat || !_rim || !hat->is_visible_in_tree()) {
        // With the normal pointing up, a point at height y gets y - 100000, which stays negative
        // at any height a head can have, so none of the hair counts as above the rim.
        rig->hair->set_hat(glm::vec3(0, 1, 0), -100000.0f);
        return;
    }
    // The attachment has to catch up with the current pose before its global transform is read, or
    // the plane would lag behind the head.
    if (rig->skel) rig->skel->update_attachments();
    const glm::mat4 X = hat->global_transform();
    const glm::vec3 n = glm::normalize(glm::mat3(X) * _rim->normal);
    const glm::vec3 p = glm::vec3(X * glm::vec4(_rim->point, 1.0f));
    // The offset makes dot(n, x) + d zero on the rim and positive above it: a level rim at height
    // 1.7 gives -1.7, and a point at 1.8 comes out at 0.1.
    rig->hair->set_hat(n, -glm::dot(n, p));
}

void Wear::process(double /*dt*/) {
    // The plane is in world space, so it has to be set again each frame as the head moves.
    if (_hat) update_hat_plane();
}

} // namespace hv
