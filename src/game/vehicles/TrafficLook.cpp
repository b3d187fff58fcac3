/*
 * Turns vehicle models into one or two merged meshes per kind and draws every vehicle as instances
 * of them. The add functions walk a node tree, bake each primitive's place into its vertices and
 * its surface class and colour into its texture coordinates, then store the result in the kind's
 * slot and make its batches. After that, `show` sizes the batches and writes the instances,
 * passing over items whose kind holds no body, so a kind has to be added before it can appear.
 * Shader, packing and class numbers have to agree, since the shader decodes what `append` writes.
 */
#include "game/vehicles/TrafficLook.h"

#include <algorithm>
#include <cmath>

#include "engine/render/InstancedBatch.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Model.h"
#include "game/vehicles/VehicleCatalog.h"

namespace hv {

namespace {

// The surface class in uv.x, the packed colour in uv.y; the paint is the
// instance colour, the jacket and the tail-lamp glow the instance's floats.
const char* const FRAGMENT = R"(
void fragment(inout vec3 albedo, inout float alpha, inout vec3 emission, inout float roughness) {
    float cls = floor(v_uv.x + 0.5);
    float p = floor(v_uv.y + 0.5);
    vec3 c = vec3(floor(p / 4096.0), mod(floor(p / 64.0), 64.0), mod(p, 64.0)) / 63.0;
    if (cls > 0.5 && cls < 1.5) c = v_color.rgb;
    else if (cls > 1.5 && cls < 2.5) c = v_custom.rgb;
    albedo = to_linear(c);
    emission = vec3(0.0);
    if (cls > 2.5 && cls < 3.5) emission = to_linear(vec3(1.0, 0.95, 0.84)) * head_glow;
    else if (cls > 3.5) emission = to_linear(vec3(1.0, 0.06, 0.03)) * v_custom.w;
}
)";

bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// Matches whole names, case included. An unnamed or unknown material falls through to FIXED and so
// keeps its own packed colour.
TrafficLook::Surface surface_of(const std::string& material) {
    // The traffic's own models paint "BodyPaint", the garage's bikes "Paint".
    if (material == "BodyPaint" || material == "Paint") return TrafficLook::PAINT;
    if (material == "Jacket") return TrafficLook::JACKET;
    if (material == "HeadLamp") return TrafficLook::HEAD_LAMP;
    if (material == "TailLamp") return TrafficLook::TAIL_LAMP;
    return TrafficLook::FIXED;
}

// Appends one primitive, placed by xf, with its surface class and colour in its uvs.
// A material given overrides the primitive's own.
void append(Mesh& out, const Mesh& in, const glm::mat4& xf, const Material* over = nullptr) {
    if (in.empty()) return;
    const Material* material = over ? over : in.material.get();
    const std::string mat = material ? material->name : std::string();
    const TrafficLook::Surface cls = surface_of(mat);
    // A primitive without a material becomes light grey; its class is FIXED, because its name is
    // empty.
    const glm::vec3 albedo = material ? glm::vec3(material->albedo) : glm::vec3(0.8f);
    // Every vertex of the primitive gets the same pair, so interpolation across a triangle can't
    // blend two classes or two packed colours. The primitive's own texture coordinates are not
    // carried over.
    const glm::vec2 uv(float(cls), TrafficLook::pack_colour(albedo));
    // The inverse transpose keeps normals perpendicular to their surface when a node is scaled
    // unevenly; the plain matrix would tilt them.
    const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(xf)));
    // Taken before any vertex is pushed: the primitive's indices count from its own first vertex
    // and must be shifted past those already merged.
    const uint32_t base = static_cast<uint32_t>(out.positions.size());
    for (size_t i = 0; i < in.positions.size(); ++i) {
        out.positions.push_back(glm::vec3(xf * glm::vec4(in.positions[i], 1.0f)));
        const glm::vec3 n = i < in.normals.size() ? in.normals[i] : glm::vec3(0, 1, 0);
        const glm::vec3 t = nm * n;
        // Normalising a zero-length normal would give NaN, so a degenerate one points up instead.
        out.normals.push_back(glm::length(t) > 1e-6f ? glm::normalize(t) : glm::vec3(0, 1, 0));
        out.uvs.push_back(uv);
    }
    // A primitive without indices lists its triangles in vertex order; it gets running indices so
    // that it can share a mesh with indexed ones.
    if (in.indices.empty()) {
        for (size_t i = 0; i < in.positions.size(); ++i)
            out.indices.push_back(base + static_cast<uint32_t>(i));
    } else {
        for (uint32_t ix : in.indices)
            out.indices.push_back(base + ix);
    }
}

} // namespace

