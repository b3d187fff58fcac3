/*
 * Decides where clumps stand on a jittered grid and sets up the two layers that draw them. `build`
 * makes the shared three-quad mesh, the road distance map and the near and far layers; `clump_at`
 * then works out one cell's clump from its hash, the layer's shape and the site data held here.
 * `set_patches` and `refresh_sites` change that site data, pass it to both materials and make the
 * layers forget the cells concerned. Until `build` has run to its end, these two and `set_detail`
 * return at once.
 */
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

namespace hv {

namespace {

// A texture read the way the vertex stage read it: the base level, bilinear
// between the four texel centres round the point, wrapped or held at the edge.
glm::vec4 bilinear(const Texture* tex, glm::vec2 uv) {
    // A missing texture reads as zero. For the normal map that unpacks to -1 in `clump_at`, which
    // fails the slope test, so nothing grows without it.
    if (!tex || tex->width() <= 0 || tex->height() <= 0) return glm::vec4(0.0f);
    const int w = tex->width(), h = tex->height();
    // Texel centres lie at half positions, hence the shift: on a texture 4 wide, u = 0.5 gives x =
    // 1.5, an even mix of texels 1 and 2.
    const float x = uv.x * float(w) - 0.5f, y = uv.y * float(h) - 0.5f;
    const float fx = std::floor(x), fy = std::floor(y);
    const float tx = x - fx, ty = y - fy;
    auto index = [&](float f, int n) {
        // The negated test also catches NaN, which would make the cast to int undefined.
        if (!(std::fabs(f) < 1.0e8f)) return 0;
        const int i = int(f);
        // The remainder of a negative number is negative in C++, so it is lifted by n and reduced
        // again: -1 on a width of 4 gives -1, then 3.
        return tex->repeat() ? ((i % n) + n) % n : std::clamp(i, 0, n - 1);
    };
    const int x0 = index(fx, w), x1 = index(fx + 1.0f, w), y0 = index(fy, h), y1 = index(fy + 1.0f, h);
    auto at = [&](int px, int py) { return glm::vec4(tex->texel(px, py)) / 255.0f; };
    return glm::mix(glm::mix(at(x0, y0), at(x1, y0), tx), glm::mix(at(x0, y1), at(x1, y1), tx), ty);
}

// The same read over a w x h grid of bytes read by `at(x, y)`, held at its
// edges, in 0..1.
template <class At>
float bilinear_texels(int w, int h, glm::vec2 uv, const At& at) {
    const float x = uv.x * float(w) - 0.5f, y = uv.y * float(h) - 0.5f;
    const float fx = std::floor(x), fy = std::floor(y);
    const float tx = x - fx, ty = y - fy;
    auto index = [](float f, int n) { return std::fabs(f) < 1.0e8f ? std::clamp(int(f), 0, n - 1) : 0; };
    const int x0 = index(fx, w), x1 = index(fx + 1.0f, w), y0 = index(fy, h), y1 = index(fy + 1.0f, h);
    auto v = [&](int px, int py) { return float(at(px, py)) / 255.0f; };
    return glm::mix(glm::mix(v(x0, y0), v(x1, y0), tx), glm::mix(v(x0, y1), v(x1, y1), tx), ty);
}

// Over a dense grid; `otherwise` where the grid is not `w` x `h`.
float bilinear_bytes(const std::vector<uint8_t>& bytes, int w, int h, glm::vec2 uv, float otherwise) {
    // The size check keeps the unchecked indexing below inside the vector.
    if (w <= 0 || h <= 0 || bytes.size() != size_t(w) * size_t(h)) return otherwise;
    return bilinear_texels(w, h, uv, [&](int x, int y) { return bytes[size_t(y) * size_t(w) + size_t(x)]; });
}

// Over a sparse one; far (1) where it is empty.
float bilinear_bytes(const SparseBytes& bytes, glm::vec2 uv) {
    if (bytes.width() <= 0 || bytes.height() <= 0) return 1.0f;
    return bilinear_texels(bytes.width(), bytes.height(), uv, [&](int x, int y) { return bytes.at(x, y); });
}

// Works with the edges in falling order too: with e0 = 0.55 and e1 = 0.3 it gives 0 at 0.55 and
// above, and 1 at 0.3 and below. Equal edges would divide by zero.
float smooth_step(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

} // namespace

// Two numbers in [0, 1) that depend on nothing but the cell, so a cell gives the same pair however
// often it is asked. The sums are unsigned, so negative cells and overflow wrap in a defined way.
glm::vec2 Meadow::cell_hash(int ix, int iz) {
    uint32_t h = uint32_t(ix) * 0x8da6b343u ^ uint32_t(iz) * 0xd8163841u;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return {float(h & 0xffffu) / 65536.0f, float(h >> 16) / 65536.0f};
}

float Meadow::_ground(const glm::vec2& p) const {
    // The drawn ground: the refined chunks are bilinear over each cell, the
    // coarse ones two triangles split from the high-x low-z corner to the low-x
    // high-z one.
    const int n = TerrainData::GRID;
    if (!_terrain || _terrain->heights.size() != size_t(n) * size_t(n)) return 0.0f;
    const float last = float(n - 1);
    const glm::vec2 f =
        glm::clamp(p / glm::vec2(TerrainData::WORLD_W, TerrainData::WORLD_D) * last, glm::vec2(0.0f), glm::vec2(last));
    // The cell stops one short of the last grid line, so a point on the far edge gets t = 1 in the
    // last cell and the reads at i + 1 and j + 1 stay inside the grid.
    const glm::vec2 c0 = glm::min(glm::floor(f), glm::vec2(last - 1.0f));
    const glm::vec2 t = f - c0;
    const size_t i = size_t(c0.x), j = size_t(c0.y);
    const float* hs = _terrain->heights.data();
    const float a = hs[j * n + i], b = hs[j * n + i + 1], c = hs[(j + 1) * n + i], d = hs[(j + 1) * n + i + 1];
    const TerrainData::FineTexture& ft = _terrain->fine_texture();
    const float fine =
        bilinear_bytes(ft.texels, ft.width, ft.height, p / glm::vec2(TerrainData::WORLD_W, TerrainData::WORLD_D), 0.0f);
    if (fine > 0.5f) return glm::mix(glm::mix(a, b, t.x), glm::mix(c, d, t.x), t.y);
    // Both triangles agree on the diagonal between b and c. Inside they differ from the bilinear
    // surface: with b = 4, the other corners 0 and t = (0.25, 0.25), this gives 1.0 where bilinear
    // gives 0.75, so the wrong branch would leave a clump floating or sunk.
    if (t.x + t.y <= 1.0f) return a + (b - a) * t.x + (c - a) * t.y;
    return d + (c - d) * (1.0f - t.x) + (b - d) * (1.0f - t.y);
}

// Looks the point up in the painted squares. Each takes four floats in `_paint_rects`: the
// corner's x and z, the side length and the number of its tile in the paint texture. Squares may
// overlap; one that shows no track at the point leaves the decision to the next.
bool Meadow::_on_track(const glm::vec2& p) const {
    if (!_paint || _paint->width() <= 0 || _paint->height() <= 0) return false;
    const int count = std::min(_paint_count, TerrainView::MAX_PAINT);
    for (int i = 0; i < count && size_t(i) * 4 + 3 < _paint_rects.size(); ++i) {
        const float* r = &_paint_rects[size_t(i) * 4];
        const float side = r[2];
        if (!(side > 0.0f)) continue;
        const glm::vec2 uv = (p - glm::vec2(r[0], r[1])) / side;
        if (uv.x < 0.0f || uv.y < 0.0f || uv.x > 1.0f || uv.y > 1.0f) continue;
        const float t = r[3];
        // Tiles are numbered row by row: with 4 columns, tile 5 is column 1 of row 1.
        const glm::vec2 tile(t - _paint_cols * std::floor(t / _paint_cols), std::floor(t / _paint_cols));
        // Rounds to the nearest texel within the tile. For a tile of 384, uv = 1 lands on texel
        // 383, so the read never slips into the neighbouring tile.
        const glm::vec2 px = tile * _paint_tile + glm::floor(uv * (_paint_tile - 1.0f) + 0.5f);
        if (!(std::fabs(px.x) < 1.0e8f && std::fabs(px.y) < 1.0e8f)) continue;
        const glm::u8vec4 s = _paint->texel(int(px.x), int(px.y));
        // Either a red byte under 24 or a green byte of 141 or more counts as track.
        if (s.r < 24 || float(s.g) / 255.0f > 0.55f) return true;
    }
    return false;
}

// Runs the cell through a row of tests and returns at the first that fails, before `grows` is set;
// a caller must look at `grows` before using the size, turn or tint. The hash that places the
// clump also feeds its thinning, size and turn, so no state is kept per clump.
MeadowLayer::Clump Meadow::clump_at(const LayerShape& s, int ix, int iz) const {
    MeadowLayer::Clump k;
    const glm::vec2 h = cell_hash(ix, iz);
    // The hash moves the clump within its own cell: cell (3, 4) with hash (0.5, 0.25) and a cell
    // size of 2 stands at (7, 8.5).
    const glm::vec2 p = (glm::vec2(float(ix), float(iz)) + h) * s.cell;
    k.foot = {p.x, 0.0f, p.y};
    if (!_built || p.x < 0.0f || p.y < 0.0f || p.x > TerrainData::WORLD_W || p.y > TerrainData::WORLD_D) return k;
    const glm::vec2 wuv = p / glm::vec2(TerrainData::WORLD_W, TerrainData::WORLD_D);
    // The road distance map holds quarter metres, 255 for far.
    if (bilinear_bytes(road_bytes, wuv) * 63.75f < _road_clear) return k;
    const float gy = _ground(p);
    // Keeps clumps out of the water and off the lowest 35 cm of the shore. The distance limit lets
    // ground just as low but far from the lake still grow.
    if (gy < _lake_y + 0.35f && glm::length(p - _lake_xz) < 2600.0f) return k;
    // The map stores each component in 0..1, so it is spread back to -1..1. For a unit normal, y =
    // 0.8 is a slope of about 37 degrees.
    const glm::vec3 tn = glm::vec3(bilinear(_normal.get(), wuv)) * 2.0f - 1.0f;
    if (tn.y < 0.8f) return k; // steep ground is rock
    const glm::vec4 nz = bilinear(_noise.get(), p / 61.0f);
    // The hash score below runs from 0 to just under 1.5 and must reach the limit. With forest 0.5
    // and nz.r at 0.6 the limit is 0.45: hash (0.3, 0.2) scores 0.4 and is dropped, (0.4, 0.2)
    // scores 0.5 and stays. Full forest over a bare hollow makes 1.7, which no clump reaches.
    const float forest = bilinear(_mask.get(), wuv).r;
    // Thinner under the trees and in the noise's bare hollows.
    if (h.x + h.y * 0.5f < forest * 0.9f + smooth_step(0.55f, 0.3f, nz.r) * 0.8f) return k;
    // A hole is a turned rectangle in six floats: centre, axis and the half lengths along and
    // across that axis. The axis has to be of unit length for the dot products to be metres. Half
    // lengths 4 and 2 keep clumps out to 4.3 and 2.3.
    for (int i = 0; i < std::min(_hole_count, TerrainView::MAX_HOLES) && size_t(i) * 6 + 5 < _holes.size(); ++i) {
        const float* o = &_holes[size_t(i) * 6];
        const glm::vec2 d = p - glm::vec2(o[0], o[1]), ax(o[2], o[3]);
        if (std::fabs(glm::dot(d, ax)) <= o[4] + 0.3f && std::fabs(glm::dot(d, glm::vec2(-ax.y, ax.x))) <= o[5] + 0.3f)
            return k;
    }
    for (int i = 0; i < std::min(patch_count, MAX_PATCHES); ++i)
        if (glm::length(p - glm::vec2(bare[size_t(i) * 3], bare[size_t(i) * 3 + 1])) < bare[size_t(i) * 3 + 2])
            return k;
    if (_paint_count > 0 && _on_track(p)) return k;

    // At size 1 the height runs from about 0.22 to 0.68 and the width from about 0.50 to 0.74.
    k.tall = 0.42f * s.size * (0.7f + 0.6f * h.y) * (0.75f + 0.5f * nz.g);
    k.wide = 0.62f * s.size * (0.8f + 0.4f * h.x);
    k.turn = h.x * 6.2831853f;
    // A tint per clump: greener in the hollows, yellower on the dry crowns.
    k.tint = glm::mix(glm::vec3(0.78f, 0.95f, 0.62f), glm::vec3(1.05f, 1.0f, 0.7f), nz.b) * (0.8f + 0.3f * h.y);
    // Sunk 4 cm, so that the flat lower edge of the quads is less likely to show a gap on uneven
    // ground.
    k.foot.y = gy - 0.04f;
    k.grows = true;
    return k;
}

// Takes the holes and the paint back from the far layer's material, so `clump_at` tests the same
// values the material was given. It must run again after each change to them, and needs
// `far_layer` to have its material.
void Meadow::_read_sites() {
    const std::shared_ptr<Material> m = far_layer ? far_layer->material() : nullptr;
    if (!m) return;
    _holes = m->get_float_array("holes");
    _hole_count = int(m->get_float("hole_count", 0.0f));
    _paint = m->get_texture("paint_tex");
    _paint_rects = m->get_float_array("paint_rects");
    _paint_count = int(m->get_float("paint_count", 0.0f) + 0.5f);
    _paint_tile = m->get_float("paint_tile", 1.0f);
    // `_on_track` divides by this, so it is held at 1 or more.
    _paint_cols = std::max(m->get_float("paint_cols", 1.0f), 1.0f);
}

// Cell offsets round a centre cell that can hold a clump within reach. A clump can stand anywhere
// in its cell, so the circle is widened by one cell: at cell 1 and reach 10 the square runs to 10
// each way and offsets longer than 11 are dropped. A zero, negative or NaN size gives an empty
// list.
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
    // Rounds down to the quarter metre: 10.3 m becomes 41, read back as 10.25 m, and 70 m is held
    // at 255.
    const double q = std::floor(4.0 * double(metres));
    const long v = q >= 255.0 ? 255L : long(q);
    return uint8_t(std::clamp(v, 0L, 255L));
}

// Starts with every texel far and walks each line in short steps, lowering the texels round each
// step to their distance from it. Taking the smaller value makes the order of the lines
// irrelevant, and texels out of reach of all roads stay 255.
SparseBytes Meadow::road_map(const std::vector<std::vector<glm::vec3>>& lines) {
    const int N = ROAD_PX;
    SparseBytes map(N, N, 255);
    const float tw = TerrainData::WORLD_W / float(N), td = TerrainData::WORLD_D / float(N);
    auto stamp = [&](const glm::vec3& q) {
        if (!std::isfinite(q.x) || !std::isfinite(q.z)) return;
        // Kept as doubles until the range test has passed, since casting a huge value to int is
        // undefined.
        const double fx = std::floor(double(q.x) / tw), fz = std::floor(double(q.z) / td);
        if (fx < -ROAD_REACH_TEXELS || fz < -ROAD_REACH_TEXELS || fx > N + ROAD_REACH_TEXELS ||
            fz > N + ROAD_REACH_TEXELS)
            return;
        const int cx = int(fx), cz = int(fz);
        for (int z = std::max(0, cz - ROAD_REACH_TEXELS); z <= std::min(N - 1, cz + ROAD_REACH_TEXELS); ++z)
            for (int x = std::max(0, cx - ROAD_REACH_TEXELS); x <= std::min(N - 1, cx + ROAD_REACH_TEXELS); ++x) {
                const float dx = (float(x) + 0.5f) * tw - q.x, dz = (float(z) + 0.5f) * td - q.z;
                uint8_t& t = map.edit(x, z);
                t = std::min(t, road_byte(std::sqrt(dx * dx + dz * dz)));
            }
    };
    for (const std::vector<glm::vec3>& line : lines)
        for (size_t k = 0; k + 1 < line.size(); ++k) {
            const glm::vec3 a = line[k], b = line[k + 1];
            const float len = glm::length(glm::vec2(b.x - a.x, b.z - a.z));
            // At least one step, so two equal points do not divide by zero, and a cap so that a
            // stray far point cannot stall the loop. A segment leaves out its end point, which the
            // next segment stamps as its start.
            const int n = std::isfinite(len) ? std::clamp(int(std::ceil(len / ROAD_STEP)), 1, 100000) : 1;
            for (int s = 0; s < n; ++s)
                stamp(a + (b - a) * (float(s) / float(n)));
        }
    return map;
}

void Meadow::build(const TerrainData* terrain, TerrainView* view, const std::vector<std::vector<glm::vec3>>& roads,
                   glm::vec2 lake_xz, float lake_y) {
    _view = view;
    const std::string frag = TerrainView::shader_text(SHADER, "Meadow");
    const std::string vert = TerrainView::shader_text(VERTEX, "Meadow");
    const bool sheet_ok = Vfs::main().exists(SHEET);
    if (!terrain || !view || !view->material || frag.empty() || vert.empty() || !sheet_ok) {
        Log::warning("Meadow: shader, sheet or terrain missing");
        return;
    }
    std::shared_ptr<Texture> sheet = Texture::load(SHEET);
    if (!sheet) {
        Log::warning("Meadow: shader, sheet or terrain missing");
        return;
    }
    // Held at its edges, so filtering at the rim of a quad does not pull in texels from the
    // opposite side of the sheet.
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
    // All normals point straight up rather than out of the quads, so the three quads of a clump
    // share one normal and do not shade differently by their facing.
    _mesh->normals.assign(_mesh->positions.size(), glm::vec3(0.0f, 1.0f, 0.0f));
    _mesh->finalize();

    // Read on the CPU only, where the clumps are picked: the bytes themselves,
    // and the terrain's own map of where the ground is refined.
    road_bytes = road_map(roads);

    const Material& tm = *view->material;
    _terrain = terrain;
    _normal = tm.get_texture("normal_tex");
    _mask = tm.get_texture("mask_tex");
    _noise = tm.get_texture("noise_tex");
    // `_layer` gives the material this same sum as `road_clear`; change both together.
    _road_clear = terrain->road_cut + 1.7f;
    _lake_xz = lake_xz;
    _lake_y = lake_y;

    // The order matters: `_layer` reads the view, terrain and lake fields set above, `_read_sites`
    // needs the far layer's material, and `_built` comes last because `clump_at` grows nothing
    // before it is set.
    near_layer = _layer("Near", NEAR, frag, vert, sheet);
    far_layer = _layer("Far", FAR, frag, vert, sheet);
    _read_sites();
    near_layer->setup(this, NEAR);
    far_layer->setup(this, FAR);
    clumps = near_layer->offsets().size() + far_layer->offsets().size();
    _built = true;
    Log::info(strf("meadow: %zu near + %zu far clumps round the camera", near_layer->offsets().size(),
                   far_layer->offsets().size()));
}

MeadowLayer* Meadow::_layer(const char* name, const LayerShape& s, const std::string& frag, const std::string& vert,
                            const std::shared_ptr<Texture>& sheet) {
    // Its clumps are picked for each view as it is drawn (MeadowLayer).
    auto* b = add<MeadowLayer>(name, _mesh);
    b->set_cast_shadow(false);

    const Material& t = *_view->material;
    auto m = Material::shader(std::string("Meadow") + name, frag);
    m->vertex_code = vert;
    m->double_sided = true;
    m->cast_shadow = false;
    m->set_texture("sheet", sheet);
    for (const char* key : {"height_tex", "normal_tex", "mask_tex", "noise_tex"})
        if (auto tex = t.get_texture(key)) m->set_texture(key, tex);
    m->set_vec("world_size", {TerrainData::WORLD_W, TerrainData::WORLD_D, 0.0f, 0.0f});
    m->set_float("grid", float(TerrainData::GRID));
    m->set_float("road_clear", _terrain->road_cut + 1.7f);
    m->set_vec("lake_xz", {_lake_xz.x, _lake_xz.y, 0.0f, 0.0f});
    m->set_float("lake_y", _lake_y);
    // Declared at full length with a count of 0, so `refresh_sites` later replaces the values
    // without changing the array's size.
    m->set_float_array("holes", std::vector<float>(TerrainView::MAX_HOLES * 6, 0.0f));
    m->set_float("hole_count", 0.0f);
    m->set_float_array("bare", bare);
    m->set_float("patch_count", float(patch_count));
    m->set_float("wind_strength", 0.3f);
    _view->apply_paint(*m);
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

// These must describe the same shape the layer was set up with, so `set_detail` changes the
// material and the lattice together.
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

// On a phone the near layer is hidden and the far layer takes a shape of its own; going back
// restores both.
void Meadow::set_detail(bool phone) {
    if (!_built) return;
    _phone = phone;
    near_layer->set_visible(!phone);
    const LayerShape& far = phone ? FAR_PHONE : FAR;
    if (far_layer->material()) _apply(*far_layer->material(), far);
    // The far lattice is laid out for the reach in force: at the phone's 42 m a
    // lattice for 70 m would spend three quarters of its cells out of reach.
    if (far_layer->shape().cell != far.cell || far_layer->shape().reach != far.reach) {
        far_layer->setup(this, far);
        clumps = near_layer->offsets().size() + far_layer->offsets().size();
    }
}

// Each circle is the centre's x and z and the radius, in that order. Circles beyond MAX_PATCHES
// are dropped, and unused slots are zeroed.
void Meadow::set_patches(const std::vector<glm::vec3>& circles) {
    if (!_built) return;
    const std::vector<float> was = bare;
    const int was_count = patch_count;
    std::fill(bare.begin(), bare.end(), 0.0f);
    patch_count = int(std::min(circles.size(), size_t(MAX_PATCHES)));
    for (int i = 0; i < patch_count; ++i) {
        bare[size_t(i) * 3] = circles[size_t(i)].x;
        bare[size_t(i) * 3 + 1] = circles[size_t(i)].y;
        bare[size_t(i) * 3 + 2] = circles[size_t(i)].z;
    }
    // The stalls send their patches every second, mostly the same ones: only the
    // cells round a patch that came or went are worked out again.
    for (int i = 0; i < MAX_PATCHES; ++i) {
        const size_t o = size_t(i) * 3;
        const bool had = i < was_count, has = i < patch_count;
        // Compared slot by slot: if the first of three patches goes, the other two move down a
        // slot and all three count as changed. That costs some extra work but gives the same
        // clumps.
        if (had == has && (!has || (was[o] == bare[o] && was[o + 1] == bare[o + 1] && was[o + 2] == bare[o + 2])))
            continue;
        for (MeadowLayer* l : {near_layer, far_layer}) {
            // The old circle is forgotten so clumps can come back there, the new one so they go; a
            // patch that moved needs both.
            if (had) l->forget_near(was[o], was[o + 1], was[o + 2]);
            if (has) l->forget_near(bare[o], bare[o + 1], bare[o + 2]);
        }
    }
    for (const auto& m : materials()) {
        m->set_float_array("bare", bare);
        m->set_float("patch_count", float(patch_count));
    }
}

void Meadow::refresh_sites() {
    if (!_built || !_view || !_view->material) return;
    // The ground's whole list: its materials each hold only the holes on their own chunk.
    std::vector<float> holes = _view->holes();
    // Counted before the list is padded with zeros, or the padding would count as holes. It may
    // exceed MAX_HOLES, which is why `clump_at` limits its loop.
    const float count = float(holes.size() / 6);
    holes.resize(TerrainView::MAX_HOLES * 6, 0.0f);
    for (const auto& m : materials()) {
        m->set_float_array("holes", holes);
        m->set_float("hole_count", count);
        _view->apply_paint(*m);
    }
    // Only now do the materials hold the new holes and paint. The whole of both layers is then
    // forgotten, as cells picked earlier were tested against the old ones.
    _read_sites();
    near_layer->forget();
    far_layer->forget();
}

} // namespace hv
