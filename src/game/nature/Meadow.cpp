#include "game/nature/Meadow.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/render/Image.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "game/terrain/TerrainData.h"
#include "game/terrain/TerrainView.h"
#include "game/world/World.h"

namespace hv {

std::vector<glm::ivec2> Meadow::lattice(const LayerShape& s) {
    std::vector<glm::ivec2> out;
    if (!(s.cell > 0.0f) || !(s.reach > 0.0f)) return out;
    const int n = int(std::ceil(s.reach / s.cell));
    const float lim = s.reach + s.cell;
    for (int j = -n; j <= n; ++j)
        for (int i = -n; i <= n; ++i)
            if (std::sqrt(float(i * i + j * j)) * s.cell <= lim) out.push_back({i, j});
    return out;
}

uint8_t Meadow::road_byte(float metres) {
    // Worked out as a whole number first and held at 255 only then: a far texel
    // (64 m or more) cast straight into a byte would wrap round to a near one.
    if (!std::isfinite(metres) || metres < 0.0f) return 255;
    const double q = std::floor(4.0 * double(metres));
    const long v = q >= 255.0 ? 255L : long(q);
    return uint8_t(std::clamp(v, 0L, 255L));
}

std::vector<uint8_t> Meadow::road_map(const std::vector<std::vector<glm::vec3>>& lines) {
    const int N = ROAD_PX;
    std::vector<uint8_t> map(size_t(N) * N, 255);
    const float tw = TerrainData::WORLD_W / float(N), td = TerrainData::WORLD_D / float(N);
    auto stamp = [&](const glm::vec3& q) {
        if (!std::isfinite(q.x) || !std::isfinite(q.z)) return;
        const double fx = std::floor(double(q.x) / tw), fz = std::floor(double(q.z) / td);
        if (fx < -ROAD_REACH_TEXELS || fz < -ROAD_REACH_TEXELS || fx > N + ROAD_REACH_TEXELS ||
            fz > N + ROAD_REACH_TEXELS)
            return;
        const int cx = int(fx), cz = int(fz);
        for (int z = std::max(0, cz - ROAD_REACH_TEXELS); z <= std::min(N - 1, cz + ROAD_REACH_TEXELS); ++z)
            for (int x = std::max(0, cx - ROAD_REACH_TEXELS); x <= std::min(N - 1, cx + ROAD_REACH_TEXELS); ++x) {
                const float dx = (float(x) + 0.5f) * tw - q.x, dz = (float(z) + 0.5f) * td - q.z;
                uint8_t& t = map[size_t(z) * N + size_t(x)];
                t = std::min(t, road_byte(std::sqrt(dx * dx + dz * dz)));
            }
    };
    for (const std::vector<glm::vec3>& line : lines)
        for (size_t k = 0; k + 1 < line.size(); ++k) {
            const glm::vec3 a = line[k], b = line[k + 1];
            const float len = glm::length(glm::vec2(b.x - a.x, b.z - a.z));
            const int n = std::isfinite(len) ? std::clamp(int(std::ceil(len / ROAD_STEP)), 1, 100000) : 1;
            for (int s = 0; s < n; ++s)
                stamp(a + (b - a) * (float(s) / float(n)));
        }
    return map;
}

void Meadow::build(World* world) {
    _world = world;
    const std::string frag = TerrainView::shader_text(SHADER, "Meadow");
    const std::string vert = TerrainView::shader_text(VERTEX, "Meadow");
    const bool sheet_ok = Vfs::main().exists(SHEET);
    if (!world || !world->terrain_view || !world->terrain_view->material || frag.empty() || vert.empty() ||
        !sheet_ok) {
        Log::warning("Meadow: shader, sheet or terrain missing");
        return;
    }
    std::shared_ptr<Texture> sheet = Texture::load(SHEET);
    if (!sheet) {
        Log::warning("Meadow: shader, sheet or terrain missing");
        return;
    }
    sheet->set_repeat(false);

    // Three upright quads through the clump's axis at 0, 60 and 120 degrees.
    _mesh = std::make_shared<Mesh>();
    _mesh->name = "meadow_clump";
    for (int k = 0; k < 3; ++k) {
        const float a = float(k) * 3.14159265f / 3.0f;
        const glm::vec3 d = 0.5f * glm::vec3(std::cos(a), 0.0f, std::sin(a));
        const uint32_t base = uint32_t(_mesh->positions.size());
        _mesh->positions.insert(_mesh->positions.end(),
                                {-d, d, d + glm::vec3(0.0f, 1.0f, 0.0f), -d + glm::vec3(0.0f, 1.0f, 0.0f)});
        _mesh->uvs.insert(_mesh->uvs.end(), {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}});
        _mesh->indices.insert(_mesh->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    _mesh->normals.assign(_mesh->positions.size(), glm::vec3(0.0f, 1.0f, 0.0f));
    _mesh->finalize();

    road_bytes = road_map({world->road_points, world->mall_points});
    Image img;
    img.create(ROAD_PX, ROAD_PX, {255, 255, 255, 255});
    for (size_t i = 0; i < road_bytes.size(); ++i)
        img.pixels[i * 4] = road_bytes[i];
    road_tex = std::make_shared<Texture>(std::move(img), false);
    road_tex->set_repeat(false);

    const TerrainData::FineTexture& ft = world->terrain.fine_texture();
    Image fine;
    fine.create(std::max(ft.width, 1), std::max(ft.height, 1), {0, 0, 0, 255});
    if (ft.texels.size() == size_t(ft.width) * size_t(ft.height))
        for (size_t i = 0; i < ft.texels.size(); ++i)
            fine.pixels[i * 4] = ft.texels[i];
    _fine = std::make_shared<Texture>(std::move(fine), false);
    _fine->set_repeat(false);

    near_layer = _layer("Near", NEAR, frag, vert, sheet);
    far_layer = _layer("Far", FAR, frag, vert, sheet);
    clumps = near_layer->instance_count() + far_layer->instance_count();
    _built = true;
    Log::info(strf("meadow: %zu near + %zu far clumps round the camera", near_layer->instance_count(),
                   far_layer->instance_count()));
}

InstancedBatch* Meadow::_layer(const char* name, const LayerShape& s, const std::string& frag, const std::string& vert,
                               const std::shared_ptr<Texture>& sheet) {
    auto* b = add<InstancedBatch>(name, _mesh);
    const std::vector<glm::ivec2> cells = lattice(s);
    b->set_instance_count(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        InstancedBatch::Instance one;
        one.custom = glm::vec4(float(cells[i].x), float(cells[i].y), 0.0f, 0.0f);
        b->set_instance(i, one);
    }
    b->set_cast_shadow(false);
    // The shader moves the clumps with the camera, so the layer is never culled.
    b->set_custom_aabb(Aabb({-100.0f, -100.0f, -100.0f},
                            {TerrainData::WORLD_W + 100.0f, 3100.0f, TerrainData::WORLD_D + 100.0f}));

    const Material& t = *_world->terrain_view->material;
    auto m = Material::shader(std::string("Meadow") + name, frag);
    m->vertex_code = vert;
    m->double_sided = true;
    m->cast_shadow = false;
    m->set_texture("sheet", sheet);
    for (const char* key : {"height_tex", "normal_tex", "mask_tex", "noise_tex"})
        if (auto tex = t.get_texture(key)) m->set_texture(key, tex);
    m->set_texture("fine_tex", _fine);
    m->set_vec("world_size", {TerrainData::WORLD_W, TerrainData::WORLD_D, 0.0f, 0.0f});
    m->set_float("grid", float(TerrainData::GRID));
    m->set_texture("road_tex", road_tex);
    m->set_float("road_clear", _world->terrain.road_cut + 1.7f);
    m->set_vec("lake_xz", {_world->lake_center.x, _world->lake_center.y, 0.0f, 0.0f});
    m->set_float("lake_y", _world->lake_water_y);
    m->set_float_array("holes", std::vector<float>(TerrainView::MAX_HOLES * 6, 0.0f));
    m->set_float("hole_count", 0.0f);
    m->set_float_array("bare", bare);
    m->set_float("patch_count", float(patch_count));
    m->set_float("wind_strength", 0.3f);
    _world->terrain_view->apply_paint(*m);
    if (!m->has_param("paint_tex")) {
        // The paint's names are declared from the start, so the program never
        // changes its layout when the villages bake their tracks.
        Image none;
        none.create(1, 1, {255, 0, 0, 255});
        m->set_texture("paint_tex", std::make_shared<Texture>(std::move(none), false));
        m->set_float_array("paint_rects", std::vector<float>(TerrainView::MAX_PAINT * 4, 0.0f));
        m->set_float("paint_tile", 384.0f);
        m->set_float("paint_cols", 4.0f);
    }
    _apply(*m, s);
    b->set_material(m);
    return b;
}

void Meadow::_apply(Material& m, const LayerShape& s) {
    m.set_float("cell", s.cell);
    m.set_float("reach", s.reach);
    m.set_float("size", s.size);
    m.set_float("inner", s.inner);
}

std::vector<std::shared_ptr<Material>> Meadow::materials() const {
    std::vector<std::shared_ptr<Material>> out;
    for (InstancedBatch* b : {near_layer, far_layer})
        if (b && b->material()) out.push_back(b->material());
    return out;
}

void Meadow::set_detail(bool phone) {
    if (!_built) return;
    _phone = phone;
    near_layer->set_visible(!phone);
    if (far_layer->material()) _apply(*far_layer->material(), phone ? FAR_PHONE : FAR);
}

void Meadow::set_patches(const std::vector<glm::vec3>& circles) {
    if (!_built) return;
    std::fill(bare.begin(), bare.end(), 0.0f);
    patch_count = int(std::min(circles.size(), size_t(MAX_PATCHES)));
    for (int i = 0; i < patch_count; ++i) {
        bare[size_t(i) * 3] = circles[size_t(i)].x;
        bare[size_t(i) * 3 + 1] = circles[size_t(i)].y;
        bare[size_t(i) * 3 + 2] = circles[size_t(i)].z;
    }
    for (const auto& m : materials()) {
        m->set_float_array("bare", bare);
        m->set_float("patch_count", float(patch_count));
    }
}

void Meadow::refresh_sites() {
    if (!_built || !_world || !_world->terrain_view || !_world->terrain_view->material) return;
    const Material& t = *_world->terrain_view->material;
    std::vector<float> holes = t.get_float_array("holes");
    holes.resize(TerrainView::MAX_HOLES * 6, 0.0f);
    for (const auto& m : materials()) {
        m->set_float_array("holes", holes);
        m->set_float("hole_count", t.get_float("hole_count", 0.0f));
        _world->terrain_view->apply_paint(*m);
    }
}

} // namespace hv
