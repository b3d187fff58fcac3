/*
 * Spawns short-lived splashes, ripples and bubbles while it rains and lays lasting puddles on flat
 * stretches of road. build makes the instance pools, picks the puddle spots and must come before
 * update, which has nothing to draw into until then. Each update sets the puddles' opacity from
 * the wetness, then turns rain and dt into whole spawns through running accumulators, whose
 * fractions carry over to the next frame. Last, it ages the three effect lists and copies them
 * into their batches.
 */
#include "game/nature/RainFx.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Image.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Material.h"
#include "engine/render/Primitives.h"
#include "engine/render/Texture.h"
#include "game/terrain/TerrainData.h"

namespace hv {

namespace {

// Unused slots wait here, also scaled to zero and fully transparent.
const glm::vec3 PARK{0.0f, -100.0f, 0.0f};

// White with the alpha `a(d)`, d the distance from the centre in half-sizes.
template <typename F> std::shared_ptr<Texture> alpha_texture(int n, F a) {
    Image img;
    img.create(n, n, {255, 255, 255, 0});
    // The centre lies between pixels when n is even: n = 64 gives 31.5, so d is about 1 at the
    // middle of an edge and about 1.41 in the corners. n must be at least 2, or half is zero and d
    // has no value.
    const float half = (n - 1) * 0.5f;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float d = std::hypot(x - half, y - half) / half;
            img.set_pixel(x, y, {255, 255, 255, uint8_t(std::lround(std::clamp(a(d), 0.0f, 1.0f) * 255.0f))});
        }
    return std::make_shared<Texture>(std::move(img));
}

InstancedBatch* make_pool(Node3D* parent, const char* name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat,
                          int slots) {
    auto* b = parent->add<InstancedBatch>(name, std::move(mesh));
    b->set_material(std::move(mat));
    b->set_cast_shadow(false);
    b->set_instance_count(size_t(slots));
    for (int i = 0; i < slots; ++i) {
        InstancedBatch::Instance in;
        in.transform = glm::scale(glm::translate(glm::mat4(1.0f), PARK), glm::vec3(0.0f));
        in.color.a = 0.0f;
        b->set_instance(size_t(i), in);
    }
    b->set_visible_count(0);
    // Effects start wherever the camera happens to be, so the batch gets a box wide enough for the
    // whole map instead of one fitted to its parked slots.
    b->set_custom_aabb(Aabb(glm::vec3(-1e5f), glm::vec3(1e5f)));
    return b;
}

} // namespace

