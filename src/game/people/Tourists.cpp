/*
 * Runs a crowd of character rigs through a table of reusable slots, addressed by handles that pair
 * a slot index with a generation. Adding a person picks a character id, loads its model through a
 * cache, builds the rig, hangs a prop on it and measures the shoulder height that the poses rely
 * on. Per frame, update measures the distance from the camera to hide people, move walkers along
 * their loops and pose the near ones; pose_of turns a kind and a time into a pose, and the prop is
 * then set from the resulting hand bones. The slots, the free list and the ordered handle list
 * must change together whenever a person comes or goes. setup has to run before add, which gives
 * an invalid handle while there are no ids.
 */
#include "game/people/Tourists.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/core/Vfs.h"
#include "engine/render/Material.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Model.h"
#include "engine/render/Primitives.h"
#include "game/people/Clips.h"
#include "game/people/DriverRig.h"

namespace hv {

namespace {

constexpr float PI = 3.14159265358979f;

// Visits the node itself and then its children, depth first. The callback runs while the child
// list is being iterated, so it must not add or remove nodes.
void for_meshes(Node* n, const std::function<void(MeshInstance*)>& f) {
    if (auto* mi = dynamic_cast<MeshInstance*>(n)) f(mi);
    for (const auto& c : n->children())
        for_meshes(c.get(), f);
}

std::shared_ptr<Material> lit(const glm::vec3& c, float rough, float metal = 0.0f) {
    auto m = Material::standard(glm::vec4(c, 1.0f));
    m->roughness = rough;
    m->metallic = metal;
    return m;
}

// Brings an angle into -PI to PI so a turn takes the short way round. Going from -3.0 to 3.0 is a
// difference of 6.0, which becomes about -0.28.
float wrap_angle(float a) {
    while (a > PI)
        a -= 2.0f * PI;
    while (a < -PI)
        a += 2.0f * PI;
    return a;
}

// The figure's yaw from its world transform's forward (-z).
float yaw_of(const Node3D* n) {
    // Yaw 0 looks along -z, and a yaw of a gives a forward of (-sin a, 0, -cos a), so negating
    // both parts before atan2 gives a back. The length of the axis cancels out, so scale does not
    // disturb it.
    const glm::vec3 f = -glm::vec3(n->global_transform()[2]);
    return std::atan2(-f.x, -f.z);
}

// Builds the whole transform afresh from position and yaw, so a tilt or scale in the node's old
// world transform is not carried over.
void set_world_place(Node3D* n, const glm::vec3& pos, float yaw) {
    glm::mat4 xf(1.0f);
    const glm::mat3 b = Node3D::basis_from_euler({0.0f, yaw, 0.0f});
    xf[0] = glm::vec4(b[0], 0.0f);
    xf[1] = glm::vec4(b[1], 0.0f);
    xf[2] = glm::vec4(b[2], 0.0f);
    xf[3] = glm::vec4(pos, 1.0f);
    n->set_global_transform(xf);
}

} // namespace

Tourists::~Tourists() = default;

// The phone is built here because the selfie and photographer kinds share one mesh and material;
// the tea glass waits for its first user.
void Tourists::setup(const std::vector<std::string>& ids) {
    _ids = ids;
    _phone_mesh = Primitives::box({0.074f, 0.15f, 0.01f});
    _phone_mat = lit({0.04f, 0.04f, 0.05f}, 0.25f, 0.4f);
}

// The look-up that may also reclaim: a handle of the current generation whose rig has been
// destroyed gives its slot back here. The pointer is good only until _slots grows or the person
// goes.
Tourists::Slot* Tourists::_slot(VisitorHandle h) {
    if (!h.valid() || h.slot >= _slots.size()) return nullptr;
    Slot& s = _slots[h.slot];
    if (s.gen != h.gen || !s.person) return nullptr;
    // A rig freed with its parent (a boat gone) takes its person with it.
    if (s.rig_life.expired()) {
        // Raising the generation makes the remaining copies of the handle stale. With slot 3 at
        // generation 1, the next person there is known by {3, 2}, and {3, 1} finds nothing. The
        // list entry still holds the old generation, so it is matched by h as passed in.
        s.person.reset();
        ++s.gen;
        _free.push_back(h.slot);
        _list.erase(std::remove(_list.begin(), _list.end(), h), _list.end());
        return nullptr;
    }
    return &s;
}

// Makes the same tests without reclaiming, since it is const: a slot with a dead rig reads as
// empty but stays taken until the non-const look-up meets it.
const Tourists::Slot* Tourists::_slot(VisitorHandle h) const {
    if (!h.valid() || h.slot >= _slots.size()) return nullptr;
    const Slot& s = _slots[h.slot];
    if (s.gen != h.gen || !s.person || s.rig_life.expired()) return nullptr;
    return &s;
}

Tourists::Person* Tourists::entry(VisitorHandle h) {
    Slot* s = _slot(h);
    return s ? s->person.get() : nullptr;
}

const Tourists::Person* Tourists::entry(VisitorHandle h) const {
    const Slot* s = _slot(h);
    return s ? s->person.get() : nullptr;
}

// Returns a copy, so a caller can look up or remove people while walking the result even though
// both may erase from _list.
std::vector<VisitorHandle> Tourists::people() const {
    std::vector<VisitorHandle> out;
    for (const VisitorHandle& h : _list)
        if (entry(h)) out.push_back(h);
    return out;
}

// A failed load is cached as null too, so a missing character is looked for and logged once and
// then stays missing for the life of this registry.
std::shared_ptr<Model> Tourists::_model(const std::string& id) {
    auto it = _models.find(id);
    if (it != _models.end()) return it->second;
    const std::string path = std::string(CHARACTER_DIR) + id + ".glb";
    std::shared_ptr<Model> m = Vfs::main().exists(path) ? Model::load_shared(path) : nullptr;
    if (!m) Log::warning("tourists: no character model " + path);
    _models[id] = m;
    return m;
}

// Nothing is registered until the rig has been set up, so the early returns leave slots and lists
// untouched. The turn counter has already moved on by then, so the next call tries the following
// id.
VisitorHandle Tourists::add(const std::string& kind, const glm::vec3& at, float yaw, float seat_h, Node3D* parent) {
    if (_ids.empty()) return {};
    std::string id;
    // This is a prefix test, so "kid_run" counts as a child. Without child ids such kinds take an
    // adult id. The counters run on and wrap by the remainder: with three ids, the fourth adult
    // gets the first one again.
    if (kind.rfind("kid", 0) == 0 && !kid_ids.empty()) {
        id = kid_ids[_next_kid % kid_ids.size()];
        ++_next_kid;
    } else {
        id = _ids[_next_adult % _ids.size()];
        ++_next_adult;
    }
    std::shared_ptr<Model> model = _model(id);
    if (!model) return {};
    auto r = std::make_unique<DriverRig>("Visitor_" + id);
    if (!r->setup(*model, BODY_SCALE)) return {};
    r->add_hair();
    if (r->model)
        for_meshes(r->model, [](MeshInstance* mi) {
            // A crowd's lashes and teeth cost a draw each and are never seen;
            // eyes and brows show only close to.
            const std::string& n = mi->name();
            if (n.rfind("Lashes", 0) == 0 || n.rfind("Teeth", 0) == 0) mi->set_visible(false);
            if (n.rfind("Eyes", 0) == 0 || n.rfind("Brows", 0) == 0) mi->set_visibility_range(0.0f, FACE_M);
            // Only the body and the clothes throw a shadow worth its extra draw.
            if (n.rfind("Body", 0) != 0 && n.rfind("Clothes", 0) != 0) mi->set_cast_shadow(false);
        });
    Node3D* holder = parent ? parent : this;
    // Ownership passes to the holder here; the raw pointer kept in the record is guarded by the
    // slot's rig_life.
    auto* rig = static_cast<DriverRig*>(holder->add_child(std::move(r)));
    rig->set_position(at);
    rig->set_rotation_euler({0.0f, yaw, 0.0f});

    uint32_t index;
    if (!_free.empty()) {
        // The slot freed last is reused first. Its generation was raised when it was freed, so the
        // handle made below differs from the ones given out before.
        index = _free.back();
        _free.pop_back();
    } else {
        index = static_cast<uint32_t>(_slots.size());
        _slots.emplace_back();
    }
    // Taken after the table has grown, because emplace_back can move the slots. The Person lives
    // on the heap, so pointers to it survive that growth.
    Slot& slot = _slots[index];
    slot.person = std::make_unique<Person>();
    // A weak reference: it does not keep the rig alive, it lets _slot notice that the rig went
    // with its parent.
    slot.rig_life = rig->life();
    Person& p = *slot.person;
    p.kind = kind;
    // Shifts the clock by 1.7 s per person already listed, so neighbours of one kind do not move
    // in step; the third person starts at 3.4 s.
    p.t0 = 1.7f * static_cast<float>(_list.size());
    p.seat_h = seat_h;
    p.id = id;
    p.rig = rig;
    p.yaw_to = yaw;
    // The prop must exist before the detail cap is laid, or it would miss the cap.
    _make_prop(p);
    _apply_detail(p);
    // The shoulder height of this body in its standing pose.
    Person standing = p;
    // No branch of pose_of handles "stand", so the copy gets the default upright pose, whose
    // values do not depend on sh. The measurement therefore does not feed on the figure it is
    // about to replace. An implausible reading leaves the default of 1.36.
    standing.kind = "stand";
    rig->pose(pose_of(standing, 0.0f));
    const float sh = rig->bone_pos("UpperArm.R").y;
    if (std::isfinite(sh) && sh > 0.2f) p.sh = sh;
    const VisitorHandle h{index, slot.gen};
    _list.push_back(h);
    // Posed at once, so a person first seen beyond POSE_M already has the right stance.
    _pose(p, p.t0);
    return h;
}

// add has already posed the person by kind, so the pose is repeated once the clip is set. The clip
// is not checked here: when it is not loaded, pose_of falls through to the kind.
VisitorHandle Tourists::add_clip(const std::string& clip, const glm::vec3& at, float yaw, const std::string& kind) {
    VisitorHandle h = add(kind, at, yaw);
    if (Person* p = entry(h)) {
        p->clip = clip;
        _pose(*p, p->t0);
    }
    return h;
}

// Fewer than two points make no loop and give an invalid handle before a rig is built.
VisitorHandle Tourists::add_mover(const std::string& kind, const std::vector<glm::vec3>& path, float speed,
                                  float start) {
    if (path.size() < 2) return {};
    VisitorHandle h = add(kind, path[0], 0.0f);
    Person* p = entry(h);
    if (!p) return h;
    p->path = path;
    float len = 0.0f;
    // The remainder brings the last point back to the first, so the closing leg counts: a triangle
    // with sides 3, 4 and 5 has a length of 12.
    for (size_t i = 0; i < path.size(); ++i)
        len += glm::distance(path[i], path[(i + 1) % path.size()]);
    p->path_len = len;
    p->speed = speed;
    // Keeps the fraction of the start, also for negative values: 1.25 becomes 0.25 and -0.25
    // becomes 0.75.
    float f = start - std::floor(start);
    p->along = f * len;
    // A zero step puts the walker at its starting point and turns it fully along its leg, without
    // the gradual turn used later.
    _walk(*p, 0.0f);
    _pose(*p, p->t0);
    return h;
}

// A loop wins over a clip and a clip over the plain kind. The seat height reaches only the last
// case, and a walker takes its facing from the path instead of p.yaw.
VisitorHandle Tourists::place(const PlacedPerson& p) {
    if (!p.loop.empty()) return add_mover(p.kind, p.loop, p.speed, p.start);
    if (!p.clip.empty()) return add_clip(p.clip, p.at, p.yaw, p.kind);
    return add(p.kind, p.at, p.yaw, p.seat_h);
}

// The returned function holds the bare pointer, so the registry must outlive it.
AddPerson Tourists::placer(Tourists* registry) {
    if (!registry) return {};
    return [registry](const PlacedPerson& p) { return registry->place(p).valid(); };
}

void Tourists::remove(VisitorHandle h) {
    Slot* s = _slot(h);
    if (!s) return;
    // The rig pointer has to be read before the record that holds it is reset. The handle goes
    // dead at once, even while a rig inside the tree still waits for its queued free.
    DriverRig* rig = s->person->rig;
    s->person.reset();
    ++s->gen;
    _free.push_back(h.slot);
    _list.erase(std::remove(_list.begin(), _list.end(), h), _list.end());
    if (!rig) return;
    if (rig->is_inside_tree()) {
        rig->queue_free();
    } else if (Node* parent = rig->parent()) {
        parent->remove_child(rig);
    }
}

void Tourists::_apply_detail(Person& p) const {
    if (!p.rig || !p.rig->model) return;
    // The body and the main clothes are the figure and stay as far as the
    // person does; everything else on it (hair, extra garments, worn things and
    // the prop in the hand) is capped, each keeping its own range within.
    auto figure = [](const std::string& n) { return n.rfind("Body", 0) == 0 || n.rfind("Clothes", 0) == 0; };
    // The walk starts at the rig and not at its model, because the prop hangs beside the model as
    // a child of the rig.
    for_meshes(p.rig, [&](MeshInstance* mi) {
        if (!figure(mi->name())) mi->set_visibility_cap(_detail_m);
    });
}

// Negative, zero and non-finite distances become 0, which stands for no cap. People added later
// get the value from add.
void Tourists::set_detail_m(float m) {
    const float want = std::isfinite(m) && m > 0.0f ? m : 0.0f;
    if (want == _detail_m) return;
    _detail_m = want;
    for (const VisitorHandle& h : people())
        if (Person* p = entry(h)) _apply_detail(*p);
}

// The prop becomes a child of the rig, not of a hand, so it follows the hands only because
// _place_prop moves it after a pose. Kinds without a prop leave p.prop null.
void Tourists::_make_prop(Person& p) {
    const std::string& k = p.kind;
    auto mesh = [&](std::shared_ptr<Mesh> m, std::shared_ptr<Material> mat, const std::string& name) {
        auto mi = std::make_unique<MeshInstance>(name, std::move(m));
        mi->set_material_override(std::move(mat));
        mi->set_visibility_range(0.0f, 40.0f);
        mi->set_cast_shadow(false);
        return mi;
    };
    std::unique_ptr<Node3D> prop;
    if (k == "selfie" || k == "photographer") {
        prop = mesh(_phone_mesh, _phone_mat, "Phone");
    } else if (k == "chai" || k == "vendor") {
        if (!_glass_mesh) {
            _glass_mesh = Primitives::cylinder(0.03f, 0.022f, 0.085f, 10);
            _tea_mat = lit({0.52f, 0.3f, 0.12f}, 0.2f);
        }
        prop = mesh(_glass_mesh, _tea_mat, "Glass");
    } else if (k == "sweep" || k == "chop") {
        // The handle and the head in their own colours on one mesh: one draw a tool.
        const bool axe = k == "chop";
        auto tool = std::make_shared<Mesh>();
        tool->name = axe ? "axe" : "broom";
        auto part = [&tool](const std::shared_ptr<Mesh>& m, const glm::vec3& at, const glm::vec3& col) {
            // The vertex count before this part is added is the offset for its indices. If the
            // handle has 40 vertices, index 0 of the head becomes 40; read after the push, the
            // offset would point past the head's own vertices.
            const uint32_t base = static_cast<uint32_t>(tool->positions.size());
            for (const glm::vec3& q : m->positions)
                tool->positions.push_back(q + at);
            tool->normals.insert(tool->normals.end(), m->normals.begin(), m->normals.end());
            tool->colors.insert(tool->colors.end(), m->positions.size(), glm::vec4(col, 1.0f));
            for (uint32_t i : m->indices)
                tool->indices.push_back(base + i);
        };
        part(Primitives::cylinder(0.014f, 0.016f, axe ? 0.78f : 1.25f, 6), glm::vec3(0.0f), {0.3f, 0.19f, 0.09f});
        if (axe)
            part(Primitives::box({0.05f, 0.14f, 0.2f}), {0.0f, 0.36f, -0.06f}, {0.45f, 0.46f, 0.48f});
        else
            part(Primitives::box({0.3f, 0.3f, 0.07f}), {0.0f, -0.74f, 0.0f}, {0.5f, 0.4f, 0.16f});
        tool->finalize();
        // White, so that the tint comes from the vertex colours of the two parts.
        auto painted = lit({1.0f, 1.0f, 1.0f}, 0.9f);
        painted->vertex_color = true;
        auto handle = std::make_unique<Node3D>(axe ? "Axe" : "Broom");
        handle->add_child(mesh(tool, painted, "Tool"));
        prop = std::move(handle);
    }
    if (prop) p.prop = static_cast<Node3D*>(p.rig->add_child(std::move(prop)));
}

// Reads the hand bones, so it must run after the rig has been posed. Hand positions and the prop's
// transform share the rig's frame.
void Tourists::_place_prop(Person& p) {
    if (!p.prop || !p.rig) return;
    DriverRig& r = *p.rig;
    const std::string& k = p.kind;
    auto put = [&](const glm::vec3& at, const glm::mat3& basis) {
        glm::mat4 xf(basis);
        xf[3] = glm::vec4(at, 1.0f);
        p.prop->set_transform(xf);
    };
    if (k == "sweep" || k == "chop") {
        const glm::vec3 hr = r.bone_pos("Hand.R"), hl = r.bone_pos("Hand.L");
        glm::vec3 axis;
        if (k == "sweep") {
            axis = hl - hr;
        } else {
            const float a = -1.6f * (hr.y - p.sh);
            const glm::vec3 v(0.0f, 0.25f, -1.0f);
            axis = {v.x, v.y * std::cos(a) - v.z * std::sin(a), v.y * std::sin(a) + v.z * std::cos(a)};
        }
        // Normalising a vector of no length would give NaN, so hands that nearly meet fall back to
        // an upright tool.
        axis = glm::length(axis) < 0.01f ? glm::vec3(0, 1, 0) : glm::normalize(axis);
        // The side vector comes from a cross product, which vanishes when both inputs are
        // parallel. Once the tool lies within about 18 degrees of the z axis, x serves as the
        // reference instead.
        const glm::vec3 ref =
            std::fabs(glm::dot(axis, glm::vec3(0, 0, -1))) > 0.95f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, -1);
        const glm::vec3 side = glm::normalize(glm::cross(axis, ref));
        const glm::vec3 third = glm::cross(side, axis);
        // The tool's length is its y axis. The broom's head sits at negative y and the sweep axis
        // runs from the right hand to the left, so the shift of -0.25 pushes the head out past the
        // right hand. The axe head is at positive y and is shifted the other way.
        const glm::vec3 centre = (hr + hl) * 0.5f + axis * (k == "sweep" ? -0.25f : 0.22f);
        put(centre, glm::mat3(side, axis, third));
    } else if (k == "chai") {
        // The identity basis keeps the glass upright in the rig's frame however the hand is
        // turned.
        put(r.bone_pos("Hand.R") + glm::vec3(0.0f, 0.065f, -0.045f), glm::mat3(1.0f));
    } else if (k == "vendor") {
        put(r.bone_pos("Hand.L") + glm::vec3(0.0f, 0.065f, -0.045f), glm::mat3(1.0f));
    } else if (k == "selfie") {
        put(r.bone_pos("Hand.R") + glm::vec3(-0.02f, 0.07f, -0.03f), Node3D::basis_from_euler({-0.2f, 0.25f, 0.1f}));
    } else if (k == "photographer") {
        put(r.bone_pos("Hand.R") + glm::vec3(-0.075f, 0.03f, -0.035f),
            Node3D::basis_from_euler({0.0f, 0.0f, PI / 2.0f}));
    }
}

