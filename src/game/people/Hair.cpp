/*
 * Replaces the material of a hair mesh with a shader that brightens in moving bands with the wind
 * and drops fragments above a hat plane. Attaching sets neutral values for the shader's inputs;
 * later calls update the air and the hat independently of each other.
 */
#include "game/people/Hair.h"

#include <cmath>

#include "engine/render/Material.h"
#include "engine/render/MeshInstance.h"

namespace hv {

namespace {

// Only the fragment stage is ours, so the wind shows as strands catching the
// light in moving bands rather than as moving geometry.
const char* HAIR_FRAGMENT = R"(
void fragment(inout vec3 albedo, inout float alpha, inout vec3 emission, inout float roughness) {
    if (dot(hat_plane.xyz, v_world) + hat_plane.w > 0.0) discard;
    vec3 c = pow(texture(albedo_tex, v_uv).rgb, vec3(2.2));
    float gust = clamp(length(wind.xyz) * 0.025, 0.0, 0.35);
    float along = dot(v_world - head_origin.xyz, head_up.xyz);
    float band = 0.5 + 0.5 * sin(u_time * 9.0 + along * 40.0 + dot(v_world, wind.xyz) * 0.3);
    albedo = c * (1.0 + gust * band * 0.5);
    roughness = 0.85;
}
)";

} // namespace

// The checks come before any change, so a null result leaves the mesh as it was. The returned
// object only points at the mesh, which must outlive its use.
std::unique_ptr<Hair> Hair::attach(MeshInstance* hair_mesh) {
    if (!hair_mesh || !hair_mesh->mesh() || hair_mesh->mesh()->empty()) return nullptr;
    Material* first = hair_mesh->active_material();
    if (!first || first->kind != Material::Kind::STANDARD || !first->albedo_texture) return nullptr;
    auto h = std::make_unique<Hair>();
    h->mesh = hair_mesh;
    h->material = Material::shader("hair", HAIR_FRAGMENT);
    h->material->albedo_texture = first->albedo_texture;
    h->material->double_sided = true;
    h->material->set_texture("albedo_tex", first->albedo_texture);
    h->material->set_vec("wind", glm::vec4(0.0f));
    h->material->set_vec("head_origin", glm::vec4(0.0f));
    h->material->set_vec("head_up", glm::vec4(0, 1, 0, 0));
    // With this plane only points above y = 100000 are cut, so the hair shows in full until
    // set_hat is called.
    h->material->set_vec("hat_plane", glm::vec4(0, 1, 0, -100000.0f));
    // Every surface of the mesh: the first one and the extra primitives under it.
    hair_mesh->set_material_override(h->material);
    for (const auto& c : hair_mesh->children())
        if (auto* mi = dynamic_cast<MeshInstance*>(c.get())) mi->set_material_override(h->material);
    // Swaying strands may leave the mesh's own bounds.
    const auto& pos = hair_mesh->mesh()->positions;
    if (!pos.empty()) {
        Aabb box = hair_mesh->mesh()->aabb();
        glm::vec3 lo = pos[0], hi = pos[0];
        for (const auto& p : pos) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        // Measured from the vertices, not from the stored box, so attaching to the same mesh again
        // doesn't widen it further.
        box = Aabb(lo - glm::vec3(1.2f), hi + glm::vec3(1.2f));
        hair_mesh->mesh()->set_aabb(box);
    }
    return h;
}

void Hair::set_air(const glm::mat4& head_world, const glm::vec3& airflow, float dt) {
    // Closes the same share of the gap per unit of time at any frame rate: a dt of 0.1 covers
    // about 39 percent, and 0 changes nothing.
    wind += (airflow - wind) * (1.0f - std::exp(-5.0f * dt));
    air_speed = glm::length(wind);
    glm::vec3 up = glm::vec3(head_world[1]);
    float l = glm::length(up);
    // Scale is divided out of the head's up axis; a collapsed matrix falls back to world up.
    up = l > 1e-6f ? up / l : glm::vec3(0, 1, 0);
    material->set_vec("wind", glm::vec4(wind, 0.0f));
    material->set_vec("head_origin", glm::vec4(glm::vec3(head_world[3]), 1.0f));
    material->set_vec("head_up", glm::vec4(up, 0.0f));
}

void Hair::set_hat(const glm::vec3& n, float d) { material->set_vec("hat_plane", glm::vec4(n, d)); }

} // namespace hv
