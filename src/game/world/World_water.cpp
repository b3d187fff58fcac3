// The lake of Nainital: its surface filled into the basin the ground really
// has, drawn by the water shader; how deep the water is anywhere; and the
// short list of rings spreading where something breaks the surface.
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/render/Material.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Texture.h"
#include "game/nature/LakeModel.h"
#include "game/nature/LakeSurface.h"
#include "game/nature/Waves.h"
#include "game/terrain/TerrainView.h"
#include "game/world/World.h"

namespace hv {

namespace {

constexpr float ZONE_MARGIN = 90.0f;
constexpr float LAKE_SPAN = 1500.0f;
// How far from its shore the lake is still drawn (metres).
constexpr float LAKE_SEEN_FROM = 12000.0f;

} // namespace

glm::vec4 World::lake_zone() const {
    return {water_rect.x - ZONE_MARGIN, water_rect.y - ZONE_MARGIN, water_rect.x + water_rect.z + ZONE_MARGIN,
            water_rect.y + water_rect.w + ZONE_MARGIN};
}

void World::_build_water() {
    LakeModel model = LakeModel::load(std::string(MODELS) + "/water.obj");
    if (!model.ok()) {
        Log::warning("world: water.obj missing");
        return;
    }
    water_rect = {model.bounds.x, model.bounds.y, model.bounds.z - model.bounds.x, model.bounds.w - model.bounds.y};
    if (lake_radius <= 0.0f) lake_radius = 0.5f * glm::length(glm::vec2(water_rect.z, water_rect.w));
    if (terrain_view)
        for (const auto& m : terrain_view->materials()) {
            m->set_vec("lake_rect", lake_zone());
            m->set_float("lake_y", lake_water_y);
        }

    auto node = std::make_unique<MeshInstance>("Lake", model.mesh);
    if (auto filled = _lake_surface()) node->set_mesh(std::move(filled));

    std::string code;
    Vfs::main().read("assets/nature/water.frag.glsl", code);
    std::shared_ptr<Material> mat;
    if (!code.empty()) {
        mat = Material::shader("water", code);
        Material& w = *mat;
        w.set_texture("noise_tex", TerrainView::asset_texture("assets/nature/noise.png", {128, 128, 128, 255}));
        if (Vfs::main().exists("assets/water_shore.png"))
            if (auto shore = Texture::load("assets/water_shore.png")) w.set_texture("shore_tex", shore);
        w.set_vec("lake_min", glm::vec4(lake_center.x - LAKE_SPAN / 2, lake_center.y - LAKE_SPAN / 2, 0.0f, 0.0f));
        w.set_vec("lake_size", glm::vec4(LAKE_SPAN, LAKE_SPAN, 0.0f, 0.0f));
        w.set_float_array("ripples", _ripples.block());
        // The bed beneath, from the terrain's own height image, so the water thins
        // toward the shore exactly where the drawn ground comes up.
        std::shared_ptr<Texture> heights =
            terrain_view && terrain_view->material ? terrain_view->material->get_texture("height_tex") : nullptr;
        if (!heights) {
            Image blank;
            blank.create(1, 1, {0, 0, 0, 0});
            heights = std::make_shared<Texture>(std::move(blank), false);
        }
        w.set_texture("height_tex", heights);
        w.set_float("has_ground", terrain_view ? 1.0f : 0.0f);
        w.set_float("grid", float(TerrainData::GRID));
        w.set_vec("world_size", glm::vec4(TerrainData::WORLD_W, TerrainData::WORLD_D, 0.0f, 0.0f));
        w.set_float("lake_y", lake_water_y);
        // The day cycle writes these at every hour; daylight stays unset until then.
        w.set_color("sky_tint", glm::vec4(0.74f, 0.82f, 0.9f, 1.0f));
        w.set_color("sky_top", glm::vec4(0.2f, 0.4f, 0.72f, 1.0f));
        w.set_vec("sun_dir", glm::vec4(0.0f, 1.0f, 0.0f, 0.0f));
        w.set_color("sun_color", glm::vec4(1.0f));
        w.set_float("sun_up", 1.0f);
        w.set_float("daylight", 1.0f);
        w.unshaded = true;
        water_mat = mat;
    } else {
        Log::warning("world: water shader missing — the lake uses a plain material");
        mat = Material::standard(glm::vec4(0.13f, 0.33f, 0.52f, 0.84f));
        mat->roughness = 0.12f;
    }
    mat->blend = Material::Blend::ALPHA;
    mat->double_sided = true;
    mat->cast_shadow = false;
    node->set_material_override(mat);
    node->set_cast_shadow(false);
    // The lake lies in its bowl of hills: from farther than this (down at
    // Kathgodam, 15 km off) the hills hide it, and its thousands of squares
    // would only be shaded to be thrown away.
    node->set_visibility_range(0.0f, LAKE_SEEN_FROM);
    node->set_visibility_range_to_bounds(true);
    water_surface = static_cast<MeshInstance*>(add_child(std::move(node)));
}

std::shared_ptr<Mesh> World::_lake_surface() {
    // Without lake facts the centre is only the map's corner: a fill from there
    // would flood a square of low ground nowhere near the lake.
    if (lake_center == glm::vec2(0.0f)) {
        Log::info("world: no lake in world_info.json — the lake model is drawn as it stands");
        return nullptr;
    }
    const LakeSurface::Result r = LakeSurface::fill(lake_zone(), lake_center, lake_water_y,
                                                    [this](float x, float z) { return terrain.ground_at(x, z); });
    if (r.nx == 0) return nullptr;
    Log::info(strf("world: lake surface %d squares of %g m", r.squares, double(LakeSurface::SQUARE)));
    return r.mesh;
}

float World::water_depth_at(float x, float z) const {
    if (lake_center == glm::vec2(0.0f) || water_rect.z <= 0.0f || water_rect.w <= 0.0f) return 0.0f;
    if (!std::isfinite(x) || !std::isfinite(z)) return 0.0f;
    if (glm::length(glm::vec2(x, z) - lake_center) > LakeSurface::REACH) return 0.0f;
    const glm::vec4 zone = lake_zone();
    if (x < zone.x || z < zone.y || x > zone.z || z > zone.w) return 0.0f;
    return std::max(0.0f, lake_water_y + Waves::height(x, z, float(_time)) - terrain.ground_at(x, z));
}

void World::add_ripple(const glm::vec3& pos, float strength) {
    // A lake that is not drawn has no rings to show.
    if (!water_mat) return;
    _ripples.add(pos.x, pos.z, strength);
}

void World::_update_ripples(float dt) {
    if (!water_mat) return;
    // A calm lake keeps its all-zero block; only live rings are handed on each frame.
    if (_ripples.empty() && !_ripples_shown) return;
    _ripples.update(dt);
    water_mat->set_float_array("ripples", _ripples.block());
    _ripples_shown = !_ripples.empty();
}

void World::_update_vehicle_ripples(float dt) {
    Vehicle* v = active_vehicle;
    if (!v || v->in_water <= 0.05f || std::fabs(v->speed) <= 0.6f) {
        // The next wade starts its rings at once.
        _veh_ripple_t = 0.0f;
        return;
    }
    _veh_ripple_t -= dt;
    if (_veh_ripple_t > 0.0f) return;
    _veh_ripple_t = RIPPLE_PERIOD;
    const glm::vec3 at = glm::vec3(v->view_transform()[3]) + v->forward_vec() * 1.2f;
    add_ripple(at, 1.0f);
}

} // namespace hv