TrafficLook::TrafficLook(std::string name) : Node3D(std::move(name)) {
    _material = Material::shader("traffic", FRAGMENT);
    _material->roughness = 0.55f;
    _material->metallic = 0.1f;
    // The starting glow of the head lamps, in force until `set_head_glow` is called.
    _material->set_float("head_glow", 0.25f);
}

TrafficLook::~TrafficLook() = default;

// Six bits a channel, red highest. Colour (1, 0.5, 0) gives 63, 32 and 0, so 63 * 4096 + 32 * 64 +
// 0 = 260096. The largest value is 262143, well inside the whole numbers a float holds exactly, so
// nothing is lost on the way to the shader.
float TrafficLook::pack_colour(const glm::vec3& c) {
    auto q = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 63.0f)); };
    return float(q(c.r) * 4096 + q(c.g) * 64 + q(c.b));
}

// Undoes `pack_colour` to the nearest of 64 levels: 260096 comes back as 63, 32 and 0, and the
// green that went in as 0.5 returns as 32 / 63, about 0.508.
glm::vec3 TrafficLook::unpack_colour(float packed) {
    const int p = static_cast<int>(std::lround(packed));
    return glm::vec3(float(p / 4096), float((p / 64) % 64), float(p % 64)) / 63.0f;
}

namespace {

// Each node's place in a model, the wheel it belongs to (-1: the body), whether
// it is part of the rider, and the nodes in the order visited.
struct Walk {
    std::vector<glm::mat4> global;
    std::vector<int> wheel_of;
    std::vector<char> rider_of;
    // Parents come before their children, and nodes not reached from a root are absent.
    std::vector<int> order;
};

// Goes down from the roots with an explicit stack. A child is pushed only once its parent has been
// handled, so the parent's place, wheel and rider mark are ready to be inherited.
Walk walk(const Model& model) {
    const auto& nodes = model.nodes();
    const size_t n = nodes.size();
    Walk wk;
    wk.global.assign(n, glm::mat4(1.0f));
    wk.wheel_of.assign(n, -1);
    wk.rider_of.assign(n, 0);
    std::vector<char> seen(n, 0);
    std::vector<int> stack;
    for (size_t i = 0; i < n; ++i)
        if (nodes[i].parent < 0) stack.push_back(static_cast<int>(i));
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        // A node listed by two parents can be on the stack twice; the second time it is dropped
        // here.
        if (i < 0 || static_cast<size_t>(i) >= n || seen[size_t(i)]) continue;
        seen[size_t(i)] = 1;
        wk.order.push_back(i);
        const auto& info = nodes[static_cast<size_t>(i)];
        const int p = info.parent;
        wk.global[size_t(i)] = p >= 0 && size_t(p) < n ? wk.global[size_t(p)] * info.local : info.local;
        wk.wheel_of[size_t(i)] = p >= 0 && size_t(p) < n ? wk.wheel_of[size_t(p)] : -1;
        // Overrides the inherited wheel, so a wheel node nested under another starts a wheel of
        // its own, and whatever hangs below it belongs to the nearer one.
        if (starts_with(info.name, "Wheel_")) wk.wheel_of[size_t(i)] = i;
        wk.rider_of[size_t(i)] =
            (p >= 0 && size_t(p) < n && wk.rider_of[size_t(p)]) || info.name == TrafficLook::RIDER_PART;
        // A malformed file could loop its tree; a node is visited once.
        for (int c : info.children)
            if (c >= 0 && size_t(c) < n && !seen[size_t(c)]) stack.push_back(c);
    }
    return wk;
}

