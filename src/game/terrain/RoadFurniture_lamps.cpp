// The street lamps: rows through Kathgodam and Nainital, one at each hairpin and
// a row along Mall Road; by night their heads glow, pools of light lie under
// them and four shared point lights follow the camera from lamp to lamp. The
// same per-frame call hands the headlight to every reflective surface.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/render/Image.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Primitives.h"
#include "engine/render/Texture.h"
#include "game/terrain/RoadFurniture.h"
#include "game/terrain/TerrainData.h"

namespace hv {

namespace {

const glm::vec4 CONCRETE{0.55f, 0.54f, 0.51f, 1.0f};
const glm::vec4 STEEL{0.42f, 0.44f, 0.46f, 1.0f};
constexpr float TILT = 0.14f;

glm::mat4 at(const glm::vec3& p) { return glm::translate(glm::mat4(1.0f), p); }
bool finite_vec(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
glm::mat4 about_z(float a) { return glm::rotate(glm::mat4(1.0f), a, glm::vec3(0, 0, 1)); }

// A 64 x 64 radial fade, opaque white in the middle to clear at the edges' midpoints,
// for when the baked one is missing.
std::shared_ptr<Texture> glow_texture() {
    // A baked file that exists but fails to load falls through to the drawn one too.
    if (Vfs::main().exists(RoadFurniture::GLOW_TEX)) {
        auto t = Texture::load(RoadFurniture::GLOW_TEX);
        if (t) return t;
    }
    Image img;
    img.create(64, 64, {255, 255, 255, 0});
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float dx = (float(x) + 0.5f - 32.0f) / 32.0f, dy = (float(y) + 0.5f - 32.0f) / 32.0f;
            const float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            // Squaring makes the glow drop quickly near the middle: halfway out a is 0.5, so alpha
            // is 255 * 0.25, rounded to 64. The corners lie beyond radius 1 and clamp to 0.
            img.set_pixel(x, y, {255, 255, 255, static_cast<uint8_t>(std::lround(255.0f * a * a))});
        }
    return std::make_shared<Texture>(std::move(img), false);
}

} // namespace

void RoadFurniture::_make_lamp_kinds() {
    // Kept as a member as well as under its key in `_mats`: the parts below name the key, and
    // set_night() later drives the strength, which starts at 0.
    _lamp_head = Material::standard({0.92f, 0.9f, 0.82f, 1.0f});
    _lamp_head->emission = {1.0f, 0.8f, 0.52f};
    _lamp_head->emission_strength = 0.0f;
    _lamp_head->roughness = 0.4f;
    _lamp_head->cast_shadow = false;
    _mats["lamp_head"] = _lamp_head;

    // The lamp's local x axis points along the arm, toward the road.
    const glm::mat4 lying = about_z(-1.5707963f); // a cylinder's +y turned to +x
    // The arm is 2.1 m long around x = 0.95, so with the tilt it runs from about x = -0.09, y =
    // 7.57, just inside the top of the pole at 7.6, out to x = 1.99, y = 7.87, where it ends
    // inside the head box.
    _kinds["lamp"] =
        _merge({Part{Primitives::cylinder(0.16f, 0.20f, 0.35f, 10), at({0, 0.175f, 0}), CONCRETE, "paint"},
                Part{Primitives::cylinder(0.055f, 0.095f, 7.4f, 10), at({0, 3.9f, 0}), STEEL, "metal"},
                Part{Primitives::cylinder(0.04f, 0.05f, 2.1f, 8), at({0.95f, 7.72f, 0}) * about_z(TILT) * lying, STEEL,
                     "metal"},
                Part{Primitives::box({0.72f, 0.11f, 0.26f}), at({2.15f, 7.84f, 0}) * about_z(TILT), STEEL, "metal"},
                Part{Primitives::box({0.56f, 0.05f, 0.20f}), at({2.17f, 7.775f, 0}) * about_z(TILT), glm::vec4(1.0f),
                     "lamp_head"}},
               700.0f);

    auto glow = glow_texture();
    // Alpha 0 with additive blending adds no light; set_night() raises it.
    _pool_mat = Material::standard({1.0f, 0.72f, 0.4f, 0.0f});
    _pool_mat->albedo_texture = glow;
    _pool_mat->unshaded = true;
    _pool_mat->blend = Material::Blend::ADDITIVE;
    _pool_mat->double_sided = true;
    _pool_mat->cast_shadow = false;
    _mats["lamp_pool"] = _pool_mat;
    _kinds["lamp_pool"] =
        _merge({Part{Primitives::plane({12.0f, 12.0f}), glm::mat4(1.0f), glm::vec4(1.0f), "lamp_pool"}}, 420.0f);

    // The halo turns to the camera in its vertex stage and keeps its size.
    _halo_mat = Material::shader("lamp_halo", "void fragment(inout vec3 albedo, inout float alpha, inout vec3 "
                                              "emission, inout float roughness) {}\n");
    _halo_mat->vertex_code = shader_text(HALO_SHADER);
    _halo_mat->albedo = {1.0f, 0.8f, 0.5f, 0.0f};
    _halo_mat->albedo_texture = glow;
    _halo_mat->unshaded = true;
    _halo_mat->blend = Material::Blend::ADDITIVE;
    _halo_mat->double_sided = true;
    _halo_mat->cast_shadow = false;
    _halo_mat->render_priority = 1;
    _mats["lamp_halo"] = _halo_mat;
    _kinds["lamp_halo"] = _merge(
        {Part{face_quad(2.6f, 2.6f, false, {0.0f, 0.0f, 1.0f, 1.0f}), glm::mat4(1.0f), glm::vec4(1.0f), "lamp_halo"}},
        1400.0f);
}

// Files the pole, pool and halo of one lamp under the same distance, and records its head for
// update() and its foot for collision. `side` is +1 or -1 and multiplies the road's right vector.
void RoadFurniture::_lamp(int i, int side, float filing_dist) {
    const glm::vec3 p = side_point(i, side, 1.45f);
    const glm::vec3 arm = -_right(i) * float(side);
    // A turn by this yaw takes local +x to (cos, 0, -sin), hence the minus on z: an arm along +z
    // gives -90 degrees.
    _add("lamp", filing_dist, p, std::atan2(-arm.z, arm.x));
    // As far out as the glowing plate of the kind, 2.17 m, and a little below its 7.775 m; if the
    // plate moves, this has to move with it.
    const glm::vec3 head = p + arm * 2.17f + glm::vec3(0.0f, 7.7f, 0.0f);
    lamp_positions.push_back(head);
    const float ground = terrain ? terrain->height_at(head.x, head.z) : p.y;
    // The pool lies along the surface under the head (a cambered road, a slope),
    // so no part of it sinks under the asphalt.
    glm::vec3 up(0.0f, 1.0f, 0.0f);
    if (terrain) {
        const float e = 3.0f;
        // Height differences over 6 m, three to either side. A rise of 0.6 m along x gives the
        // normal (-0.6, 6, 0) before normalising, leaning away from the climb.
        const float hx = terrain->height_at(head.x + e, head.z) - terrain->height_at(head.x - e, head.z);
        const float hz = terrain->height_at(head.x, head.z + e) - terrain->height_at(head.x, head.z - e);
        const glm::vec3 n = glm::normalize(glm::vec3(-hx, 2.0f * e, -hz));
        // Slopes steeper than 60 degrees and non-finite heights keep the pool level. The limit
        // also keeps `up` off the z axis, where the cross product below would be zero.
        if (finite_vec(n) && n.y > 0.5f) up = n;
    }
    const glm::vec3 ax = glm::normalize(glm::cross(up, glm::vec3(0.0f, 0.0f, 1.0f)));
    const glm::vec3 az = glm::cross(ax, up);
    glm::mat4 pool(1.0f);
    pool[0] = glm::vec4(ax, 0.0f);
    pool[1] = glm::vec4(up, 0.0f);
    pool[2] = glm::vec4(az, 0.0f);
    // Raised 7 cm so that the flat pool doesn't fight the surface for depth.
    pool[3] = glm::vec4(head.x, ground + 0.07f, head.z, 1.0f);
    _add_xf("lamp_pool", filing_dist, pool);
    _add("lamp_halo", filing_dist, head - glm::vec3(0.0f, 0.1f, 0.0f), 0.0f);
    // 0.2 m is the radius of the concrete foot at its base.
    solids.push_back({p.x, p.z, 0.2f});
}

void RoadFurniture::_place_street_lights() {
    const float total = total_length;
    int k = 0;
    // At d = 30, 68 and so on to 866 this sets 23 lamps on alternating sides. `k` runs on into the
    // next row, which therefore opens on side +1.
    for (float d = 30.0f; d < 900.0f; d += 38.0f, ++k)
        _lamp(main_index(d), k % 2 == 0 ? -1 : 1, d);
    for (float d = total - 1600.0f; d < total - 10.0f; d += 36.0f, ++k)
        _lamp(main_index(d), k % 2 == 0 ? -1 : 1, d);
    for (const HairpinSpan& h : hairpin_spans) {
        const float mid = (h.start + h.end) * 0.5f;
        // Hairpins within the two rows already have lamps near them. The test is negated so that a
        // NaN middle is skipped as well.
        if (!(mid > 900.0f && mid < total - 1600.0f)) continue;
        _lamp(main_index(mid), h.turns_left ? 1 : -1, mid);
    }
    auto mall = _starts.find("mall");
    if (mall != _starts.end()) {
        const int first = mall->second.first, count = mall->second.second;
        // n = 4, 12, 20 give sides -1, +1, -1; a road of fewer than seven sections gets no lamp.
        for (int n = 4; n < count - 2; n += 8) {
            const int side = (n / 8) % 2 == 0 ? -1 : 1;
            // The offset keeps Mall Road's stretches apart from the main road's: a distance of 20
            // m is filed as 100020.
            _lamp(first + n, side, MALL_FILING + _dist(first + n));
        }
    }
}

void RoadFurniture::_make_lamp_lights() {
    for (int i = 0; i < LAMP_LIGHTS; ++i) {
        auto* l = add<Light>("LampLight" + std::to_string(i), Light::Type::POINT);
        l->color = {1.0f, 0.78f, 0.5f};
        l->range = 19.0f;
        l->energy = 0.0f;
        l->shadows = false;
        l->set_visible(false);
        lamp_lights.push_back(l);
    }
}

void RoadFurniture::set_night(float n) {
    n = std::isfinite(n) ? std::clamp(n, 0.0f, 1.0f) : 0.0f;
    // Compared with the last applied level, not the last one asked for, so a slow dusk still adds
    // up to a step. `_night` starts at -1, which lets the first call through even for 0.
    if (_night >= 0.0f && std::fabs(n - _night) < 0.004f) return;
    _night = n;
    if (_lamp_head) _lamp_head->emission_strength = 4.0f * n;
    if (_pool_mat) _pool_mat->albedo.a = 0.45f * n;
    if (_halo_mat) _halo_mat->albedo.a = 0.85f * n;
    // Pools and halos at no strength would still cost their draws by day.
    for (Node3D* b : _night_batches)
        b->set_visible(n > 0.004f);
    // This loop can switch lights off but not on: update() does that once it has given them a
    // lamp.
    for (Light* l : lamp_lights) {
        l->energy = 6.0f * n;
        if (n <= 0.02f) l->set_visible(false);
    }
    // Lights come on at the next reassignment, under the nearest lamps.
    if (n > 0.02f) _relight_t = std::min(_relight_t, 0.0f);
}

void RoadFurniture::update(float dt, const glm::vec3& lamp_pos, const glm::vec3& lamp_dir, bool lamps_on,
                           const glm::vec3& cam_pos) {
    for (const auto& m : _retro_mats) {
        m->set_vec("lamp_pos", glm::vec4(lamp_pos, 1.0f));
        m->set_vec("lamp_dir", glm::vec4(lamp_dir, 0.0f));
        m->set_float("lamp_power", lamps_on ? 1.0f : 0.0f);
    }
    if (std::isfinite(dt)) _relight_t -= dt;
    // By day the timer keeps running down past zero, so nightfall doesn't have to wait for it.
    if (_night < 0.02f || _relight_t > 0.0f || lamp_positions.empty()) return;
    _relight_t = RELIGHT_S;
    std::vector<std::pair<float, size_t>> near;
    const float reach2 = LIGHT_REACH * LIGHT_REACH;
    for (size_t i = 0; i < lamp_positions.size(); ++i) {
        const glm::vec3 d = lamp_positions[i] - cam_pos;
        const float d2 = glm::dot(d, d);
        // Squares are enough to compare: 150 m becomes 22500. A NaN camera position fails this for
        // every lamp, and the lights are then hidden.
        if (d2 <= reach2) near.push_back({d2, i});
    }
    std::sort(near.begin(), near.end());
    for (size_t k = 0; k < lamp_lights.size(); ++k) {
        Light* l = lamp_lights[k];
        if (k < near.size()) {
            l->set_position(lamp_positions[near[k].second] - glm::vec3(0.0f, 0.5f, 0.0f));
            l->set_visible(true);
        } else {
            l->set_visible(false);
        }
    }
}

} // namespace hv
