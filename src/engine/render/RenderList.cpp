#include "engine/render/RenderList.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/SceneTree.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Skeleton.h"

namespace hv {

namespace {

struct Frustum {
    glm::vec4 planes[6];
    explicit Frustum(const glm::mat4& m) {
        glm::mat4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
    }
    bool intersects(const Aabb& b) const {
        if (b.empty()) return false;
        for (const auto& p : planes) {
            glm::vec3 n(p);
            glm::vec3 v((n.x >= 0) ? b.max.x : b.min.x, (n.y >= 0) ? b.max.y : b.min.y, (n.z >= 0) ? b.max.z : b.min.z);
            if (glm::dot(n, v) + p.w < 0.0f) return false;
        }
        return true;
    }
};

using Run = std::pair<std::vector<Node*>::const_iterator, std::vector<Node*>::const_iterator>;
// The world's share of the tree's drawables: from the world itself up to
// the first node after its subtree in tree order (the next sibling of the
// world or of its nearest ancestor that has one).
Run world_run(const Node* world) {
    const std::vector<Node*>& all = world->tree()->drawables();
    auto begin = std::lower_bound(all.begin(), all.end(), world, SceneTree::tree_before);
    const Node* after = nullptr;
    for (const Node* n = world; n->parent() && !after; n = n->parent())
        after = n->parent()->child(size_t(n->index_in_parent()) + 1);
    auto end = after ? std::lower_bound(begin, all.end(), after, SceneTree::tree_before) : all.end();
    return {begin, end};
}

const Camera* find_camera(Node* n) {
    if (n->has_kind(Node::KIND_CAMERA)) return static_cast<Camera*>(n);
    for (const auto& ch : n->children())
        if (const Camera* c = find_camera(ch.get())) return c;
    return nullptr;
}

// The first camera under the world in tree order, from the tree's list when
// the world is in one.
const Camera* world_camera(Node* world) {
    if (!world->tree()) return find_camera(world);
    auto [it, end] = world_run(world);
    for (; it != end; ++it)
        if ((*it)->has_kind(Node::KIND_CAMERA)) return static_cast<Camera*>(*it);
    return nullptr;
}

struct Gather {
    RenderList& list;
    const Material& fallback;
    std::vector<VisualInstance*> visuals;
    std::vector<const Light*> lights;

    void take(Node* n) {
        if (n->has_kind(Node::KIND_VISUAL)) visuals.push_back(static_cast<VisualInstance*>(n));
        if (n->has_kind(Node::KIND_LIGHT)) lights.push_back(static_cast<const Light*>(n));
    }

    // Everything shown under the world, in tree order; a hidden node hides
    // its subtree.
    void walk(Node* n) {
        if (n->has_kind(Node::KIND_NODE3D)) {
            if (!static_cast<Node3D*>(n)->visible()) return;
            take(n);
        }
        for (const auto& ch : n->children())
            walk(ch.get());
    }