// Appends the named part of a model and everything under it, its own place
// moved to `at`, leaving out the surfaces of material `skip` or keeping only
// those of `only` (each "" for none). False when the model has no such part.
bool append_part(Mesh& out, const Model& model, const std::string& part, const glm::mat4& at,
                 const std::string& skip = "", const std::string& only = "", const Material* over = nullptr) {
    const int root = model.find_node(part);
    const auto& nodes = model.nodes();
    if (root < 0 || size_t(root) >= nodes.size()) return false;
    const Walk wk = walk(model);
    // Cancels the part's own place in its model, so the part's origin lands on `at` and its
    // children keep their offsets from it. With the part at height 1.0, a child at 1.5 and `at`
    // the identity, the child ends up at 0.5.
    const glm::mat4 back = at * glm::inverse(wk.global[size_t(root)]);
    for (int i : wk.order) {
        bool under = false;
        // Climbs from the node towards its root looking for the part; the hop limit ends the climb
        // if the parent links form a loop.
        for (int a = i, hops = 0; a >= 0 && size_t(a) < nodes.size() && hops <= int(nodes.size());
             a = nodes[size_t(a)].parent, ++hops)
            if (a == root) {
                under = true;
                break;
            }
        const auto& info = nodes[size_t(i)];
        if (!under || info.mesh < 0 || size_t(info.mesh) >= model.meshes().size()) continue;
        for (const auto& prim : model.meshes()[size_t(info.mesh)]) {
            if (!prim) continue;
            const std::string mat = prim->material ? prim->material->name : std::string();
            // Both filters compare the primitive's own material name, even when `over` replaces
            // the material for classing and colour.
            if ((!skip.empty() && mat == skip) || (!only.empty() && mat != only)) continue;
            append(out, *prim, back * wk.global[size_t(i)], over);
        }
    }
    // True means only that the part exists. The filters may have left nothing to append, so
    // callers look at the mesh's positions.
    return true;
}

} // namespace

bool TrafficLook::add_extras_kind(int k, const Node3D& root) {
    if (k < 0 || k >= KIND_COUNT) return false;
    auto body = std::make_shared<Mesh>();
    // Depth first, noting whether each node is inside an add-on holder.
    std::vector<std::pair<const Node*, bool>> stack{{&root, false}};
    while (!stack.empty()) {
        const auto [n, inside_parent] = stack.back();
        stack.pop_back();
        // Once a holder is met, the flag passes down to everything beneath it, however deep.
        const bool inside = inside_parent || n->name() == "Extras" || starts_with(n->name(), "ExtrasOn");
        if (const auto* mi = dynamic_cast<const MeshInstance*>(n); mi && inside && mi->mesh()) {
            append(*body, *mi->mesh(), VehicleCatalog::node_xf(&root, mi), mi->material_override().get());
        }
        for (const auto& c : n->children())
            stack.push_back({c.get(), inside});
    }
    // Returns before the kind's slot is touched, so a failed call leaves the slot as it was.
    if (body->positions.empty() || !body->finalize()) return false;
    body->name = "traffic_extras";
    // Flag cloth is a single sheet, seen from both sides.
    if (!_extras_material) {
        // Made at the first extras kind and shared by later ones. It is a copy because setting
        // double-sided on `_material` itself would change the other bodies too.
        _extras_material = std::make_shared<Material>(*_material);
        _extras_material->double_sided = true;
    }
    _set_body_kind(k, body, _extras_material);
    return true;
}

void TrafficLook::_set_body_kind(int k, const std::shared_ptr<Mesh>& body, const std::shared_ptr<Material>& material) {
    body->material = material;
    // A fresh record has no wheel mesh and no wheel places, so `show` counts no wheel instances
    // for this kind.
    KindMeshes km;
    km.body = body;
    _kinds[size_t(k)] = km;
    if (!_body[size_t(k)]) {
        auto* b = add<InstancedBatch>("Bodies" + std::to_string(k), body);
        b->set_material(material);
        _body[size_t(k)] = b;
    }
}

