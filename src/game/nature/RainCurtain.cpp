/*
 * Simulates a fixed pool of falling drops and writes the living ones into one instanced batch.
 * build comes first, since it sizes the pool and makes the batch; step then ages, moves and
 * rebirths drops. Emission and amount only gate births, so drops already falling finish their
 * life.
 */
#include "game/nature/RainCurtain.h"

#include <algorithm>
#include <cmath>

#include "engine/render/InstancedBatch.h"
#include "engine/render/Material.h"
#include "engine/render/Primitives.h"

namespace hv {

void RainCurtain::build(const Look& look, uint64_t seed) {
    _look = look;
    _rng.seed(seed);
    _drops.assign(size_t(std::max(look.max_drops, 0)), Drop{});
    _amount = look.max_drops;
    auto mat = Material::standard(look.colour);
    mat->unshaded = true;
    mat->blend = Material::Blend::ALPHA;
    mat->cast_shadow = false;
    mat->render_priority = 3;
    auto mesh = Primitives::box(look.drop);
    mesh->material = mat;
    _batch = add<InstancedBatch>("Drops", mesh);
    _batch->set_material(mat);
    _batch->set_cast_shadow(false);
    _batch->set_instance_count(_drops.size());
    _batch->set_visible_count(0);
    // The drops move in world space round the camera; bounds that never cull.
    _batch->set_custom_aabb(Aabb(glm::vec3(-1e5f), glm::vec3(1e5f)));
    // Each drop's long axis lies along the fall.
    const glm::vec3 y = -glm::normalize(look.dir);
    // The fall must have length and not run along z, or there is no vector here to normalise and
    // the basis becomes NaN.
    const glm::vec3 x = glm::normalize(glm::cross(y, glm::vec3(0.0f, 0.0f, 1.0f)));
    _turn = glm::mat3(x, y, glm::cross(x, y));
}

void RainCurtain::set_amount(int drops) { _amount = std::clamp(drops, 0, int(_drops.size())); }

void RainCurtain::set_emitting(bool on) {
    if (on == _emitting) return;
    _emitting = on;
    if (!on) return;
    // Pre-warm: every drop already somewhere along its fall.
    for (int i = 0; i < _amount; ++i)
        _spawn(_drops[size_t(i)], float(_rng.randf()) * _look.life);
}

void RainCurtain::_spawn(Drop& d, float age) {
    const glm::vec3 h = _look.box * 0.5f;
    const glm::vec3 base = glm::normalize(_look.dir);
    const float s = glm::radians(_look.spread_deg);
    glm::vec3 dir =
        glm::normalize(base + glm::vec3(float(_rng.randf_range(-s, s)), 0.0f, float(_rng.randf_range(-s, s))));
    d.vel = dir * float(_rng.randf_range(_look.speed_lo, _look.speed_hi));
    d.pos = _centre + glm::vec3(float(_rng.randf_range(-h.x, h.x)), float(_rng.randf_range(-h.y, h.y)),
                                float(_rng.randf_range(-h.z, h.z)));
    d.age = 0.0f;
    if (age > 0.0f) {
        // Position comes before velocity because it needs the speed at birth. With gravity 3 and
        // age 0.5 the drop sits 0.375 lower and falls 1.5 faster than without gravity.
        d.pos += d.vel * age + glm::vec3(0.0f, -0.5f * _look.gravity * age * age, 0.0f);
        d.vel.y -= _look.gravity * age;
        d.age = age;
    }
}

void RainCurtain::step(float dt) {
    if (!_batch) return;
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    int shown = 0;
    for (size_t i = 0; i < _drops.size(); ++i) {
        Drop& d = _drops[i];
        d.age += dt;
        // Drops start with age 1e9, so a new pool counts as spent and stays hidden until emission
        // begins.
        if (d.age >= _look.life) {
            if (!_emitting || int(i) >= _amount) continue;
            _spawn(d, 0.0f);
        } else {
            d.vel.y -= _look.gravity * dt;
            d.pos += d.vel * dt;
        }
        glm::mat4 m(_turn);
        m[3] = glm::vec4(d.pos, 1.0f);
        // Living drops are packed to the front, because the visible count can't skip spent ones
        // left between them in the pool.
        _batch->set_instance_transform(size_t(shown++), m);
    }
    _live = shown;
    _batch->set_visible_count(shown);
}

} // namespace hv