void RainFx::build(const Viewer& viewer, const TerrainData* terrain) {
    _viewer = viewer;
    _terrain = terrain;
    // Seeding again here gives the same terrain the same puddle sizes at each build.
    _rng.seed(424011);

    // A soft ring, brightest at d = 0.72 and gone at 0.52 and 0.92. Squaring thins its flanks: d =
    // 0.82 gives 0.5, then 0.25.
    auto ring = alpha_texture(128, [](float d) {
        const float a = std::clamp(1.0f - std::fabs(d - 0.72f) / 0.2f, 0.0f, 1.0f);
        return a * a * std::clamp((1.0f - d) / 0.1f, 0.0f, 1.0f);
    });
    // A round spot fading from the centre, 0.25 at d = 0.5. It is zero from d = 1 outward, so the
    // corners of the square plane don't show.
    auto dot = alpha_texture(64, [](float d) {
        const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
        return a * a;
    });

    auto ring_mat = Material::standard({0.78f, 0.85f, 0.93f, 1.0f});
    ring_mat->unshaded = true;
    ring_mat->albedo_texture = ring;
    ring_mat->blend = Material::Blend::ALPHA;
    ring_mat->double_sided = true;
    ring_mat->cast_shadow = false;
    auto bubble_mat = Material::standard({0.80f, 0.87f, 0.95f, 0.85f});
    bubble_mat->blend = Material::Blend::ALPHA;
    bubble_mat->double_sided = true;
    bubble_mat->roughness = 0.15f;
    bubble_mat->cast_shadow = false;

    auto flat = Primitives::plane({1.0f, 1.0f});
    _splash_batch = make_pool(this, "Splashes", flat, ring_mat, SPLASH_POOL);
    _ripple_batch = make_pool(this, "PuddleRipples", flat, ring_mat, RIPPLE_POOL);
    _bubble_batch = make_pool(this, "PuddleBubbles", Primitives::sphere(1.0f, 8, 4), bubble_mat, BUBBLE_POOL);

    // Alpha starts at zero and is raised by _set_opacity once the road is wet enough.
    _puddle_mat = Material::standard({0.045f, 0.06f, 0.075f, 0.0f});
    _puddle_mat->albedo_texture = dot;
    _puddle_mat->blend = Material::Blend::ALPHA;
    _puddle_mat->roughness = 0.05f;
    _puddle_mat->metallic = 0.0f;
    _puddle_mat->cast_shadow = false;

    puddles.clear();
    if (!terrain || terrain->section_count() == 0) return;
    const std::vector<glm::vec3> spots = find_spots(*terrain);
    // One batch holds every puddle: one shared material, one draw.
    _puddle_batch = add<InstancedBatch>("Puddles", Primitives::plane({1.0f, 1.0f}));
    _puddle_batch->set_material(_puddle_mat);
    _puddle_batch->set_cast_shadow(false);
    _puddle_batch->set_instance_count(spots.size());
    const int n = terrain->section_count();
    for (size_t k = 0; k < spots.size(); ++k) {
        const glm::vec3& p = spots[k];
        // Looks up the section nearest on the ground, by squared distance without height, to learn
        // which way the road runs at this spot. On a tie the earlier section stays.
        int best = 0;
        float best_d = INFINITY;
        for (int i = 0; i < n; ++i) {
            const float* s = terrain->section(i);
            const float d = (s[TerrainData::CX] - p.x) * (s[TerrainData::CX] - p.x) +
                            (s[TerrainData::CZ] - p.z) * (s[TerrainData::CZ] - p.z);
            if (d < best_d) best_d = d, best = i;
        }
        const float* s = terrain->section(best);
        Puddle pd;
        pd.pos = p;
        // Turns the plane's local z parallel to the direction find_spots steps along, so size.y
        // lies lengthwise on the road and size.x across it.
        pd.yaw = std::atan2(-s[TerrainData::TX], -s[TerrainData::TZ]);
        pd.size.x = float(_rng.randf_range(2.6, 3.4));
        pd.size.y = float(_rng.randf_range(4.5, 8.0));
        puddles.push_back(pd);
        // Raised 0.03 to keep it from flickering against the road surface; ripples are placed at
        // 0.045, just above it.
        glm::mat4 m = glm::translate(glm::mat4(1.0f), p + glm::vec3(0.0f, 0.03f, 0.0f));
        m = glm::rotate(m, pd.yaw, glm::vec3(0.0f, 1.0f, 0.0f));
        m = glm::scale(m, glm::vec3(pd.size.x, 1.0f, pd.size.y));
        InstancedBatch::Instance in;
        in.transform = m;
        _puddle_batch->set_instance(k, in);
    }
    _puddle_batch->set_visible(false);
}

std::vector<glm::vec3> RainFx::find_spots(const TerrainData& t) {
    std::vector<glm::vec3> cand;
    const int n = t.section_count();
    for (int i = 0; i < n; ++i) {
        const float* s = t.section(i);
        const float cx = s[TerrainData::CX], cz = s[TerrainData::CZ];
        const float dx = s[TerrainData::TX], dz = s[TerrainData::TZ];
        const float h0 = t.height_at(cx, cz);
        // Compares the height here with the road 18 units ahead and 18 behind.
        const float hu = t.height_at(cx + dx * 18.0f, cz + dz * 18.0f);
        const float hd = t.height_at(cx - dx * 18.0f, cz - dz * 18.0f);
        if (!std::isfinite(h0) || std::fabs(hu - h0) > 0.3f || std::fabs(hd - h0) > 0.3f) continue;
        // A spot higher than its lower neighbour by more than 0.06 would drain. With 10.00 here,
        // 10.20 ahead and 9.95 behind, the limit is 10.01 and the spot stays; with 9.90 behind, it
        // is 9.96 and the spot goes.
        if (h0 > std::min(hu, hd) + 0.06f) continue;
        cand.emplace_back(cx, h0, cz);
    }
    std::vector<glm::vec3> kept;
    // The gap is checked against the last kept spot alone, so where a road doubles back two
    // puddles may lie closer than this.
    for (const glm::vec3& c : cand)
        if (kept.empty() || glm::distance(kept.back(), c) >= PUDDLE_MIN_GAP) kept.push_back(c);
    return thin(std::move(kept));
}

