/*
 * Draws the ground as a square of chunks, flat grid meshes whose heights travel to the shader in a
 * texture. build makes the base material first, then reads the road cut maps. A chunk with a map
 * gets the fine mesh and its own copy of that material, while the others share the coarse mesh and
 * the base. Since the copies are separate from then on, fields, paint and holes are pushed to each
 * material that materials() returns. Those setters reach only materials that already exist, so
 * build has to run before them.
 */
#include "game/nature/TerrainView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Texture.h"
#include "game/nature/TerrainData.h"

namespace hv {

namespace {

constexpr float CHUNK_W = TerrainData::CELL_X * TerrainView::CHUNK_CELLS; // 810 m
constexpr float CHUNK_D = TerrainData::CELL_Z * TerrainView::CHUNK_CELLS; // 926.67 m
// A cut map larger than this is not a map the bake could have meant.
constexpr long long MAX_CUT_SIDE = 4096;
// Counts ends, not roads: each road gives two, so the shader's array has room for two roads.
constexpr int MAX_ROAD_ENDS = 4;

// Brings an array to the fixed length its uniform was declared with. The tail is filled with
// zeros, and a longer input is cut to n.
std::vector<float> padded(std::vector<float> v, size_t n) {
    v.resize(n, 0.0f);
    return v;
}

// The road ends the ribbons stop at: for the first and last section of each
// road, its centre and the unit direction pointing away from the road.
std::vector<glm::vec4> road_end_list(const TerrainData& t) {
    // Each entry holds the centre in x, y and the outward direction in z, w. A road with start 10
    // and count 5 yields sections 10 and 14. The tangent is negated at the first section, where
    // leaving the road means going against it.
    std::vector<glm::vec4> out;
    const int n = t.section_count();
    for (const json& road : Json::array(t.road_meta, "roads")) {
        if (!road.is_object()) continue;
        const long long start = Json::integer(road, "start", -1), count = Json::integer(road, "count", 0);
        // A road needs two sections to have two distinct ends, and its last index, start + count -
        // 1, must lie within the section table.
        if (start < 0 || count < 2 || start + count > n) continue;
        const float* a = t.section(int(start));
        const float* b = t.section(int(start + count - 1));
        out.emplace_back(a[TerrainData::CX], a[TerrainData::CZ], -a[TerrainData::TX], -a[TerrainData::TZ]);
        out.emplace_back(b[TerrainData::CX], b[TerrainData::CZ], b[TerrainData::TX], b[TerrainData::TZ]);
    }
    return out;
}

// This is the full number of ends, which may exceed MAX_ROAD_ENDS, so the caller clamps it before
// handing it to the shader.
size_t road_ends_count(const TerrainData& t) { return road_end_list(t).size(); }

std::vector<float> road_ends(const TerrainData& t) {
    std::vector<float> flat;
    // Ends past the fourth are dropped in road order, and the resize below fills unused places
    // with zeros so the array keeps one length.
    for (const glm::vec4& e : road_end_list(t))
        if (flat.size() < size_t(MAX_ROAD_ENDS) * 4) flat.insert(flat.end(), {e.x, e.y, e.z, e.w});
    flat.resize(size_t(MAX_ROAD_ENDS) * 4, 0.0f);
    return flat;
}

} // namespace

// Packs each height into the four channels of one pixel without losing precision. The shader has
// to rebuild the float from the bytes, so blending neighbouring pixels would give nonsense. A
// height of 1.0 has the bits 0x3F800000 and becomes the pixel 0, 0, 128, 63.
std::shared_ptr<Texture> TerrainView::height_texture(const std::vector<float>& heights) {
    const int n = TerrainData::GRID;
    // With a wrong height count the image stays all zero, which decodes to 0.0 everywhere: flat
    // ground instead of a read past the end of the array.
    const bool valid = heights.size() == size_t(n) * n;
    Image img;
    img.create(n, n, {0, 0, 0, 0});
    if (valid) {
        // Little-endian float bits, one byte per channel.
        for (size_t i = 0; i < heights.size(); ++i) {
            uint32_t bits;
            std::memcpy(&bits, &heights[i], 4);
            uint8_t* px = img.pixels.data() + i * 4;
            px[0] = uint8_t(bits & 0xff);
            px[1] = uint8_t((bits >> 8) & 0xff);
            px[2] = uint8_t((bits >> 16) & 0xff);
            px[3] = uint8_t(bits >> 24);
        }
    }
    auto tex = std::make_shared<Texture>(std::move(img), false);
    // Without this, lookups at the map's border could wrap round to heights from the opposite
    // side.
    tex->set_repeat(false);
    return tex;
}

// Gives a texture in every case: a missing file or a failed load is replaced by a single pixel of
// the fallback colour, so callers need no null check.
std::shared_ptr<Texture> TerrainView::asset_texture(const std::string& path, glm::u8vec4 fallback) {
    if (Vfs::main().exists(path)) {
        auto tex = Texture::load(path);
        if (tex) return tex;
    }
    Image img;
    img.create(1, 1, fallback);
    return std::make_shared<Texture>(std::move(img), false);
}

// Returns an empty string when the file can't be read, after logging a warning under the
// component's name. Callers can test for the empty text.
std::string TerrainView::shader_text(const std::string& path, const std::string& component) {
    std::string text;
    if (!Vfs::main().read(path, text)) {
        Log::warning(component + ": shader " + path + " missing — drawn without it");
        return "";
    }
    return text;
}

// Makes a flat grid of one chunk's size centred on its own origin, so one mesh serves many chunks
// and only the node's position differs. Its uvs run from 0 to 1 across the chunk.
std::shared_ptr<Mesh> TerrainView::_grid_mesh(int quads, const std::string& name) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = name;
    // One more vertex than quads on each side, since both borders carry vertices.
    const int n = quads + 1;
    mesh->positions.reserve(size_t(n) * n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const float x = -CHUNK_W * 0.5f + CHUNK_W * float(c) / float(quads);
            const float z = -CHUNK_D * 0.5f + CHUNK_D * float(r) / float(quads);
            mesh->positions.emplace_back(x, 0.0f, z);
            mesh->normals.emplace_back(0.0f, 1.0f, 0.0f);
            mesh->uvs.emplace_back(float(c) / float(quads), float(r) / float(quads));
        }
    mesh->indices.reserve(size_t(quads) * quads * 6);
    for (int r = 0; r < quads; ++r)
        for (int c = 0; c < quads; ++c) {
            // A = low x low z, B = high x low z, C = low x high z, D = high x high z;
            // split along B-C as the ground queries assume, front faces up.
            const uint32_t a = uint32_t(r * n + c), b = a + 1, cc = a + uint32_t(n), d = cc + 1;
            // With 30 quads a side, n is 31 and the first cell uses a = 0, b = 1, cc = 31, d = 32,
            // giving triangles 0, 31, 1 and 32, 1, 31. Both run counter-clockwise seen from above;
            // swapping two indices would turn a face downwards.
            mesh->indices.insert(mesh->indices.end(), {a, cc, b, d, b, cc});
        }
    mesh->finalize();
    return mesh;
}