// Moves the walker by distance along the loop and turns it gradually towards its leg, so the body
// rounds a corner while its path stays sharp. The length test also keeps fmod from dividing by
// zero.
void Tourists::_walk(Person& p, float dt) {
    if (p.path_len < 0.01f || p.path.size() < 2 || !p.rig) return;
    p.along = std::fmod(p.along + p.speed * dt, p.path_len);
    // fmod keeps the sign of its input, so walking backwards needs this: on a loop of 12, -0.5
    // becomes 11.5.
    if (p.along < 0.0f) p.along += p.path_len;
    float rest = p.along;
    const size_t n = p.path.size();
    size_t i = 0;
    // Uses up whole legs until the rest fits. With legs of 3, 4 and 5 and 8 walked, 5 and then 1
    // remain, so the walker is 1 along the closing leg. That last leg is not tested, which leaves
    // rounding excess to the clamp below.
    for (; i + 1 < n; ++i) {
        const float l = glm::distance(p.path[i], p.path[(i + 1) % n]);
        if (rest <= l) break;
        rest -= l;
    }
    const glm::vec3 a = p.path[i], b = p.path[(i + 1) % n];
    const float l = glm::distance(a, b);
    // Two equal points in a row have no direction; a fixed forward avoids a division by zero.
    const glm::vec3 dir = l > 1e-5f ? (b - a) / l : glm::vec3(0, 0, -1);
    const glm::vec3 at = a + dir * std::clamp(rest, 0.0f, l);
    p.yaw_to = std::atan2(-dir.x, -dir.z);
    const float now = yaw_of(p.rig);
    // Closes a share of the remaining turn that depends on elapsed time and not on the frame rate:
    // 0.1 s covers about half of it, in one step or in two of 0.05 s. A step of zero snaps to the
    // full turn.
    const float k = dt > 0.0f ? 1.0f - std::exp(-7.0f * dt) : 1.0f;
    set_world_place(p.rig, at, now + wrap_angle(p.yaw_to - now) * k);
}