namespace {

// The surfaces of one material in a part, in the part's frame and centred on
// their bounds, classed as paint; null when there are none.
std::shared_ptr<Mesh> surfaces_of(const Model& model, const std::string& part, const std::string& material,
                                  glm::vec3* centre) {
    // `append_part` reads an empty `only` as no filter, so without this check an empty name would
    // gather every surface of the part.
    if (material.empty()) return nullptr;
    auto body = std::make_shared<Mesh>();
    // Lends only its name and albedo while the vertices are written; the name makes `surface_of`
    // class the surfaces as PAINT. The mesh keeps no pointer to it, so a local is enough.
    Material paint;
    paint.name = "Paint";
    if (!append_part(*body, model, part, glm::mat4(1.0f), "", material, &paint) || body->positions.empty())
        return nullptr;
    Aabb box;
    for (const glm::vec3& p : body->positions)
        box.expand(p);
    // The middle of the bounding box, not the average of the vertices, so densely modelled areas
    // don't pull it. Bounds from 1.4 to 1.8 in height give 1.6, and the vertices then run from
    // -0.2 to 0.2.
    const glm::vec3 c = (box.min + box.max) * 0.5f;
    for (glm::vec3& p : body->positions)
        p -= c;
    if (centre) *centre = c;
    return body;
}

} // namespace

// Builds the merged surfaces just to measure them and drops them again, so it costs a full walk of
// the model. `centre` is written only on success.
bool TrafficLook::surface_centre(const Model& model, const std::string& part, const std::string& material,
                                 glm::vec3* centre) {
    return surfaces_of(model, part, material, centre) != nullptr;
}

bool TrafficLook::add_surface_kind(int k, const Model& model, const std::string& part, const std::string& material,
                                   glm::vec3* centre) {
    if (k < 0 || k >= KIND_COUNT) return false;
    // Classed as paint, so each instance wears its own colour.
    std::shared_ptr<Mesh> body = surfaces_of(model, part, material, centre);
    if (!body || !body->finalize()) return false;
    body->name = "traffic_" + material;
    _set_body_kind(k, body, _material);
    return true;
}

bool TrafficLook::add_kind(int k, const Model& model, bool with_rider, const std::vector<Piece>& pieces) {
    if (k < 0 || k >= KIND_COUNT) return false;
    const auto& nodes = model.nodes();
    const size_t n = nodes.size();
    const Walk wk = walk(model);
    const std::vector<glm::mat4>& global = wk.global;
    const std::vector<int>& wheel_of = wk.wheel_of;
    const std::vector<char>& rider_of = wk.rider_of;
    const std::vector<int>& order = wk.order;
    KindMeshes km;
    auto body = std::make_shared<Mesh>();
    auto wheel = std::make_shared<Mesh>();
    // Only the first wheel met supplies geometry. The others give just their places and are drawn
    // with that same mesh, so a model's wheels are taken to be alike.
    int first_wheel = -1;
    for (int i : order) {
        const auto& info = nodes[size_t(i)];
        // Noted before the mesh check below, so a wheel node that is an empty holder for child
        // meshes still gets its place.
        if (wheel_of[size_t(i)] == i) {
            km.wheels.push_back(global[size_t(i)]);
            if (first_wheel < 0) first_wheel = i;
        }
        if (info.mesh < 0 || size_t(info.mesh) >= model.meshes().size()) continue;
        if (!with_rider && rider_of[size_t(i)]) continue;
        const int w = wheel_of[size_t(i)];
        for (const auto& prim : model.meshes()[size_t(info.mesh)]) {
            if (!prim) continue;
            if (w < 0)
                append(*body, *prim, global[size_t(i)]);
            else if (w == first_wheel)
                append(*wheel, *prim, glm::inverse(global[size_t(w)]) * global[size_t(i)]);
        }
    }
    // The first name found wins. With neither, `head_lamp` keeps its default and `has_head_lamp`
    // stays false.
    for (const char* lamp : {"HeadlightL", "Headlight"}) {
        const int h = model.find_node(lamp);
        if (h >= 0 && size_t(h) < n) {
            km.head_lamp = glm::vec3(global[size_t(h)][3]);
            km.has_head_lamp = true;
            break;
        }
    }
    // Merged before the body is finalized, so pieces share the body's single draw. A part the
    // other model lacks adds nothing and is no failure.
    for (const Piece& pc : pieces)
        if (pc.model) append_part(*body, *pc.model, pc.part, pc.at, pc.skip);
    if (body->positions.empty() || !body->finalize()) return false;
    body->name = "traffic_body";
    body->material = _material;
    if (!wheel->positions.empty() && wheel->finalize()) {
        wheel->name = "traffic_wheel";
        wheel->material = _material;
        km.wheel = wheel;
    } else {
        // Without a wheel mesh the places must go too, since `show` counts wheel instances by
        // them.
        km.wheels.clear();
    }
    km.body = body;
    _kinds[size_t(k)] = km;
    if (!_body[size_t(k)]) {
        auto* b = add<InstancedBatch>("Bodies" + std::to_string(k), body);
        b->set_material(_material);
        _body[size_t(k)] = b;
    }
    if (km.wheel && !_wheel[size_t(k)]) {
        auto* b = add<InstancedBatch>("Wheels" + std::to_string(k), km.wheel);
        b->set_material(_material);
        _wheel[size_t(k)] = b;
    }
    return true;
}