void TerrainView::_make_base_material(const TerrainData& terrain) {
    material = Material::shader("terrain", shader_text("assets/nature/terrain.frag.glsl", "terrain"));
    material->vertex_code = shader_text("assets/nature/terrain.vert.glsl", "terrain");
    material->cast_shadow = false;
    Material& m = *material;
    m.set_texture("height_tex", height_texture(terrain.heights));
    // The fallback normals differ on purpose: this map keeps up in green, so its flat value is
    // 128, 255, 128, while the ground detail maps use the usual tangent-space form with up in
    // blue, 128, 128, 255.
    m.set_texture("normal_tex", asset_texture("assets/nature/terrain_normal.png", {128, 255, 128, 255}));
    m.set_texture("mask_tex", asset_texture("assets/nature/forest_mask.png", {0, 0, 0, 255}));
    m.set_texture("noise_tex", asset_texture("assets/nature/noise.png", {128, 128, 128, 255}));
    m.set_texture("grass_diff", asset_texture("assets/nature/grass_diff.jpg", {78, 104, 52, 255}));
    m.set_texture("grass_nor", asset_texture("assets/nature/grass_nor.jpg", {128, 128, 255, 255}));
    m.set_texture("rock_diff", asset_texture("assets/nature/rock_diff.jpg", {112, 106, 98, 255}));
    m.set_texture("rock_nor", asset_texture("assets/nature/rock_nor.jpg", {128, 128, 255, 255}));
    m.set_texture("litter_diff", asset_texture("assets/polyhaven/forest_floor_diff.jpg", {84, 66, 46, 255}));
    m.set_vec("world_size", glm::vec4(TerrainData::WORLD_W, TerrainData::WORLD_D, 0.0f, 0.0f));
    m.set_float("grid", float(TerrainData::GRID));
    // Every uniform the shader reads is declared from the start, at its final
    // size, so later changes never rebuild the shader. The base material's
    // cut map stays off.
    m.set_float("has_cut", 0.0f);
    Image blank;
    blank.create(1, 1, {255, 255, 255, 255});
    m.set_texture("cut_tex", std::make_shared<Texture>(std::move(blank), false));
    m.set_vec("cut_origin", glm::vec4(0.0f));
    m.set_vec("cut_size", glm::vec4(CHUNK_W, CHUNK_D, 0.0f, 0.0f));
    m.set_float("cut_dist", terrain.road_cut);
    // Six floats a hole, three a field and four a paint rect. These strides must match what
    // add_hole, set_fields and set_paint write.
    m.set_float_array("holes", std::vector<float>(MAX_HOLES * 6, 0.0f));
    m.set_float("hole_count", 0.0f);
    m.set_float_array("fields", std::vector<float>(MAX_FIELDS * 3, 0.0f));
    m.set_float("field_count", 0.0f);
    Image no_paint;
    no_paint.create(1, 1, {255, 0, 0, 255});
    m.set_texture("paint_tex", std::make_shared<Texture>(std::move(no_paint), false));
    m.set_float_array("paint_rects", std::vector<float>(MAX_PAINT * 4, 0.0f));
    m.set_float("paint_count", 0.0f);
    m.set_float("paint_tile", float(paint_tile));
    m.set_float("paint_cols", float(paint_cols));
    m.set_float_array("road_ends", road_ends(terrain));
    // Clamped because road_ends keeps four ends at most; a larger count would send the shader past
    // the filled array.
    m.set_float("road_end_count", float(std::min<size_t>(MAX_ROAD_ENDS, road_ends_count(terrain))));
    m.set_vec("lake_rect", glm::vec4(0.0f));
    m.set_float("lake_y", 0.0f);
}