    // The same from the tree's list of drawables, where the world's share is
    // one run starting at the world itself.
    void from_tree(Node* world) {
        auto [it, end] = world_run(world);
        for (; it != end; ++it)
            if (static_cast<Node3D*>(*it)->is_visible_in_tree()) take(*it);
    }
};

// Whether a node above the world hides it: the list's answers count those in,
// a walk from the world does not.
bool hidden_above(const Node* world) {
    for (const Node* p = world->parent(); p; p = p->parent())
        if (p->has_kind(Node::KIND_NODE3D) && !static_cast<const Node3D*>(p)->visible()) return true;
    return false;
}

bool same_box(const Aabb& a, const Aabb& b) { return a.min == b.min && a.max == b.max; }

} // namespace

int RenderList::sort_band(float distance) {
    int band = 0;
    for (float end = SORT_BAND; distance >= end && band < 12; end *= 4.0f)
        ++band;
    return band;
}

void RenderList::clear() {
    opaque.clear();
    transparent.clear();
    shadow_casters.clear();
    local_lights.clear();
    sun = nullptr;
    sun_shadows = false;
    draws_sky = false;
    stats = FrameStats();
}

void RenderList::build(RenderView& rv, const Material& default_material) {
    clear();
    camera = rv.camera;
    if (!camera && rv.world) camera = world_camera(rv.world);
    if (!camera) camera = &fallback_camera;
    glm::ivec2 rs = rv.render_size();
    aspect = float(rs.x) / float(rs.y);
    view = camera->view_matrix();
    projection = camera->projection(aspect);
    camera_pos = camera->global_position();
    draws_sky = rv.environment.background == Environment::Background::SKY;
    if (!rv.world) {
        if (draws_sky) stats.draw_calls = 1;
        return;
    }

    Gather g{*this, default_material, {}, {}};
    if (rv.world->tree() && !hidden_above(rv.world))
        g.from_tree(rv.world);
    else
        g.walk(rv.world);

    // Lights: the first directional one is the sun; the nearest few others light.
    std::vector<std::pair<float, const Light*>> locals;
    for (const Light* l : g.lights) {
        if (l->type == Light::Type::DIRECTIONAL) {
            if (!sun) sun = l;
        } else if (l->energy > 0.0f) {
            locals.push_back({glm::distance(l->global_position(), camera_pos) - l->range, l});
        }
    }
    std::stable_sort(locals.begin(), locals.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < locals.size() && i < size_t(Light::MAX_LOCAL_LIGHTS); ++i)
        local_lights.push_back(locals[i].second);

    sun_shadows = sun && sun->shadows && sun->shadow_distance > 0.0f;
    Aabb shadow_box;
    if (sun_shadows) {
        float d = sun->shadow_distance;
        glm::vec3 dir = sun->direction();
        glm::vec3 up = std::fabs(dir.y) > 0.99f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        glm::mat4 lv = glm::lookAt(glm::vec3(0.0f), dir, up);
        // Snap the centre to whole shadow texels so the edges do not crawl as the camera moves.
        glm::vec3 c = glm::vec3(lv * glm::vec4(camera_pos, 1.0f));
        float texel = 2.0f * d / 2048.0f;
        c.x = std::floor(c.x / texel) * texel;
        c.y = std::floor(c.y / texel) * texel;
        glm::mat4 lp = glm::ortho(c.x - d, c.x + d, c.y - d, c.y + d, -c.z - 4.0f * d, -c.z + 4.0f * d);
        sun_view_proj = lp * lv;
        shadow_box = Aabb(camera_pos - glm::vec3(d), camera_pos + glm::vec3(d));
    }

    Frustum fr(projection * view);
    std::set<const Texture*> textures;
    auto note_textures = [&](const Material* m) {
        if (m->albedo_texture) textures.insert(m->albedo_texture.get());
        for (const auto& kv : m->params())
            if (kv.second.texture) textures.insert(kv.second.texture.get());
    };

    // The local lights' spheres (centre, range), for which item each reaches.
    glm::vec4 spheres[Light::MAX_LOCAL_LIGHTS];
    for (size_t i = 0; i < local_lights.size(); ++i)
        spheres[i] = glm::vec4(local_lights[i]->global_position(), local_lights[i]->range);
    const glm::mat4 view_proj = projection * view;
    for (VisualInstance* v : g.visuals) {
        Item it;
        v->prepare_view(camera_pos, view_proj);
        Aabb local = v->local_aabb();
        const Node3D* placed_by = v;
        if (v->has_kind(Node::KIND_MESH)) {
            auto* mi = static_cast<MeshInstance*>(v);
            if (!mi->mesh() || mi->mesh()->empty()) continue;
            it.mesh = mi->mesh().get();
            it.mesh_instance = mi;
            it.material = mi->active_material();
            it.model = mi->global_transform();
            if (mi->skeleton() && mi->skin() && mi->mesh()->skinned()) {
                it.model = mi->skeleton()->global_transform();
                placed_by = mi->skeleton();
                // A posed skin can leave its rest bounds; grow them by the skeleton's reach.
                Aabb reach = local;
                for (int b = 0; b < mi->skeleton()->bone_count(); ++b)
                    reach.expand(glm::vec3(mi->skeleton()->bone_global(b)[3]));
                glm::vec3 pad = reach.size() * 0.5f;
                local = Aabb(reach.min - pad, reach.max + pad);
            }
        } else if (v->has_kind(Node::KIND_BATCH)) {
            auto* b = static_cast<InstancedBatch*>(v);
            if (!b->mesh() || b->mesh()->empty() || b->drawn_count() == 0) continue;
            it.mesh = b->mesh().get();
            it.batch = b;
            it.material = b->active_material();
            it.model = b->global_transform();
            it.instances = b->drawn_count();
        } else {
            continue;
        }
        if (!it.material) it.material = const_cast<Material*>(&default_material);
        glm::vec3 origin(it.model[3]);
        it.distance = glm::distance(origin, camera_pos);
        // Most things stand still: their world bounds are worked out again only
        // when their own bounds or their transform change.
        VisualInstance::BoundsCache& bc = v->bounds_cache;
        if (!bc.valid || bc.stamp != placed_by->global_stamp() || !same_box(bc.local, local)) {
            bc.local = local;
            bc.world = local.transformed(it.model);
            bc.stamp = placed_by->global_stamp();
            bc.valid = true;
        }
        const Aabb world = bc.world;
        float range_distance = it.distance;
        if (v->visibility_range_to_bounds())
            range_distance =
                world.empty() ? it.distance : glm::distance(glm::clamp(camera_pos, world.min, world.max), camera_pos);
        if (!v->in_visibility_range(range_distance) || !v->in_visibility_gate(camera_pos)) {
            ++stats.objects_culled;
            continue;
        }
        bool casts = sun_shadows && v->cast_shadow() && it.material->cast_shadow && !it.material->transparent() &&
                     !it.material->unshaded;
        if (casts && !world.empty() && world.max.x >= shadow_box.min.x && world.min.x <= shadow_box.max.x &&
            world.max.y >= shadow_box.min.y && world.min.y <= shadow_box.max.y && world.max.z >= shadow_box.min.z &&
            world.min.z <= shadow_box.max.z)
            shadow_casters.push_back(it);
        if (!fr.intersects(world)) {
            ++stats.objects_culled;
            continue;
        }
        if (world.empty()) {
            it.near_distance = it.far_distance = it.distance;
        } else {
            // A lamp lights only what lies within its range: the rest is shaded without it.
            it.lights = 0;
            for (size_t i = 0; i < local_lights.size(); ++i) {
                const glm::vec3 at(spheres[i]);
                if (glm::distance(glm::clamp(at, world.min, world.max), at) < spheres[i].w)
                    it.lights |= uint8_t(1u << i);
            }
            it.near_distance = glm::distance(glm::clamp(camera_pos, world.min, world.max), camera_pos);
            const glm::vec3 far_corner(camera_pos.x < world.center().x ? world.max.x : world.min.x,
                                       camera_pos.y < world.center().y ? world.max.y : world.min.y,
                                       camera_pos.z < world.center().z ? world.max.z : world.min.z);
            it.far_distance = glm::distance(far_corner, camera_pos);
        }
        note_textures(it.material);
        if (it.material->transparent())
            transparent.push_back(it);
        else
            opaque.push_back(it);
    }

    // Large pieces (a square kilometre of ground) sort by their nearest point,
    // so the ground under the camera is drawn first and hides most of the rest.
    std::stable_sort(opaque.begin(), opaque.end(), [](const Item& a, const Item& b) {
        const int ba = sort_band(a.near_distance), bb = sort_band(b.near_distance);
        if (ba != bb) return ba < bb;
        // Within a band, lower priorities first: the road before the ground
        // it lies on, so the depth test spares the ground's pixels under it.
        if (a.material->render_priority != b.material->render_priority)
            return a.material->render_priority < b.material->render_priority;
        if (a.material != b.material) return a.material < b.material;
        return a.near_distance < b.near_distance;
    });
    std::stable_sort(transparent.begin(), transparent.end(), [](const Item& a, const Item& b) {
        if (a.material->render_priority != b.material->render_priority)
            return a.material->render_priority < b.material->render_priority;
        return a.distance > b.distance;
    });

    stats.draw_calls = (draws_sky ? 1 : 0) + opaque.size() + transparent.size() + shadow_casters.size();
    for (const auto* group : {&opaque, &transparent, &shadow_casters})
        for (const Item& it : *group)
            stats.triangles += uint64_t(it.mesh->triangle_count()) * it.instances;
    for (const auto* group : {&opaque, &transparent})
        for (const Item& it : *group)
            stats.instances += it.instances;
    for (const Texture* t : textures)
        stats.texture_bytes += t->byte_size();
}

} // namespace hv