// Works from the record and the time alone and changes neither, so the same input gives the same
// pose. Positions are in the rig's frame, with -z ahead and +x to the right. A loop comes first,
// then a loaded clip, then the kind.
PoseRecord Tourists::pose_of(const Person& p, float t) const {
    PoseRecord r;
    const DriverRig* rig = p.rig;
    const float hip_h = rig ? rig->hip_height : 0.95f;
    // The walk and the clips come first.
    if (p.has_path() && Clips::has("walk") && Clips::has("run")) {
        const std::string c = p.kind == "kid_run" ? "run" : "walk";
        // The ground covered by one cycle of the clip, scaled by hip height so longer legs take
        // longer strides. The phase comes from distance walked and not from time, which ties the
        // feet to the ground at different speeds. The floor of 0.3 keeps the division sound.
        const float stride = std::max(Clips::speed(c) * hip_h * Clips::length(c), 0.3f);
        r.clip = Clips::at_phase(c, p.along / stride, true);
        return r;
    }
    if (!p.clip.empty() && Clips::has(p.clip)) {
        r.clip = Clips::at_time(p.clip, t);
        return r;
    }
    // Standing hip height, 2.2 cm short of leg plus ankle, so the legs are not stretched to their
    // limit. Without a rig it is 0.98 - 0.022 = 0.958.
    const float hy = (rig ? rig->leg_len + rig->ankle_height : 0.98f) - 0.022f;
    const float a = rig ? rig->ankle_height : 0.08f;
    const float sh = p.sh, s = p.seat_h;
    // A slow rise and fall of 4 mm, added to the hips in most poses so that still people do not
    // look frozen.
    const float b = 0.004f * std::sin(1.4f * t);
    // An eased step from 0 to 1, flat outside its two edges. Subtracting a later step from an
    // earlier one gives a pulse that rises, holds and falls, which the timed kinds below use.
    auto S = [](float e0, float e1, float x) {
        const float u = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
        return u * u * (3.0f - 2.0f * u);
    };
    auto lerp = [](float u, float v, float k) { return u + (v - u) * k; };
    auto wrap = [](float x, float P) { return x - P * std::floor(x / P); };
    using glm::vec3;
    // Defaults for an upright person. The branches override what they need and inherit the rest,
    // and a kind without a branch, such as "clip", keeps them as they are.
    r.hips = vec3(0.01f * std::sin(0.31f * t), hy + b, 0.0f);
    r.lean = 0.0f;
    r.curl = 0.02f;
    r.foot_l = {-0.095f, a, 0.02f};
    r.foot_r = {0.095f, a, -0.02f};
    r.knee_out = 0.05f;
    r.elbow_out = 0.25f;
    r.grip_l = r.grip_r = 0.25f;
    const std::string& k = p.kind;
    if (k == "selfie") {
        // The same sway moves the hand and turns the head, so the face keeps with the phone.
        const float d = 0.03f * std::sin(0.8f * t);
        r.hand_r = vec3(0.18f + d, sh + 0.2f + 0.02f * std::sin(0.5f * t), -0.52f);
        r.hand_l = vec3(-0.26f, sh - 0.06f, -0.16f);
        r.grip_l = r.grip_r = 0.55f;
        r.elbow_out = 0.45f;
        r.head_yaw = -0.14f - 1.5f * d;
        r.head_pitch = 0.1f;
        r.roll = 0.05f;
        r.chest_roll = 0.06f;
        r.lean = -0.03f;
    } else if (k == "photographer") {
        // A cycle of 9 s: the phone is up until 5.6, comes down by 6.2, stays down until 8.2 and
        // is up again at 8.8. At 7 s w is 1, so with a shoulder of 1.36 the hands are at 1.14.
        const float c = wrap(t, 9.0f);
        const float w = S(5.6f, 6.2f, c) - S(8.2f, 8.8f, c);
        const float y = lerp(sh + 0.16f, sh - 0.22f, w), z = lerp(-0.34f, -0.27f, w);
        r.hand_r = vec3(0.075f, y, z);
        r.hand_l = vec3(-0.075f, y, z);
        r.grip_l = r.grip_r = 0.6f;
        r.elbow_out = lerp(0.55f, 0.3f, w);
        r.lean = lerp(0.05f, 0.02f, w);
        r.head_pitch = lerp(-0.02f, -0.3f, w);
        r.foot_l = {-0.11f, a, 0.05f};
        r.foot_r = {0.11f, a, -0.07f};
    } else if (k == "subject") {
        const float c = wrap(t, 11.0f);
        // A wave from second 7.0 to 9.4 of an 11 s cycle. w scales both the lift and the shaking,
        // so the hand eases in and out without a jump.
        const float w = S(0.0f, 0.4f, c - 7.0f) - S(2.0f, 2.4f, c - 7.0f);
        r.hand_l = vec3(-0.22f, hy + 0.08f, -0.05f);
        r.hand_r = vec3(0.27f + 0.07f * w * std::sin(8.0f * t), sh - 0.02f + 0.24f * w, -0.14f);
        r.grip_l = 0.7f;
        r.grip_r = lerp(0.6f, 0.0f, w);
        r.elbow_out = 0.75f;
        r.roll = -0.04f;
        r.chest_roll = 0.05f;
        r.hips = vec3(-0.03f, hy - 0.01f + b, 0.0f);
        r.head_pitch = 0.03f;
        r.head_yaw = 0.05f;
    } else if (k == "bench") {
        // The hips go 8.5 cm above the seat surface: a seat of 0.46 puts them at 0.545 before the
        // breathing is added.
        r.hips = vec3(0.0f, s + 0.085f + b, 0.05f);
        r.lean = -0.07f;
        r.curl = 0.1f;
        r.foot_l = {-0.12f, a, -0.36f};
        r.foot_r = {0.13f, a, -0.39f};
        r.hand_l = vec3(-0.15f, s + 0.19f, -0.24f);
        r.hand_r = vec3(0.15f, s + 0.19f, -0.26f);
        r.elbow_out = 0.2f;
        r.head_yaw = 0.45f * std::sin(0.23f * t);
        r.head_pitch = 0.04f;
    } else if (k == "rail") {
        r.hips = vec3(0.0f, hy - 0.015f + b, 0.1f);
        r.lean = 0.16f;
        r.curl = 0.08f;
        // The rail height is fixed and does not scale with the body, unlike hands placed from the
        // shoulder.
        r.hand_l = vec3(-0.21f, 1.03f, -0.36f);
        r.hand_r = vec3(0.21f, 1.03f, -0.36f);
        r.grip_l = r.grip_r = 0.5f;
        r.elbow_out = 0.35f;
        r.head_yaw = 0.5f * std::sin(0.19f * t);
        r.head_pitch = 0.05f + 0.06f * std::sin(0.13f * t);
        r.foot_l = {-0.11f, a, 0.16f};
        r.foot_r = {0.11f, a, 0.05f};
    } else if (k == "row") {
        const float w = std::sin(1.9f * t);
        r.hips = vec3(0.0f, 0.5f, 0.1f);
        r.lean = 0.3f + 0.07f * w;
        r.curl = 0.18f;
        r.hand_l = vec3(-0.17f, 0.52f, -0.38f - 0.1f * w);
        r.hand_r = vec3(0.17f, 0.52f, -0.38f - 0.1f * w);
        r.grip_l = r.grip_r = 0.7f;
        r.foot_l = {-0.11f, 0.185f, -0.46f};
        r.foot_r = {0.11f, 0.185f, -0.46f};
        r.knee_out = 0.25f;
        r.elbow_out = 0.4f;
        r.head_pitch = 0.05f;
    } else if (k == "warm") {
        // Drifts between holding the hands out (0) and rubbing them together (1) over about 14 s.
        // At 1 they are 12 cm apart, and their opposite signs make them slide past one another.
        const float q = S(0.6f, 0.9f, 0.5f * std::sin(0.45f * t) + 0.5f);
        r.hips = vec3(0.0f, s + 0.085f + b, 0.1f);
        r.lean = 0.22f;
        r.curl = 0.22f;
        r.foot_l = {-0.15f, a, -0.4f};
        r.foot_r = {0.15f, a, -0.43f};
        r.hand_l = vec3(-0.13f + 0.07f * q, s + 0.44f + 0.012f * q * std::sin(9.0f * t), -0.56f + 0.06f * q);
        r.hand_r = vec3(0.13f - 0.07f * q, s + 0.44f - 0.012f * q * std::sin(9.0f * t), -0.56f + 0.06f * q);
        r.grip_l = r.grip_r = 0.1f;
        r.knee_out = 0.3f;
        r.elbow_out = 0.25f;
        r.head_pitch = -0.16f;
        r.head_yaw = 0.35f * std::sin(0.17f * t);
    } else if (k == "warm_stand") {
        r.lean = 0.1f;
        r.hand_l = vec3(-0.15f, sh - 0.42f, -0.42f);
        r.hand_r = vec3(0.15f, sh - 0.42f, -0.44f);
        r.grip_l = r.grip_r = 0.05f;
        r.elbow_out = 0.3f;
        r.head_pitch = -0.22f;
    } else if (k == "sweep") {
        const float w = std::sin(2.4f * t);
        r.lean = 0.24f;
        r.curl = 0.16f;
        r.twist = 0.18f * w;
        // The right hand swings more than twice as far as the left, so the broom, laid through
        // both hands by _place_prop, tilts from side to side as it moves.
        r.hand_r = vec3(0.1f + 0.22f * w, sh - 0.52f, -0.38f);
        r.hand_l = vec3(-0.04f + 0.1f * w, sh - 0.22f, -0.24f);
        r.grip_l = r.grip_r = 0.9f;
        r.elbow_out = 0.4f;
        r.head_pitch = -0.3f;
        r.foot_l = {-0.14f, a, 0.1f};
        r.foot_r = {0.14f, a, -0.1f};
    } else if (k == "chop") {
        const float c = wrap(t, 2.6f);
        // Over 2.6 s the axe rises for 0.9 s, hangs until 1.05 and falls by 1.22, a stroke of 0.17
        // s. u is 0 at both ends of the cycle, so it repeats without a jump.
        const float u = S(0.0f, 0.9f, c) * (1.0f - S(1.05f, 1.22f, c));
        const float y = lerp(hy + 0.02f, sh + 0.42f, u), z = lerp(-0.5f, -0.05f, u);
        r.hand_r = vec3(0.05f, y + 0.05f, z);
        r.hand_l = vec3(-0.03f, y - 0.07f, z + 0.02f);
        r.grip_l = r.grip_r = 0.95f;
        r.lean = lerp(0.34f, -0.06f, u);
        r.curl = lerp(0.18f, 0.0f, u);
        r.elbow_out = 0.35f;
        r.head_pitch = lerp(-0.3f, 0.0f, u);
        r.foot_l = {-0.17f, a, 0.12f};
        r.foot_r = {0.17f, a, -0.1f};
        r.hips = vec3(0.0f, hy - 0.05f * (1.0f - u) + b, 0.0f);
    } else if (k == "hail") {
        const float w = std::sin(5.0f * t);
        r.hand_r = vec3(0.34f + 0.08f * w, sh + 0.42f, -0.2f);
        r.grip_r = 0.0f;
        r.elbow_out = 0.5f;
        r.head_yaw = 0.5f * std::sin(0.4f * t);
    } else if (k == "ride") {
        // The seat point is in the rig's frame, and hips, hands and feet are measured from it, so
        // another seat moves the whole pose.
        const vec3 q = p.seat.value_or(vec3(-0.38f, 0.69f, 0.12f));
        r.hips = q + vec3(0.0f, 0.085f + b, 0.03f);
        r.lean = -0.2f;
        r.curl = 0.14f;
        // The feet rest on the cabin floor, level with the driver's (half a metre under
        // the seat would put them through the floor and out under the sill).
        r.foot_l = q + vec3(-0.1f, -0.26f, -0.52f);
        r.foot_r = q + vec3(0.1f, -0.26f, -0.5f);
        r.hand_l = q + vec3(-0.13f, 0.2f, -0.3f);
        r.hand_r = q + vec3(0.13f, 0.2f, -0.32f);
        r.knee_out = 0.12f;
        r.elbow_out = 0.25f;
        r.head_yaw = 0.6f * std::sin(0.23f * t);
        r.head_pitch = 0.04f;
    } else if (k == "pillion") {
        const vec3 q = p.seat.value_or(vec3(0.0f, 0.81f, 0.62f));
        r.hips = q + vec3(0.0f, 0.08f + b, 0.0f);
        r.lean = 0.12f;
        r.curl = 0.16f;
        // The feet are set sideways from the rig's centre line and not from the seat point, one on
        // either side of the bike; their height and depth do follow the seat.
        r.foot_l = {-0.22f, q.y - 0.46f, q.z - 0.16f};
        r.foot_r = {0.22f, q.y - 0.46f, q.z - 0.16f};
        r.hand_l = q + vec3(-0.17f, 0.16f, -0.3f);
        r.hand_r = q + vec3(0.17f, 0.16f, -0.3f);
        r.knee_out = 0.3f;
        r.elbow_out = 0.3f;
        r.head_yaw = 0.5f * std::sin(0.21f * t);
    } else if (k == "boat_sit") {
        r.hips = vec3(0.0f, 0.5f + b, 0.06f);
        r.lean = -0.04f;
        r.curl = 0.12f;
        r.foot_l = {-0.12f, a + 0.125f, -0.36f};
        r.foot_r = {0.12f, a + 0.125f, -0.38f};
        r.hand_l = vec3(-0.15f, 0.62f, -0.22f);
        r.hand_r = vec3(0.4f, 0.66f, -0.02f);
        r.elbow_out = 0.3f;
        r.head_yaw = 0.7f * std::sin(0.27f * t);
        r.head_pitch = 0.05f;
    } else if (k == "pedal") {
        // The feet circle a point 0.19 high and 0.58 ahead with a radius of 7 cm, half a turn
        // apart through the opposite signs: at th = 0 the left is at z -0.51 and the right at
        // -0.65.
        const float th = 3.4f * t;
        r.hips = vec3(0.0f, s + 0.085f + b, 0.05f);
        r.lean = -0.1f;
        r.curl = 0.1f;
        r.foot_l = {-0.13f, 0.19f + 0.07f * std::sin(th), -0.58f + 0.07f * std::cos(th)};
        r.foot_r = {0.13f, 0.19f - 0.07f * std::sin(th), -0.58f - 0.07f * std::cos(th)};
        r.knee_up = 0.6f;
        r.hand_l = vec3(-0.15f, s + 0.19f, -0.24f);
        r.hand_r = vec3(0.15f, s + 0.19f, -0.26f);
        r.elbow_out = 0.2f;
        r.head_yaw = 0.6f * std::sin(0.21f * t + 1.0f);
        r.head_pitch = 0.04f;
    } else if (k == "vendor") {
        const float q = 0.5f + 0.5f * std::sin(0.9f * t);
        r.hand_l = vec3(-0.14f, sh - 0.36f, -0.36f);
        r.hand_r = vec3(0.2f, sh - 0.22f - 0.06f * q, -0.38f);
        r.grip_l = 0.6f;
        r.grip_r = 0.8f;
        r.elbow_out = 0.45f;
        r.lean = 0.06f;
        r.head_pitch = -0.22f;
        r.head_yaw = 0.1f;
    } else if (k == "chai") {
        const float c = wrap(t, 7.0f);
        // The sip: the glass goes up from 4.0 to 4.7 s, stays, and is down again at 6.3. The
        // head's sway fades by 1 - q, so the face is still while the glass is raised.
        const float q = S(4.0f, 4.7f, c) - S(5.6f, 6.3f, c);
        r.hand_r = vec3(lerp(0.16f, 0.05f, q), lerp(sh - 0.3f, sh + 0.13f, q), lerp(-0.26f, -0.17f, q));
        r.hand_l = vec3(-0.22f, hy + 0.06f, -0.04f);
        r.grip_l = r.grip_r = 0.6f;
        r.elbow_out = 0.45f;
        r.head_pitch = lerp(0.0f, 0.1f, q);
        r.head_yaw = 0.25f * std::sin(0.3f * t) * (1.0f - q);
        r.hips = vec3(0.02f, hy - 0.008f + b, 0.0f);
        r.roll = 0.03f;
    } else if (k == "pray") {
        // Starts at 0 and eases to 1 and back in about 14 s, driving lean, hands and head together
        // as one bow.
        const float q = 0.5f - 0.5f * std::cos(0.45f * t);
        r.lean = 0.04f + 0.13f * q;
        r.curl = 0.05f + 0.1f * q;
        r.hand_l = vec3(-0.055f, sh - 0.16f - 0.08f * q, -0.24f - 0.08f * q);
        r.hand_r = vec3(0.055f, sh - 0.16f - 0.08f * q, -0.24f - 0.08f * q);
        r.grip_l = r.grip_r = 0.0f;
        r.elbow_out = 0.6f;
        r.head_pitch = -0.06f - 0.2f * q;
        r.foot_l = {-0.085f, a, 0.0f};
        r.foot_r = {0.085f, a, 0.0f};
    }
    return r;
}

