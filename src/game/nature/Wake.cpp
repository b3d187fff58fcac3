/*
 * Turns the movement of registered hulls into short-lived foam patches and rings on the lake. Each
 * update first measures how far every hull has moved and lays new patches through _make, then
 * ages, moves and draws all patches in one instanced batch. The patch list stays in order of
 * birth, which both the size limit and the in-place clean-up rely on. setup must run before update
 * has any effect.
 */
#include "game/nature/Wake.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/InstancedBatch.h"
#include "engine/render/Material.h"
#include "engine/render/Primitives.h"
#include "engine/render/Texture.h"
#include "engine/core/Vfs.h"
#include "game/nature/Waves.h"
#include "game/terrain/TerrainView.h"

namespace hv {

namespace {
constexpr const char* SOFT_SPOT = "assets/road/lamp_glow.png";
constexpr const char* SHADER = "assets/nature/wake.frag.glsl";
constexpr const char* NOISE = "assets/nature/noise.png";
// The foam's colour by full day.
const glm::vec3 FOAM(0.92f, 0.95f, 0.96f);
} // namespace

void Wake::setup(const Lake& lake) {
    _lake = lake;
    _set_up = true;
    // The wake shader breaks the foam into lace with the noise image; without
    // it, soft round patches fading to nothing at their rims, where the round
    // glow is baked. Either way the foam takes the daylight, so it greys at night.
    std::shared_ptr<Material> mat;
    std::string code;
    if (Vfs::main().read(SHADER, code) && !code.empty()) {
        mat = Material::shader("Wake", code);
        // A missing noise image becomes plain mid-grey, so the shader still has a texture to read.
        mat->set_texture("noise_tex", TerrainView::asset_texture(NOISE, {128, 128, 128, 255}));
        mat->set_float("daylight", 1.0f);
    } else {
        mat = Material::standard({0.92f, 0.95f, 0.96f, 0.7f});
        if (Vfs::main().exists(SOFT_SPOT))
            if (auto spot = Texture::load(SOFT_SPOT)) {
                mat->albedo_texture = spot;
                mat->albedo.a = 0.55f;
            }
    }
    _mat = mat;
    mat->blend = Material::Blend::ALPHA;
    mat->unshaded = true;
    mat->cast_shadow = false;
    mat->render_priority = 2;
    _foam = add<InstancedBatch>("Foam", Primitives::plane({1.0f, 1.0f}));
    _foam->set_material(mat);
    _foam->set_cast_shadow(false);
    _foam->set_instance_count(MAX);
    _foam->set_visible_count(0);
    // The box is relative to the node, which is put at the lake's centre below, so foam is covered
    // up to 1500 m from there along x and z.
    _foam->set_custom_aabb(Aabb(glm::vec3(-1500.0f, -5.0f, -1500.0f), glm::vec3(1500.0f, 5.0f, 1500.0f)));
    set_position({lake.centre.x, lake.water_y, lake.centre.y});
}

// Starts from the node's present position, so the first update doesn't see a leap from the origin.
// The pointer is kept and read on every update, so the node must outlive its use here.
void Wake::add_hull(Node3D* node, float length) {
    if (!node) return;
    Hull h;
    h.node = node;
    h.last = node->global_position();
    h.len = length;
    _hulls.push_back(h);
}

void Wake::process(double dt) {
    if (!_set_up || !_lake.running || !_lake.running()) return;
    update(float(dt));
}

void Wake::_make(const glm::vec3& pos, const glm::vec3& vel, float size, float grow) {
    // The front patch is the oldest, so a full list gives up the one that has faded most. The list
    // never exceeds the batch's MAX slots.
    if (int(_patches.size()) >= MAX) _patches.erase(_patches.begin());
    Patch p;
    p.pos = pos;
    p.vel = vel;
    p.size = size;
    p.grow = grow;
    p.rnd = float(_rng.randf());
    _patches.push_back(p);
    ++born;
}

void Wake::update(float dt) {
    if (!_set_up || !std::isfinite(dt) || dt <= 0.0f) return;
    // The override wins over the camera; with neither, distances are measured from the world
    // origin.
    const Node3D* cam = eye_override || !_lake.camera ? nullptr : _lake.camera();
    const glm::vec3 eye = eye_override ? *eye_override : cam ? cam->global_position() : glm::vec3(0.0f);
    for (Hull& h : _hulls) {
        if (!h.node) continue;
        const glm::vec3 now = h.node->global_position();
        glm::vec3 d = now - h.last;
        // Stored before any skip below, so a hull that was far off or was moved in one leap starts
        // afresh on the next frame.
        h.last = now;
        d.y = 0.0f;
        const float speed = glm::length(d) / dt;
        // Above 30 m/s the move counts as a jump, not sailing. The lower limit also guarantees
        // that d has a length to normalise.
        if (speed < MIN_SPEED || speed > 30.0f || glm::distance(now, eye) > NEAR) continue;
        const glm::vec3 dir = glm::normalize(d);
        const glm::vec3 side(dir.z, 0.0f, -dir.x);
        const float half = h.len * 0.5f;
        h.acc += glm::length(d);
        // Foam is laid by distance, not time, so its spacing hardly depends on the frame rate. At
        // 2.5 m/s k is 1: one stern patch of size 2.0, and two bow patches of size 1.3 leaving
        // sideways at 0.8 m/s.
        if (h.acc > 0.42f) {
            h.acc = 0.0f;
            const float k = std::clamp(speed / 2.5f, 0.35f, 1.6f);
            _make(now - dir * (half + 0.3f) + side * float(_rng.randf_range(-0.25, 0.25)), -0.15f * dir,
                  1.1f * k + 0.9f, 0.75f);
            for (float s : {-1.0f, 1.0f})
                _make(now + dir * 0.55f * half + side * 0.6f * s, side * s * (0.55f + 0.25f * k) - 0.1f * dir,
                      0.7f * k + 0.6f, 0.55f);
        }
        // The timer runs only while the hull moves within range. It starts at 0, so the first such
        // frame sends a ring, then one follows about every 0.9 s. At 2 m/s the strength is 0.75.
        h.ring -= dt;
        if (h.ring <= 0.0f) {
            h.ring = 0.9f;
            if (_lake.ripple) _lake.ripple(now - dir * half, std::clamp(0.35f + 0.2f * speed, 0.35f, 0.9f));
        }
    }
    const glm::vec3 origin = position();
    const float clock = _lake.clock ? _lake.clock() : 0.0f;
    size_t kept = 0;
    for (size_t i = 0; i < _patches.size(); ++i) {
        Patch p = _patches[i];
        p.age += dt;
        if (p.age >= LIFE) continue;
        // The cap makes a very long step stop the drift instead of reversing it.
        p.vel *= 1.0f - std::min(0.9f * dt, 1.0f);
        p.pos += p.vel * dt;
        p.pos.y = _lake.water_y + Waves::height(p.pos.x, p.pos.z, clock) + 0.09f;
        // kept never passes i, so this write can't overwrite a patch that is still to be read.
        _patches[kept] = p;
        if (_foam) {
            const float s = p.size + p.grow * p.age;
            // Patches live in world space but instances are relative to the node, hence the
            // subtraction.
            glm::mat4 m = glm::translate(glm::mat4(1.0f), p.pos - origin);
            m = glm::rotate(m, p.rnd * 6.2831853f, glm::vec3(0, 1, 0));
            m = glm::scale(m, glm::vec3(s, 1.0f, s));
            InstancedBatch::Instance in;
            in.transform = m;
            // Halfway through its life, at 2.1 s, a patch is at alpha 0.5.
            in.color.a = 1.0f - p.age / LIFE;
            in.custom = {p.age / LIFE, p.rnd, 0.0f, 0.0f};
            _foam->set_instance(kept, in);
        }
        ++kept;
    }
    _patches.resize(kept);
    live = int(kept);
    if (_foam) _foam->set_visible_count(live);
    const float day = std::clamp(_lake.daylight ? _lake.daylight() : 1.0f, 0.2f, 1.0f);
    // The shader gets the daylight as it is. The plain material is darkened by a power curve, so
    // the floor of 0.2 leaves about 3 % of the foam colour, and its alpha is kept.
    if (_mat && _mat->kind == Material::Kind::SHADER)
        _mat->set_float("daylight", day);
    else if (_mat)
        _mat->albedo = glm::vec4(FOAM * std::pow(day, 2.2f), _mat->albedo.a);
}

} // namespace hv