std::vector<glm::vec3> RainFx::thin(std::vector<glm::vec3> spots) {
    while (spots.size() > size_t(PUDDLE_MAX)) {
        const size_t n = spots.size();
        // Dropping every second spot is done only while at least PUDDLE_MAX remain. 100 spots
        // become 50; halving again would leave 25, under 28, so the other branch takes 28 of the
        // 50.
        if ((n + 1) / 2 >= size_t(PUDDLE_MAX)) {
            std::vector<glm::vec3> half;
            for (size_t i = 0; i < n; i += 2)
                half.push_back(spots[i]);
            spots.swap(half);
        } else {
            // Picks indices spread over the whole list, rounded down: 0, 1, 3, 5 and so on to 48
            // for 50 spots. n is above PUDDLE_MAX here, so no index comes twice.
            std::vector<glm::vec3> even;
            for (size_t k = 0; k < size_t(PUDDLE_MAX); ++k)
                even.push_back(spots[k * n / PUDDLE_MAX]);
            spots.swap(even);
        }
    }
    return spots;
}

float RainFx::puddle_alpha() const { return _puddle_mat ? _opacity : 0.0f; }

void RainFx::_set_opacity(float wet) {
    // Compares with the last applied value, not last frame's, so a slow change still adds up and
    // gets through. The starting -1 lets the first call pass for any wetness from 0 up.
    if (std::fabs(wet - _shown_wet) < 0.02f) return;
    _shown_wet = wet;
    // Nothing shows up to a wetness of 0.25; 0.625 gives 0.41 and full wetness 0.82.
    _opacity = std::clamp((wet - 0.25f) / 0.75f, 0.0f, 1.0f) * 0.82f;
    if (_puddle_mat) _puddle_mat->albedo.a = _opacity;
    if (_puddle_batch) _puddle_batch->set_visible(_opacity > 0.02f);
}

void RainFx::_add(std::vector<Effect>& pool, size_t cap, const Effect& e) {
    // The front is the oldest effect, since new ones go on the back and _age_and_draw keeps the
    // order.
    if (pool.size() >= cap) pool.erase(pool.begin());
    pool.push_back(e);
}

void RainFx::update(float dt, float rain, float wet) {
    // Bad input must not reach the accumulators: a NaN would stay there and end all spawning, and
    // an infinity would keep the spawn loops running forever.
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    if (!std::isfinite(rain)) rain = 0.0f;
    if (!std::isfinite(wet)) wet = 0.0f;
    _set_opacity(wet);
    const Node3D* cam = _viewer.camera ? _viewer.camera() : nullptr;
    const bool have_focus = cam != nullptr;
    const glm::vec3 focus = have_focus ? cam->global_position() : glm::vec3(0.0f);
    if (rain > 0.04f && _terrain && have_focus) {
        // Splashes per second. Rain 0.5 gives 145, so a dt of 0.02 adds 2.9: two splashes now and
        // 0.9 carried over. At rain 1 about 117 are alive at once, well under SPLASH_POOL.
        _splash_acc += dt * (30.0f + 230.0f * rain);
        while (_splash_acc >= 1.0f) {
            _splash_acc -= 1.0f;
            _splash(focus);
        }
    }
    if (rain > 0.04f && have_focus) _puddle_life(dt, rain, focus);
    // Runs in dry weather too, so effects already started play out instead of freezing.
    active_splashes = _age_and_draw(_splashes, _splash_batch, dt, false);
    active_ripples = _age_and_draw(_ripples, _ripple_batch, dt, false);
    active_bubbles = _age_and_draw(_bubbles, _bubble_batch, dt, true);
}

void RainFx::_splash(const glm::vec3& focus) {
    Effect e;
    e.life = SPLASH_LIFE;
    const Node3D* v = _viewer.roof ? _viewer.roof() : nullptr;
    // About one splash in seven lands on the roof. Its place is turned into world space once, so
    // the ring stays where it fell when the vehicle drives on.
    if (v && _rng.randf() < 0.14) {
        const glm::vec3 local(float(_rng.randf_range(-0.75, 0.75)), 1.52f, float(_rng.randf_range(-0.9, 0.9)));
        e.pos = glm::vec3(v->global_transform() * glm::vec4(local, 1.0f));
        e.size = float(_rng.randf_range(0.16, 0.3));
    } else {
        const float a = float(_rng.randf_range(0.0, 6.283185307));
        // The square root spreads splashes evenly over the disc; without it they would crowd the
        // centre. A draw of 0.25 gives half the radius, which encloses a quarter of the area.
        const float r = SPAWN_RADIUS * std::sqrt(float(_rng.randf()));
        const float x = focus.x + std::cos(a) * r, z = focus.z + std::sin(a) * r;
        e.pos = {x, _terrain->height_at(x, z) + 0.02f, z};
        e.size = float(_rng.randf_range(0.2, 0.42));
    }
    _add(_splashes, SPLASH_POOL, e);
}