// Fills maps with one slot per chunk, row by row in z, and leaves null wherever no usable map
// exists. Any early return therefore means a terrain of coarse chunks only.
void TerrainView::_read_cut_maps(const TerrainData& terrain, std::vector<std::shared_ptr<Texture>>& maps) const {
    maps.assign(size_t(CHUNK_CELLS) * CHUNK_CELLS, nullptr);
    const json& cut = terrain.road_meta.is_object() && terrain.road_meta.contains("cut_maps")
                          ? terrain.road_meta["cut_maps"]
                          : json();
    // The chunk coordinates in the list only fit this grid if the data was cut with the same chunk
    // size.
    if (!cut.is_object() || Json::integer(cut, "chunk_cells", 0) != CHUNK_CELLS) return;
    const long long w = Json::integer(cut, "width", 0), h = Json::integer(cut, "height", 0);
    // The limit also keeps w and h within int and the product below small: at most 4096 × 4096, or
    // 16,777,216 bytes a map.
    if (w <= 0 || h <= 0 || w > MAX_CUT_SIDE || h > MAX_CUT_SIDE) return;
    std::string bytes;
    if (!Vfs::main().read("data/road_cut.bin", bytes)) return;
    const size_t map_bytes = size_t(w) * size_t(h);
    size_t offset = 0;
    for (const json& pair : Json::array(cut, "chunks")) {
        // Maps follow the chunk list one after another; a short file leaves the
        // remaining chunks without a map rather than reading past its end.
        if (offset + map_bytes > bytes.size()) break;
        const size_t at = offset;
        // Advances before the entry is checked, so a malformed pair skips its own map and the
        // later ones stay aligned. If the second pair is bad, the third still reads from 2 ×
        // map_bytes.
        offset += map_bytes;
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_integer() || !pair[1].is_number_integer())
            continue;
        const long long cx = pair[0].get<long long>(), cz = pair[1].get<long long>();
        if (cx < 0 || cz < 0 || cx >= CHUNK_CELLS || cz >= CHUNK_CELLS) continue;
        Image img;
        img.create(int(w), int(h));
        for (size_t i = 0; i < map_bytes; ++i) {
            const uint8_t v = uint8_t(bytes[at + i]);
            uint8_t* px = img.pixels.data() + i * 4;
            px[0] = px[1] = px[2] = v;
            px[3] = 255;
        }
        auto tex = std::make_shared<Texture>(std::move(img), false);
        tex->set_repeat(false);
        // build looks the map up with this same index. Should a chunk be listed twice, the later
        // map replaces the earlier one.
        maps[size_t(cz) * CHUNK_CELLS + size_t(cx)] = std::move(tex);
    }
}