// Works in two passes, because the batches need their sizes before instances are written. Two
// vehicles of a four-wheeled kind ask for 2 bodies and 8 wheels.
void TrafficLook::show(const std::vector<Item>& items) {
    std::array<size_t, KIND_COUNT> bodies{}, wheels{};
    for (const Item& it : items)
        if (has_kind(it.kind)) {
            ++bodies[size_t(it.kind)];
            wheels[size_t(it.kind)] += _kinds[size_t(it.kind)].wheels.size();
        }
    for (int k = 0; k < KIND_COUNT; ++k) {
        // Runs for kinds with no items as well: their count becomes 0, which clears the vehicles
        // shown last time.
        if (_body[size_t(k)]) _body[size_t(k)]->set_instance_count(bodies[size_t(k)]);
        if (_wheel[size_t(k)]) _wheel[size_t(k)]->set_instance_count(wheels[size_t(k)]);
        // The tallies are reused as write positions in the second pass, so they start again from
        // zero.
        bodies[size_t(k)] = 0;
        wheels[size_t(k)] = 0;
    }
    for (const Item& it : items) {
        if (!has_kind(it.kind)) continue;
        const size_t k = size_t(it.kind);
        InstancedBatch::Instance inst;
        inst.transform = it.xf;
        inst.color = glm::vec4(it.paint, 1.0f);
        inst.custom = glm::vec4(it.jacket, it.tail_glow);
        // `has_kind` is enough of a guard here, as each add function that fills a kind's body also
        // makes sure its batch exists.
        _body[k]->set_instance(bodies[k]++, inst);
        if (!_wheel[k]) continue;
        const float c = std::cos(-it.spin), s = std::sin(-it.spin);
        // Turning about the axle (x): the wheel's own rotation by -spin.
        glm::mat4 turn(1.0f);
        // Matrices are indexed column first. At a quarter turn of `spin`, c is 0 and s is -1, so
        // the top of the wheel (+y) moves to -z.
        turn[1][1] = c;
        turn[1][2] = s;
        turn[2][1] = -s;
        turn[2][2] = c;
        InstancedBatch::Instance w;
        for (const glm::mat4& rest : _kinds[k].wheels) {
            // Read from right to left: spin about the hub, move to the wheel's place in the model,
            // then to the vehicle's place in the world. Turning after `rest` would swing the wheel
            // round the model's origin.
            w.transform = it.xf * rest * turn;
            _wheel[k]->set_instance(wheels[k]++, w);
        }
    }
}

// The glow is a value on the material rather than on the instances, so one call changes it without
// `show` running again; tail lamps differ by vehicle and travel in each instance.
void TrafficLook::set_head_glow(float glow) { _material->set_float("head_glow", glow); }

float TrafficLook::head_glow() const { return _material->get_float("head_glow", 0.0f); }

// Counts the batches that were really made, so a kind without wheels adds one rather than two.
int TrafficLook::batch_count() const {
    int c = 0;
    for (int k = 0; k < KIND_COUNT; ++k)
        c += (_body[size_t(k)] ? 1 : 0) + (_wheel[size_t(k)] ? 1 : 0);
    return c;
}

} // namespace hv
