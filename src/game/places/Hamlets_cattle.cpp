// The villages' tethered cattle: each kind's model read once and flattened into
// three vertex-coloured meshes (the still body with its legs, the head with its
// neck, the tail), the bodies drawn with each village's painted work, every
// village's heads and tails of a kind as one instanced batch of each, and the heads and tails of the animals near the camera moved
// every frame: a cow grazes now and then, a buffalo only looks about.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Model.h"
#include "game/places/Hamlets.h"
#include "game/terrain/Stonework.h"

namespace hv {

// Splits each kind's model by node into body, head and tail, and keeps the result in `_herds`,
// where a failed kind stays as a null entry. `_commit_cattle` has to run first: it writes the
// still bodies into the painted work and hands the animals it places their batches and slots.
// `_pose_cattle` then rewrites transforms through those same pointers and slots. Both place a part
// as the animal's transform times its rest matrix, because `_herd` stores head and tail vertices
// relative to their own node.
struct Hamlets::Herd {
    std::shared_ptr<Mesh> body, head, tail; // head and tail null when the model has no such part
    // Where the Head and Tail nodes sit in the model. `_herd` takes this out of the part's
    // vertices, so a draw must multiply it back in or the part lands at the animal's origin.
    glm::mat4 head_rest{1.0f}, tail_rest{1.0f};
};

namespace {

// Holds 0 below a and 1 above b; the two must differ, since their difference is the divisor. With
// 0.55 and 0.9, x = 0.725 gives u = 0.5 and returns 0.5.
float smoothstep(float a, float b, float x) {
    const float u = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return u * u * (3.0f - 2.0f * u);
}

// Made on the first call and shared from then on. The base is white because `merge` has already
// folded each source material's albedo into the vertex colours.
std::shared_ptr<Material> cattle_mat() {
    static std::shared_ptr<Material> m;
    if (!m) {
        m = Material::standard(glm::vec4(1.0f));
        m->name = "ham_cattle";
        m->vertex_color = true;
        m->roughness = 0.95f;
    }
    return m;
}

// Appends every primitive of a part, placed by `xf`, coloured by its own material.
void merge(Mesh& out, const std::vector<std::shared_ptr<Mesh>>& prims, const glm::mat4& xf) {
    // Normals need the inverse transpose: under uneven scale the plain matrix would tilt them off
    // the surface.
    const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(xf)));
    for (const auto& m : prims) {
        if (!m || m->positions.empty()) continue;
        const glm::vec4 col = m->material ? m->material->albedo : glm::vec4(1.0f);
        // Taken before this primitive adds vertices: its indices count from zero and must be
        // shifted past what earlier primitives left in `out`.
        const uint32_t base = static_cast<uint32_t>(out.positions.size());
        for (size_t i = 0; i < m->positions.size(); ++i) {
            out.positions.push_back(glm::vec3(xf * glm::vec4(m->positions[i], 1.0f)));
            const glm::vec3 n = i < m->normals.size() ? m->normals[i] : glm::vec3(0, 1, 0);
            out.normals.push_back(glm::normalize(nm * n));
            glm::vec4 c = i < m->colors.size() ? m->colors[i] * col : col;
            c.a = 1.0f;
            out.colors.push_back(c);
        }
        if (m->indices.empty()) {
            for (uint32_t i = 0; i < m->positions.size(); ++i)
                out.indices.push_back(base + i);
        } else {
            for (uint32_t i : m->indices)
                if (i < m->positions.size()) out.indices.push_back(base + i);
        }
    }
}

std::shared_ptr<Mesh> finish(std::shared_ptr<Mesh> m, const std::string& name) {
    if (m->positions.empty()) return nullptr;
    m->name = name;
    m->material = cattle_mat();
    m->finalize();
    return m;
}

} // namespace

const Hamlets::Herd* Hamlets::_herd(const std::string& kind) {
    auto it = _herds.find(kind);
    if (it != _herds.end()) return it->second.get();
    // The entry starts null and is filled only at the end, so a kind that fails is neither loaded
    // nor warned about again: later calls stop at the lookup above.
    std::shared_ptr<Herd>& h = _herds[kind];
    const std::string path = std::string(ANIMAL_DIR) + kind + ".glb";
    if (!Vfs::main().exists(path)) {
        Log::warning("hamlets: " + path + " missing - no " + kind + " in the yards");
        return nullptr;
    }
    auto model = Model::load(path);
    if (!model) return nullptr;
    const auto& nodes = model->nodes();
    // Each node's place in the model, parents first where the file lists them so.
    std::vector<glm::mat4> global(nodes.size(), glm::mat4(1.0f));
    std::vector<bool> done(nodes.size(), false);
    // Composes local matrices up the parent chain, keeping each result so shared ancestors are
    // worked out once. A negative parent ends the chain with identity, and the depth limit stops a
    // chain that loops.
    std::function<glm::mat4(int, int)> place = [&](int i, int depth) -> glm::mat4 {
        if (i < 0 || size_t(i) >= nodes.size() || depth > Model::MAX_NODE_DEPTH) return glm::mat4(1.0f);
        if (!done[size_t(i)]) {
            global[size_t(i)] = place(nodes[size_t(i)].parent, depth + 1) * nodes[size_t(i)].local;
            done[size_t(i)] = true;
        }
        return global[size_t(i)];
    };
    const int head = model->find_node("Head"), tail = model->find_node("Tail");
    auto under = [&](int i, int part) {
        for (int d = 0; i >= 0 && d <= Model::MAX_NODE_DEPTH; ++d, i = nodes[size_t(i)].parent)
            if (i == part) return true;
        return false;
    };
    auto body = std::make_shared<Mesh>(), hm = std::make_shared<Mesh>(), tm = std::make_shared<Mesh>();
    auto herd = std::make_shared<Herd>();
    if (head >= 0) herd->head_rest = place(head, 0);
    if (tail >= 0) herd->tail_rest = place(tail, 0);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const int mi = nodes[i].mesh;
        if (mi < 0 || size_t(mi) >= model->meshes().size()) continue;
        const glm::mat4 g = place(int(i), 0);
        // Dividing out the rest makes the node's origin the pivot that a later turn swings about.
        // Head is tested first, so a tail node beneath the head would go with the head.
        if (head >= 0 && under(int(i), head))
            merge(*hm, model->meshes()[size_t(mi)], glm::inverse(herd->head_rest) * g);
        else if (tail >= 0 && under(int(i), tail))
            merge(*tm, model->meshes()[size_t(mi)], glm::inverse(herd->tail_rest) * g);
        else
            merge(*body, model->meshes()[size_t(mi)], g);
    }
    herd->body = finish(body, kind + "_body");
    herd->head = finish(hm, kind + "_head");
    herd->tail = finish(tm, kind + "_tail");
    if (!herd->body && !herd->head) {
        Log::warning("hamlets: " + path + " has nothing to draw - no " + kind + " in the yards");
        return nullptr;
    }
    h = herd;
    return h.get();
}