void TerrainView::build(const TerrainData& terrain) {
    // Must come before the chunk loop, which duplicates this material and so passes on every
    // uniform set there.
    _make_base_material(terrain);
    std::vector<std::shared_ptr<Texture>> maps;
    _read_cut_maps(terrain, maps);
    _coarse_mesh = _grid_mesh(CHUNK_CELLS, "terrain_coarse");
    _fine_mesh = _grid_mesh(CHUNK_CELLS * FINE_DIV, "terrain_fine");
    _fine_materials.clear();
    fine_chunks = coarse_chunks = 0;

    const std::vector<float>& hs = terrain.heights;
    // The same test as in height_texture, so the bounds fall back to height 0 exactly when the
    // texture does.
    const bool grid_ok = hs.size() == size_t(TerrainData::GRID) * TerrainData::GRID;
    for (int cz = 0; cz < CHUNK_CELLS; ++cz)
        for (int cx = 0; cx < CHUNK_CELLS; ++cx) {
            float lo = 0.0f, hi = 0.0f;
            if (grid_ok) {
                // CHUNK_CELLS serves both as chunks per side and as cells per chunk, so cz *
                // CHUNK_CELLS is the chunk's first grid row.
                lo = hi = hs[size_t(cz * CHUNK_CELLS) * TerrainData::GRID + size_t(cx * CHUNK_CELLS)];
                // The far border is included, as neighbouring chunks share it; for the last chunk
                // the index reaches CHUNK_CELLS squared, which GRID must exceed. The step of 3 has
                // to divide CHUNK_CELLS for that border to be sampled.
                for (int r = cz * CHUNK_CELLS; r <= cz * CHUNK_CELLS + CHUNK_CELLS; r += 3)
                    for (int c = cx * CHUNK_CELLS; c <= cx * CHUNK_CELLS + CHUNK_CELLS; c += 3) {
                        const float v = hs[size_t(r) * TerrainData::GRID + size_t(c)];
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
            }
            auto* chunk = add<MeshInstance>("Chunk_" + std::to_string(cx) + "_" + std::to_string(cz));
            const auto& map = maps[size_t(cz) * CHUNK_CELLS + size_t(cx)];
            if (map) {
                auto copy = material->duplicate();
                copy->set_float("has_cut", 1.0f);
                copy->set_texture("cut_tex", map);
                // The cut map is placed by the chunk's low corner, whereas the node sits at its
                // centre. For cx = 2 the origin is at x = 1620 m and the node at 2025 m, with the
                // mesh reaching 405 m to either side.
                copy->set_vec("cut_origin", glm::vec4(cx * CHUNK_W, cz * CHUNK_D, 0.0f, 0.0f));
                copy->set_vec("cut_size", glm::vec4(CHUNK_W, CHUNK_D, 0.0f, 0.0f));
                copy->set_float("cut_dist", terrain.road_cut);
                chunk->set_mesh(_fine_mesh);
                chunk->set_material_override(copy);
                _fine_materials.push_back(copy);
                ++fine_chunks;
            } else {
                chunk->set_mesh(_coarse_mesh);
                chunk->set_material_override(material);
                ++coarse_chunks;
            }
            chunk->set_position({(cx + 0.5f) * CHUNK_W, 0.0f, (cz + 0.5f) * CHUNK_D});
            // The mesh itself is flat at y = 0, so bounds taken from it would miss the relief and
            // let visible hills be culled. The 40 m margin leaves room for heights between the
            // sampled points.
            chunk->set_custom_aabb(
                Aabb({-CHUNK_W * 0.5f, lo - 40.0f, -CHUNK_D * 0.5f}, {CHUNK_W * 0.5f, hi + 40.0f, CHUNK_D * 0.5f}));
            chunk->set_cast_shadow(false);
        }
    // The factors are 2 × 120² and 2 × 30², the triangles of one fine and one coarse mesh.
    // Changing CHUNK_CELLS or FINE_DIV means changing them too.
    const long long tris = 28800LL * fine_chunks + 1800LL * coarse_chunks;
    Log::info(strf("terrain: %d fine + %d coarse chunks, %lldk triangles", fine_chunks, coarse_chunks, tris / 1000));
}

// Lists the base material, then the copies of the fine chunks; before build it is empty.
std::vector<std::shared_ptr<Material>> TerrainView::materials() const {
    std::vector<std::shared_ptr<Material>> out;
    if (material) out.push_back(material);
    out.insert(out.end(), _fine_materials.begin(), _fine_materials.end());
    return out;
}

// Replaces the whole set of circles, and those beyond MAX_FIELDS are dropped. Two circles give six
// floats followed by zeros, with field_count 2. Nothing is stored here, so the materials hold the
// only copy.
void TerrainView::set_fields(const std::vector<glm::vec3>& circles) {
    std::vector<float> flat;
    const size_t n = std::min(circles.size(), size_t(MAX_FIELDS));
    for (size_t i = 0; i < n; ++i)
        flat.insert(flat.end(), {circles[i].x, circles[i].y, circles[i].z});
    flat = padded(std::move(flat), MAX_FIELDS * 3);
    for (const auto& m : materials()) {
        m->set_float_array("fields", flat);
        m->set_float("field_count", float(n));
    }
}

void TerrainView::set_paint(std::shared_ptr<Texture> tex, const std::vector<float>& rects, int tile, int cols) {
    paint_tex = std::move(tex);
    // A tile or column count below one would make the atlas lookup meaningless.
    paint_tile = std::max(tile, 1);
    paint_cols = std::max(cols, 1);
    // Whole rects only: a trailing partial rect would be read with zeros.
    const size_t keep = std::min(rects.size() - rects.size() % 4, size_t(MAX_PAINT * 4));
    // Ten floats keep eight, which is two rects; anything above MAX_PAINT rects is cut off the
    // end.
    paint_rects.assign(rects.begin(), rects.begin() + long(keep));
    for (const auto& m : materials())
        apply_paint(*m);
}

void TerrainView::apply_paint(Material& m) const {
    // Without a texture only the count is cleared. That is enough to turn the paint off, and the
    // old rects stay unused.
    if (!paint_tex) {
        m.set_float("paint_count", 0.0f);
        return;
    }
    m.set_texture("paint_tex", paint_tex);
    m.set_float_array("paint_rects", padded(paint_rects, MAX_PAINT * 4));
    m.set_float("paint_count", float(paint_rects.size() / 4));
    m.set_float("paint_tile", float(paint_tile));
    m.set_float("paint_cols", float(paint_cols));
}

void TerrainView::_set_holes(Material& m) const {
    m.set_float_array("holes", padded(_holes, MAX_HOLES * 6));
    m.set_float("hole_count", float(_holes.size() / 6));
}

// Appends a rectangle as six floats: centre, x axis, half size. The axis is passed on as given,
// not normalised. When the array is full it returns false and changes nothing.
bool TerrainView::add_hole(const glm::vec2& centre, const glm::vec2& x_axis, const glm::vec2& half) {
    if (_holes.size() >= size_t(MAX_HOLES) * 6) {
        Log::warning("TerrainView: no room for another site hole");
        return false;
    }
    _holes.insert(_holes.end(), {centre.x, centre.y, x_axis.x, x_axis.y, half.x, half.y});
    for (const auto& m : materials())
        _set_holes(*m);
    return true;
}

} // namespace hv