// The rig is posed first, because placing the prop reads the hand bones this pose has just moved.
void Tourists::_pose(Person& p, float t) {
    if (!p.rig) return;
    ++poses_done;
    p.rig->pose(pose_of(p, t));
    _place_prop(p);
}

void Tourists::process(double dt) { update(static_cast<float>(dt)); }

void Tourists::update(float dt) {
    // The clock runs on even when there is no camera, so poses resume at the current time and not
    // where they stopped.
    if (std::isfinite(dt) && dt > 0.0f) _clock += dt;
    const std::optional<glm::vec3> cam = camera_pos ? camera_pos() : std::nullopt;
    if (!cam) return;
    for (const VisitorHandle& h : people()) {
        Person* p = entry(h);
        if (!p || !p->rig) continue;
        const float d = glm::distance(p->rig->global_position(), *cam);
        const bool shown = d < show_m;
        if (p->rig->visible() != shown) {
            p->rig->set_visible(shown);
            // Things put on since the cap was laid get it as the person comes into view.
            if (shown && _detail_m > 0.0f) _apply_detail(*p);
        }
        // A hidden walker does not advance, so it reappears at the spot where it went out of
        // range.
        if (!shown) continue;
        // Walking comes before posing, since the walk clip takes its phase from the distance
        // covered. Between POSE_M and show_m a walker still moves along but keeps its last pose.
        if (p->has_path()) _walk(*p, dt);
        if (d < POSE_M) _pose(*p, static_cast<float>(_clock) + p->t0);
    }
}

} // namespace hv