void Hamlets::_commit_cattle(const std::vector<size_t>& animals, Stonework& painted, Node3D* root) {
    if (animals.empty()) return;
    // The kinds in the order they first appear in this village.
    std::vector<std::string> kinds;
    for (size_t i : animals)
        if (std::find(kinds.begin(), kinds.end(), cattle[i].kind) == kinds.end()) kinds.push_back(cattle[i].kind);
    for (const std::string& kind : kinds) {
        const Herd* herd = _herd(kind);
        if (!herd) continue;
        std::string name = kind;
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        auto* node = root->add<Node3D>(name);
        auto batch = [&](const char* part, const std::shared_ptr<Mesh>& mesh) -> InstancedBatch* {
            if (!mesh) return nullptr;
            auto* b = node->add<InstancedBatch>(part, mesh);
            b->set_visibility_range(0.0f, CATTLE_M);
            b->set_visibility_range_to_bounds(true);
            return b;
        };
        InstancedBatch* head = batch("Head", herd->head);
        InstancedBatch* tail = batch("Tail", herd->tail);
        size_t n = 0;
        for (size_t i : animals) {
            Cattle& c = cattle[i];
            if (c.kind != kind) continue;
            InstancedBatch::Instance inst;
            // Slots count only this kind within this call: cow, buffalo, cow gives the cows 0 and
            // 1 and the buffalo 0. The batch pointers are raw, so the batches must outlive the
            // calls to `_pose_cattle`.
            c.slot = n++;
            c.head = head;
            c.tail = tail;
            // The body never moves: it goes in with the village's painted work.
            if (herd->body)
                painted.add_triangles("ham_paint", herd->body->positions, herd->body->normals, herd->body->colors,
                                      herd->body->indices, c.xf);
            for (auto [part, m] : {std::pair{head, herd->head_rest}, std::pair{tail, herd->tail_rest}}) {
                if (!part) continue;
                part->set_instance_count(n);
                inst.transform = c.xf * m;
                part->set_instance(c.slot, inst);
            }
        }
    }
}

void Hamlets::_pose_cattle(const glm::vec3& cp, float t) {
    for (Cattle& c : cattle) {
        if (!c.head) continue;
        // Animals beyond the range keep the last pose written, at first the rest pose.
        if (glm::distance(glm::vec3(c.xf[3]), cp) >= POSE_M) continue;
        const Herd* herd = _herd(c.kind);
        if (!herd) continue;
        const float tt = t + c.t0;
        // Grazing starts once the sine passes 0.1 and is full from 0.8: in a cycle of about 29.9
        // of tt, the head is lowered for about 14 and fully down for about 6.
        const float graze = c.graze ? smoothstep(0.55f, 0.9f, (std::sin(0.21f * tt) + 1.0f) / 2.0f) : 0.0f;
        // The looking about fades as the head goes down, leaving only the small nod at full graze.
        const glm::vec3 head(-0.75f * graze + 0.04f * std::sin(0.9f * tt),
                             0.25f * std::sin(0.37f * tt) * (1.0f - graze), 0.0f);
        // The turn stands rightmost so that it acts in the head's own frame, before the rest and
        // the animal's transform place it.
        c.head->set_instance_transform(c.slot, c.xf * herd->head_rest * glm::mat4(Node3D::basis_from_euler(head)));
        if (c.tail) {
            // The slower sine gates the swish: below -0.6 its factor is 0 and the tail hangs
            // still.
            const glm::vec3 tail(
                0.0f, 0.0f, 0.35f * std::sin(2.3f * tt) * smoothstep(0.2f, 0.9f, (std::sin(0.5f * tt) + 1.0f) / 2.0f));
            c.tail->set_instance_transform(c.slot, c.xf * herd->tail_rest * glm::mat4(Node3D::basis_from_euler(tail)));
        }
    }
}

} // namespace hv