void RainFx::_puddle_life(float dt, float rain, const glm::vec3& focus) {
    if (puddles.empty()) return;
    // These rates are for all near puddles together, not for each: rain 1 gives 14 ripples and 7
    // bubbles a second.
    _ripple_acc += dt * (2.0f + 12.0f * rain);
    _bubble_acc += dt * (1.0f + 6.0f * rain);
    int near[PUDDLE_MAX];
    int count = 0;
    for (size_t i = 0; i < puddles.size() && count < PUDDLE_MAX; ++i)
        if (glm::distance(puddles[i].pos, focus) <= 130.0f) near[count++] = int(i);
    if (count == 0) {
        // Holds back at most one pending spawn, so reaching a puddle after a long dry stretch of
        // road doesn't set off a burst.
        _ripple_acc = std::min(_ripple_acc, 1.0f);
        _bubble_acc = std::min(_bubble_acc, 1.0f);
        return;
    }
    // Picks a random point within share of the puddle's size either side of its centre. Shares
    // below 0.5 keep it inside the plane, away from the faded rim.
    auto place = [&](const Puddle& p, float share, float lift) {
        const float across = float(_rng.randf_range(-share, share)) * p.size.x;
        const float along = float(_rng.randf_range(-share, share)) * p.size.y;
        const float c = std::cos(p.yaw), s = std::sin(p.yaw);
        // The puddle's own x across and z along, turned by its yaw about the vertical.
        return p.pos + glm::vec3(across * c + along * s, lift, -across * s + along * c);
    };
    while (_ripple_acc >= 1.0f) {
        _ripple_acc -= 1.0f;
        const Puddle& p = puddles[size_t(near[_rng.randi_range(0, count - 1)])];
        _add(_ripples, RIPPLE_POOL, {place(p, 0.32f, 0.045f), 0.0f, RIPPLE_LIFE, float(_rng.randf_range(0.25, 0.55))});
    }
    while (_bubble_acc >= 1.0f) {
        _bubble_acc -= 1.0f;
        const Puddle& p = puddles[size_t(near[_rng.randi_range(0, count - 1)])];
        _add(_bubbles, BUBBLE_POOL, {place(p, 0.35f, 0.03f), 0.0f, BUBBLE_LIFE, float(_rng.randf_range(0.02, 0.05))});
    }
}

int RainFx::_age_and_draw(std::vector<Effect>& pool, InstancedBatch* batch, float dt, bool bubble) {
    // Packs the survivors to the front in their old order. kept never passes i, so no effect is
    // overwritten before it is read.
    size_t kept = 0;
    for (size_t i = 0; i < pool.size(); ++i) {
        Effect e = pool[i];
        e.age += dt;
        if (e.age >= e.life) continue;
        pool[kept++] = e;
    }
    pool.resize(kept);
    // Without a batch the effects still age and are counted.
    if (!batch) return int(kept);
    const size_t slots = batch->instance_count();
    for (size_t i = 0; i < slots; ++i) {
        InstancedBatch::Instance in;
        if (i < pool.size()) {
            const Effect& e = pool[i];
            const float t = std::clamp(e.age / e.life, 0.0f, 1.0f);
            // Zero at birth and death and full at half life, so effects neither pop in nor cut
            // out.
            const float fade = std::sin(3.14159265f * t);
            if (bubble) {
                const float r = e.size * (0.7f + 0.5f * t);
                in.transform =
                    glm::scale(glm::translate(glm::mat4(1.0f), e.pos + glm::vec3(0.0f, 0.05f * t, 0.0f)), glm::vec3(r));
                in.color.a = fade * 0.9f;
            } else {
                // Grows from a quarter to full size, fast at first: 0.625 of it at a quarter of
                // the life. The plane has no height, so y stays at 1.
                const float s = e.size * (0.25f + 0.75f * std::sqrt(t));
                in.transform = glm::scale(glm::translate(glm::mat4(1.0f), e.pos), glm::vec3(s, 1.0f, s));
                in.color.a = fade * 0.75f;
            }
        } else {
            // Slots past the live effects are parked again, or they would keep the transform of
            // one that has ended.
            in.transform = glm::scale(glm::translate(glm::mat4(1.0f), PARK), glm::vec3(0.0f));
            in.color.a = 0.0f;
        }
        batch->set_instance(i, in);
    }
    batch->set_visible_count(int(std::min(pool.size(), slots)));
    return int(kept);
}

} // namespace hv
