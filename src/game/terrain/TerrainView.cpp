#include "game/terrain/TerrainView.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Texture.h"
#include "game/terrain/TerrainData.h"

namespace hv {

namespace {

constexpr float CHUNK_W = TerrainData::CELL_X * TerrainView::CHUNK_CELLS; // 810 m
constexpr float CHUNK_D = TerrainData::CELL_Z * TerrainView::CHUNK_CELLS; // 926.67 m
// A cut map larger than this is not a map the bake could have meant.
constexpr long long MAX_CUT_SIDE = 4096;
constexpr int MAX_ROAD_ENDS = 4;
// Grid positions of a merged region's vertices, in steps of a chunk's texture
// coordinates: fine enough for every mesh a chunk may draw (4 quads a cell).
constexpr long long WELD_STEPS = TerrainView::CHUNK_CELLS * TerrainView::FINE_DIV;

std::vector<float> padded(std::vector<float> v, size_t n) {
    v.resize(n, 0.0f);
    return v;
}

// The road ends the ribbons stop at: for the first and last section of each
// road, its centre and the unit direction pointing away from the road.
std::vector<glm::vec4> road_end_list(const TerrainData& t) {
    std::vector<glm::vec4> out;
    const int n = t.section_count();
    for (const json& road : Json::array(t.road_meta, "roads")) {
        if (!road.is_object()) continue;
        const long long start = Json::integer(road, "start", -1), count = Json::integer(road, "count", 0);
        if (start < 0 || count < 2 || start + count > n) continue;
        const float* a = t.section(int(start));
        const float* b = t.section(int(start + count - 1));
        out.emplace_back(a[TerrainData::CX], a[TerrainData::CZ], -a[TerrainData::TX], -a[TerrainData::TZ]);
        out.emplace_back(b[TerrainData::CX], b[TerrainData::CZ], b[TerrainData::TX], b[TerrainData::TZ]);
    }
    return out;
}

size_t road_ends_count(const TerrainData& t) { return road_end_list(t).size(); }

std::vector<float> road_ends(const TerrainData& t) {
    std::vector<float> flat;
    for (const glm::vec4& e : road_end_list(t))
        if (flat.size() < size_t(MAX_ROAD_ENDS) * 4) flat.insert(flat.end(), {e.x, e.y, e.z, e.w});
    flat.resize(size_t(MAX_ROAD_ENDS) * 4, 0.0f);
    return flat;
}

// Height of grid sample (c, r); callers stay inside the grid.
float sample(const std::vector<float>& hs, int c, int r) { return hs[size_t(r) * TerrainData::GRID + size_t(c)]; }

// How far the coarse mesh's flat triangles stray from the refined mesh's surface
// (bilinear in each cell) over chunk (cx, cz): most at a cell's centre, by a
// quarter of the cell's twist.
float coarse_error(const std::vector<float>& hs, int cx, int cz) {
    float worst = 0.0f;
    for (int r = cz * TerrainView::CHUNK_CELLS; r < (cz + 1) * TerrainView::CHUNK_CELLS; ++r)
        for (int c = cx * TerrainView::CHUNK_CELLS; c < (cx + 1) * TerrainView::CHUNK_CELLS; ++c) {
            const float twist =
                sample(hs, c, r) + sample(hs, c + 1, r + 1) - sample(hs, c + 1, r) - sample(hs, c, r + 1);
            worst = std::max(worst, std::fabs(twist) * 0.25f);
        }
    return worst;
}

// How far a stand-in of `quads` quads per side strays from the grid samples of
// chunk (cx, cz), taking its quads as split like the full meshes (its stitched
// edges only ever come closer).
float lod_error(const std::vector<float>& hs, int cx, int cz, int quads) {
    const int step = TerrainView::CHUNK_CELLS / quads;
    const int c0 = cx * TerrainView::CHUNK_CELLS, r0 = cz * TerrainView::CHUNK_CELLS;
    float worst = 0.0f;
    for (int r = 0; r <= TerrainView::CHUNK_CELLS; ++r)
        for (int c = 0; c <= TerrainView::CHUNK_CELLS; ++c) {
            const int i = std::min(c / step, quads - 1), j = std::min(r / step, quads - 1);
            const float u = float(c - i * step) / float(step), v = float(r - j * step) / float(step);
            const int lc = c0 + i * step, lr = r0 + j * step;
            const float a = sample(hs, lc, lr), b = sample(hs, lc + step, lr);
            const float cc = sample(hs, lc, lr + step), d = sample(hs, lc + step, lr + step);
            // Split along B-C: below it the triangle A B C, above it D C B.
            const float flat =
                u + v <= 1.0f ? a + u * (b - a) + v * (cc - a) : d + (1.0f - u) * (cc - d) + (1.0f - v) * (b - d);
            worst = std::max(worst, std::fabs(sample(hs, c0 + c, r0 + r) - flat));
        }
    return worst;
}

// Ground rect of chunk (cx, cz) as (min x, min z, max x, max z).
glm::vec4 chunk_rect(int cx, int cz) { return {cx * CHUNK_W, cz * CHUNK_D, (cx + 1) * CHUNK_W, (cz + 1) * CHUNK_D}; }

// A metre of slack round a rect, so a hole, field or track whose edge lies on a
// chunk's border is handed to both chunks and never to neither.
constexpr float LIST_MARGIN = 1.0f;

bool box_meets(const glm::vec4& r, float x0, float z0, float x1, float z1) {
    return x0 <= r.z + LIST_MARGIN && x1 >= r.x - LIST_MARGIN && z0 <= r.w + LIST_MARGIN && z1 >= r.y - LIST_MARGIN;
}

// The shader cuts the points whose offset d from the centre has |d . axis| and
// |d . perp(axis)| within the halves, so an axis of length s shrinks the
// rectangle by s; a zero axis would cut every point and is kept everywhere.
bool hole_meets(const float* h, const glm::vec4& r) {
    const glm::vec2 ax(h[2], h[3]);
    const float len = glm::length(ax);
    if (!(len > 1e-6f)) return true;
    const glm::vec2 u = ax / len;
    const float a = std::fabs(h[4]) / len, b = std::fabs(h[5]) / len;
    const float ex = std::fabs(u.x) * a + std::fabs(u.y) * b, ez = std::fabs(u.y) * a + std::fabs(u.x) * b;
    return box_meets(r, h[0] - ex, h[1] - ez, h[0] + ex, h[1] + ez);
}

// A field's crop fades out at its radius and is gone beyond it.
bool field_meets(const float* f, const glm::vec4& r) {
    if (!(f[2] > 0.0f)) return false;
    const float dx = std::max({r.x - f[0], 0.0f, f[0] - r.z}), dz = std::max({r.y - f[1], 0.0f, f[1] - r.w});
    return std::sqrt(dx * dx + dz * dz) <= f[2] + LIST_MARGIN;
}

// A track's square of the atlas: (x, z) its low corner, then its side.
bool paint_meets(const float* p, const glm::vec4& r) {
    return p[2] > 0.0f && box_meets(r, p[0], p[1], p[0] + p[2], p[1] + p[2]);
}

// The records of `all` (each `stride` floats) that `meets` the rect, in order.
std::vector<float> within(const std::vector<float>& all, size_t stride, bool (*meets)(const float*, const glm::vec4&),
                          const glm::vec4& rect) {
    std::vector<float> out;
    for (size_t i = 0; i + stride <= all.size(); i += stride)
        if (meets(&all[i], rect)) out.insert(out.end(), all.begin() + long(i), all.begin() + long(i + stride));
    return out;
}

// Gives `m` to `node` and every stand-in below it that draws with `was`.
void give_material(MeshInstance* node, const std::shared_ptr<Material>& was, const std::shared_ptr<Material>& m) {
    if (node->material_override() == was) node->set_material_override(m);
    for (const auto& child : node->children())
        if (auto* mi = dynamic_cast<MeshInstance*>(child.get())) give_material(mi, was, m);
}

} // namespace

std::shared_ptr<Texture> TerrainView::height_texture(const std::vector<float>& heights) {
    const int n = TerrainData::GRID;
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
    tex->set_repeat(false);
    // Only the shaders read it; the heights themselves stay in the terrain.
    tex->set_drops_pixels(true);
    return tex;
}

std::shared_ptr<Texture> TerrainView::asset_texture(const std::string& path, glm::u8vec4 fallback, int cpu_channels) {
    static std::map<std::string, std::weak_ptr<Texture>> loaded;
    const int want = cpu_channels == 1 || cpu_channels == 2 ? cpu_channels : cpu_channels > 0 ? 4 : 0;
    if (Vfs::main().exists(path)) {
        std::weak_ptr<Texture>& held = loaded[path];
        std::shared_ptr<Texture> tex = held.lock();
        // A picture already sent to the GPU with fewer channels left than this
        // reader needs cannot serve it: it is read afresh.
        if (tex && want > 0 && tex->pixels_dropped() && (want == 4 || tex->cpu_channels() < want)) tex = nullptr;
        if (!tex) {
            tex = Texture::load(path);
            if (tex && !held.lock()) held = tex;
        }
        if (tex) {
            if (want == 4)
                tex->set_drops_pixels(false);
            else if (want > tex->cpu_channels() && tex->drops_pixels())
                tex->keep_cpu_channels(want);
            return tex;
        }
    }
    Image img;
    img.create(1, 1, fallback);
    return std::make_shared<Texture>(std::move(img), false);
}

std::string TerrainView::shader_text(const std::string& path, const std::string& component) {
    std::string text;
    if (!Vfs::main().read(path, text)) {
        Log::warning(component + ": shader " + path + " missing — drawn without it");
        return "";
    }
    return text;
}

std::shared_ptr<Mesh> TerrainView::_grid_mesh(int quads, const std::string& name, float w, float d) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = name;
    const int n = quads + 1;
    mesh->positions.reserve(size_t(n) * n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const float x = -w * 0.5f + w * float(c) / float(quads);
            const float z = -d * 0.5f + d * float(r) / float(quads);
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
            mesh->indices.insert(mesh->indices.end(), {a, cc, b, d, b, cc});
        }
    mesh->finalize();
    return mesh;
}

std::shared_ptr<Mesh> TerrainView::_lod_mesh(int quads, const std::string& name, int stitch, int skirt,
                                             float skirt_depth) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = name;
    const int n = CHUNK_CELLS, step = CHUNK_CELLS / quads;
    // Vertices sit on grid samples of the chunk, made as the triangles first need them.
    std::vector<int> index_of(size_t(n + 1) * (n + 1), -1);
    auto vertex = [&](int c, int r) {
        int& at = index_of[size_t(r) * (n + 1) + size_t(c)];
        if (at < 0) {
            at = int(mesh->positions.size());
            mesh->positions.emplace_back(-CHUNK_W * 0.5f + CHUNK_W * float(c) / float(n), 0.0f,
                                         -CHUNK_D * 0.5f + CHUNK_D * float(r) / float(n));
            mesh->normals.emplace_back(0.0f, 1.0f, 0.0f);
            mesh->uvs.emplace_back(float(c) / float(n), float(r) / float(n));
        }
        return uint32_t(at);
    };
    for (int j = 0; j < quads; ++j)
        for (int i = 0; i < quads; ++i) {
            const int x0 = i * step, x1 = x0 + step, z0 = j * step, z1 = z0 + step;
            const bool left = i == 0 && (stitch & 1), right = i == quads - 1 && (stitch & 4);
            const bool low = j == 0 && (stitch & 8), high = j == quads - 1 && (stitch & 2);
            if (!left && !right && !low && !high) {
                // Inside: two triangles split along B-C, as the full meshes are.
                const uint32_t a = vertex(x0, z0), b = vertex(x1, z0), cc = vertex(x0, z1), d = vertex(x1, z1);
                mesh->indices.insert(mesh->indices.end(), {a, cc, b, d, b, cc});
                continue;
            }
            // On the chunk's edge: the quad's outline, with every sample along the
            // sides that lie on the edge, in the turning sense of the inside
            // triangles (A, C, D, B), fanned from a corner that lies on no edge side.
            struct Corner {
                int c, r;
                bool on_edge;
            };
            const Corner corners[4] = {
                {x0, z0, left || low}, {x0, z1, left || high}, {x1, z1, high || right}, {x1, z0, right || low}};
            const bool side_on_edge[4] = {left, high, right, low}; // A-C, C-D, D-B, B-A
            std::vector<uint32_t> ring;
            int apex = -1;
            for (int k = 0; k < 4; ++k) {
                const Corner& from = corners[k];
                const Corner& to = corners[(k + 1) % 4];
                if (apex < 0 && !from.on_edge) apex = int(ring.size());
                ring.push_back(vertex(from.c, from.r));
                if (!side_on_edge[k]) continue;
                for (int t = 1; t < step; ++t)
                    ring.push_back(vertex(from.c + (to.c - from.c) * t / step, from.r + (to.r - from.r) * t / step));
            }
            if (apex < 0) continue; // only a single-quad stand-in would have none
            const size_t m = ring.size(), p = size_t(apex);
            for (size_t t = 1; t + 1 < m; ++t)
                mesh->indices.insert(mesh->indices.end(), {ring[p], ring[(p + t) % m], ring[(p + t + 1) % m]});
        }
    // A skirt: a strip hanging straight down from a side at this stand-in's own
    // samples, facing out, so whatever neighbour meets it there (coarser, finer
    // or skirted itself) shows the same ground instead of the sky through the
    // seam. Below the neighbour's edge it stays under the ground on both sides.
    // Its foot keeps the top's texture coordinates, so the shader lowers it from
    // the same height; it is a vertex of its own, never shared with the surface.
    struct Side {
        int bit, c0, r0, dc, dr;
    };
    const Side sides[4] = {{1, 0, 0, 0, 1}, {4, n, n, 0, -1}, {8, n, 0, -1, 0}, {2, 0, n, 1, 0}};
    for (const Side& side : sides) {
        if (!(skirt & side.bit) || (stitch & side.bit)) continue;
        uint32_t top = 0, foot = 0;
        for (int t = 0; t <= quads; ++t) {
            const uint32_t next_top = vertex(side.c0 + side.dc * t * step, side.r0 + side.dr * t * step);
            const uint32_t next_foot = uint32_t(mesh->positions.size());
            mesh->positions.push_back(mesh->positions[next_top] - glm::vec3(0.0f, skirt_depth, 0.0f));
            mesh->normals.push_back(mesh->normals[next_top]);
            mesh->uvs.push_back(mesh->uvs[next_top]);
            if (t > 0) mesh->indices.insert(mesh->indices.end(), {top, foot, next_top, next_top, foot, next_foot});
            top = next_top;
            foot = next_foot;
        }
    }
    mesh->finalize();
    return mesh;
}

void TerrainView::_measure_lods(MeshInstance* chunk, const std::vector<float>& heights, int cx, int cz, bool fine) {
    ChunkLods c;
    c.node = chunk;
    c.fine = fine;
    c.cx = cx;
    c.cz = cz;
    const float coarse = fine ? coarse_error(heights, cx, cz) : 0.0f;
    if (fine) {
        // Two quads per cell on the same bilinear surface: a quarter of the twist is left.
        c.levels.emplace_back(_mid_mesh, coarse * 0.25f);
        c.levels.emplace_back(_coarse_mesh, coarse);
    }
    for (size_t k = 0; k < _lod_meshes.size(); ++k)
        c.levels.emplace_back(_lod_meshes[k], std::max(coarse, lod_error(heights, cx, cz, LOD_DIVS[k])));
    if (!fine) {
        const int rx = cx / REGION_CHUNKS, rz = cz / REGION_CHUNKS;
        c.region = rz * (CHUNK_CELLS / REGION_CHUNKS) + rx;
    }
    _chunks.push_back(std::move(c));
}

std::shared_ptr<Mesh> TerrainView::_add_lods(size_t chunk_index, float merge) {
    ChunkLods& c = _chunks[chunk_index];
    MeshInstance* chunk = c.node;
    // Stand-ins of an earlier detail go first.
    std::vector<Node*> old;
    for (const auto& child : chunk->children())
        if (dynamic_cast<MeshInstance*>(child.get())) old.push_back(child.get());
    for (Node* n : old)
        chunk->remove_child(n);

    // A stand-in takes over where what it leaves out shrinks below the pixel
    // tolerance, never inside the near zone and never before a finer one has had its turn.
    std::vector<float> from(c.levels.size());
    float last = _near_zone;
    for (size_t k = 0; k < c.levels.size(); ++k) {
        last = std::max(last, c.levels[k].second * LOD_FOCAL / _lod_pixels);
        from[k] = last;
    }
    chunk->set_visibility_range_to_bounds(true);
    chunk->set_visibility_range(0.0f, from.empty() ? 0.0f : from[0]);
    const bool gated = c.region >= 0 && size_t(c.region) < _regions.size() && _regions[size_t(c.region)].node;
    if (gated)
        chunk->set_visibility_gate(_regions[size_t(c.region)].bounds, 0.0f, merge);
    else
        chunk->clear_visibility_gate();
    std::shared_ptr<Mesh> at_merge = chunk->mesh();
    size_t first_lod = 0;
    if (c.fine && c.levels.size() >= 2 && _quarter_meshes[0]) {
        // A refined chunk is drawn in quarters, each by its own distance, so
        // only the quarter near the camera pays for the finest mesh; the
        // quarters give way together to the chunk's stand-ins. The chunk's own
        // mesh stays as its data and never draws itself.
        first_lod = 2;
        chunk->set_visibility_range(FLT_MAX, 0.0f);
        const float all_until = c.levels.size() > 2 ? from[2] : 0.0f;
        const Aabb chunk_box = chunk->local_aabb().transformed(chunk->transform());
        // Below the finest grid in force (`set_detail`), a level's distances
        // go to the next coarser one, which then starts at the chunk.
        float level_from[3] = {0.0f, from[0], from[1]};
        const float level_until[3] = {from[0], from[1], all_until};
        for (int l = 0; l < 3; ++l)
            if (l <= _finest) level_from[l] = 0.0f;
        for (int q = 0; q < 4; ++q) {
            const glm::vec3 at((q % 2 ? 0.25f : -0.25f) * CHUNK_W, 0.0f, (q / 2 ? 0.25f : -0.25f) * CHUNK_D);
            const Aabb& box = chunk->local_aabb();
            const Aabb quarter_box({-CHUNK_W * 0.25f, box.min.y, -CHUNK_D * 0.25f},
                                   {CHUNK_W * 0.25f, box.max.y, CHUNK_D * 0.25f});
            for (int l = 0; l < 3; ++l) {
                if (l < _finest || (level_until[l] > 0.0f && level_until[l] <= level_from[l])) continue;
                static const char* names[3] = {"fine", "mid", "coarse"};
                auto* part = chunk->add<MeshInstance>("Quarter" + std::to_string(q) + "_" + names[l],
                                                      _quarter_meshes[size_t(l)]);
                part->set_position(at);
                part->set_material_override(chunk->material_override());
                part->set_custom_aabb(quarter_box);
                part->set_cast_shadow(false);
                part->set_visibility_range_to_bounds(true);
                part->set_visibility_range(level_from[l], l == 2 ? 0.0f : level_until[l]);
                part->set_visibility_gate(chunk_box, 0.0f, all_until);
            }
        }
    }
    int made = 0;
    for (size_t k = first_lod; k < c.levels.size(); ++k) {
        const float until = k + 1 < c.levels.size() ? from[k + 1] : 0.0f;
        if (until > 0.0f && until <= from[k]) continue; // a coarser one is as good from here
        auto* lod = chunk->add<MeshInstance>("Lod" + std::to_string(++made), c.levels[k].first);
        lod->set_material_override(chunk->material_override());
        lod->set_custom_aabb(chunk->local_aabb());
        lod->set_cast_shadow(false);
        lod->set_visibility_range_to_bounds(true);
        lod->set_visibility_range(from[k], until);
        if (gated) lod->set_visibility_gate(_regions[size_t(c.region)].bounds, 0.0f, merge);
        if (from[k] <= merge) at_merge = c.levels[k].first;
    }
    return at_merge;
}

void TerrainView::_build_regions() {
    _regions.assign(size_t(CHUNK_CELLS / REGION_CHUNKS) * (CHUNK_CELLS / REGION_CHUNKS), Region());
    for (size_t i = 0; i < _chunks.size(); ++i) {
        const ChunkLods& c = _chunks[i];
        if (c.region < 0) continue;
        Region& r = _regions[size_t(c.region)];
        r.chunks.push_back(i);
        // The view stands at the world's origin, so its own space is the world's.
        r.bounds.merge(c.node->local_aabb().transformed(c.node->transform()));
    }
    // Two neighbours' edges each stray from the grid samples by at most their
    // stand-in's error, so a skirt reaching both errors down covers any seam.
    float worst = 0.0f;
    for (const ChunkLods& c : _chunks)
        for (const auto& level : c.levels)
            worst = std::max(worst, level.second);
    _skirt_depth = 2.0f * worst + SKIRT_SLACK;
    _region_pieces.clear();
    for (size_t i = 0; i < _regions.size(); ++i) {
        Region& r = _regions[i];
        if (r.chunks.empty()) continue;
        const int per_side = CHUNK_CELLS / REGION_CHUNKS;
        r.node =
            add<MeshInstance>("Region_" + std::to_string(int(i) % per_side) + "_" + std::to_string(int(i) / per_side));
        r.node->set_material_override(material);
        r.node->set_custom_aabb(r.bounds);
        r.node->set_cast_shadow(false);
    }
}

std::shared_ptr<Mesh> TerrainView::_mesh_at(size_t chunk_index, float d) const {
    const ChunkLods& c = _chunks[chunk_index];
    std::shared_ptr<Mesh> m = c.node->mesh();
    for (const auto& child : c.node->children()) {
        auto* lod = dynamic_cast<MeshInstance*>(child.get());
        if (lod && lod->in_visibility_range(d)) m = lod->mesh();
    }
    return m;
}

std::shared_ptr<Mesh> TerrainView::_region_piece(size_t k, int stitch, int skirt) {
    const size_t kinds = _lod_meshes.size() + 1;
    if (_region_pieces.size() != kinds * 256) _region_pieces.assign(kinds * 256, nullptr);
    if (k >= kinds) return nullptr;
    std::shared_ptr<Mesh>& m = _region_pieces[k * 256 + size_t(stitch & 15) * 16 + size_t(skirt & 15)];
    const int quads = k < _lod_meshes.size() ? LOD_DIVS[k] : CHUNK_CELLS;
    if (!m)
        m = _lod_mesh(
            quads, "terrain_lod" + std::to_string(quads) + "_s" + std::to_string(stitch) + "_k" + std::to_string(skirt),
            stitch, skirt, _skirt_depth);
    return m;
}

void TerrainView::set_detail(float lod_pixels, float region_from, float near_zone, int finest) {
    const float px = std::isfinite(lod_pixels) ? std::clamp(lod_pixels, 0.25f, 16.0f) : LOD_PIXELS;
    const float near = std::isfinite(near_zone) ? std::clamp(near_zone, 50.0f, LOD_NEAR) : LOD_NEAR;
    const float merge = std::isfinite(region_from) ? std::max(region_from, near) : REGION_FROM;
    const int fine = std::clamp(finest, 0, 2);
    if (px == _lod_pixels && merge == _region_from && near == _near_zone && fine == _finest) return;
    _lod_pixels = px;
    _region_from = merge;
    _near_zone = near;
    _finest = fine;
    for (size_t i = 0; i < _chunks.size(); ++i)
        _add_lods(i, merge);
    // Each region's merged meshes: its plain chunks' stand-ins as they are drawn
    // at the distance the level begins (no chunk of the region is nearer then).
    for (Region& r : _regions) {
        if (!r.node) continue;
        std::vector<Node*> old;
        for (const auto& child : r.node->children())
            old.push_back(child.get());
        for (Node* n : old)
            r.node->remove_child(n);
        r.farther.clear();
        float from = merge;
        for (int level = 0; level < REGION_LEVELS; ++level, from *= REGION_STEP) {
            auto mesh = std::make_shared<Mesh>();
            mesh->name = "terrain_region" + std::to_string(level);
            // Each chunk's stand-in from here; where two chunks of the region
            // use the same one their shared side needs no extra samples, which
            // only the sides on the region's edge, next to a refined chunk or
            // next to a chunk of other detail keep.
            auto level_of = [&](size_t i) {
                std::shared_ptr<Mesh> m = _mesh_at(i, from);
                size_t k = 0;
                while (k < _lod_meshes.size() && _lod_meshes[k] != m)
                    ++k;
                return k; // _lod_meshes.size(): the chunk's own mesh
            };
            std::vector<size_t> level_at(_chunks.size(), _lod_meshes.size() + 1);
            std::unordered_map<long long, uint32_t> sample_vertex;
            std::vector<uint32_t> remap;
            for (size_t i : r.chunks)
                level_at[i] = level_of(i);
            for (size_t i : r.chunks) {
                const ChunkLods& c = _chunks[i];
                const size_t k = level_at[i];
                std::shared_ptr<Mesh> m;
                // A plain chunk still at its own mesh (the whole grid) is drawn
                // as the piece of one quad a cell, which can hang skirts too.
                if (k > _lod_meshes.size() || (k == _lod_meshes.size() && c.node->mesh() != _coarse_mesh)) {
                    m = _mesh_at(i, from);
                } else {
                    // A side inside the region meeting other detail, or meeting a
                    // refined chunk (drawn on its own near the road), keeps every
                    // sample; a side on the region's edge toward plain ground keeps
                    // only its own and hangs a skirt, whatever the neighbour draws.
                    enum Meets { SAME, STITCH, SKIRT };
                    auto meets = [&](int x, int z) {
                        if (x < 0 || z < 0 || x >= CHUNK_CELLS || z >= CHUNK_CELLS) return SKIRT;
                        const size_t j = size_t(z) * CHUNK_CELLS + size_t(x);
                        if (j >= _chunks.size() || _chunks[j].fine) return STITCH;
                        if (_chunks[j].region != c.region) return SKIRT;
                        return level_at[j] == k ? SAME : STITCH;
                    };
                    int stitch = 0, skirt = 0;
                    const std::pair<int, int> around[4] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
                    for (int s = 0; s < 4; ++s) {
                        const Meets how = meets(c.cx + around[s].first, c.cz + around[s].second);
                        if (how == STITCH) stitch |= 1 << s;
                        if (how == SKIRT) skirt |= 1 << s;
                    }
                    m = _region_piece(k, stitch, skirt);
                }
                if (!m) continue;
                const glm::vec3 at = c.node->position();
                // Neighbouring pieces share the grid samples along their common
                // side: each sample is one vertex of the merged mesh, shaded once
                // where the pieces are drawn one after the other.
                remap.resize(m->positions.size());
                for (size_t v = 0; v < m->positions.size(); ++v) {
                    const glm::vec2 uv = v < m->uvs.size() ? m->uvs[v] : glm::vec2(-1.0f);
                    const long long gc = c.cx * WELD_STEPS + std::llround(double(uv.x) * WELD_STEPS);
                    const long long gr = c.cz * WELD_STEPS + std::llround(double(uv.y) * WELD_STEPS);
                    // A skirt's foot (below the flat grid) is never shared.
                    const bool on_grid =
                        uv.x >= 0.0f && uv.y >= 0.0f && uv.x <= 1.0f && uv.y <= 1.0f && m->positions[v].y >= 0.0f;
                    const long long key = gr * (long long)(CHUNK_CELLS + 1) * WELD_STEPS + gc;
                    if (on_grid) {
                        auto found = sample_vertex.find(key);
                        if (found != sample_vertex.end()) {
                            remap[v] = found->second;
                            continue;
                        }
                    }
                    remap[v] = uint32_t(mesh->positions.size());
                    if (on_grid) sample_vertex.emplace(key, remap[v]);
                    // Positions alone: the ground's vertex stage takes each normal from
                    // the baked map and its fragments read no uv.
                    mesh->positions.push_back(m->positions[v] + at);
                }
                for (uint32_t ix : m->indices)
                    mesh->indices.push_back(ix < remap.size() ? remap[ix] : 0u);
            }
            mesh->finalize();
            // Only drawn (a change of detail merges the chunks' meshes afresh).
            mesh->set_drops_arrays(true);
            MeshInstance* node = r.node;
            if (level == 0) {
                node->set_mesh(mesh);
            } else {
                node = r.node->add<MeshInstance>("Far" + std::to_string(level), mesh);
                node->set_material_override(r.node->material_override());
                node->set_cast_shadow(false);
                r.farther.push_back(node);
            }
            node->set_custom_aabb(r.bounds);
            const float until = level + 1 < REGION_LEVELS ? from * REGION_STEP : 0.0f;
            node->set_visibility_gate(r.bounds, from, until);
        }
    }
}

void TerrainView::_make_base_material(const TerrainData& terrain) {
    material = Material::shader("terrain", shader_text("assets/nature/terrain.frag.glsl", "terrain"));
    material->vertex_code = shader_text("assets/nature/terrain.vert.glsl", "terrain");
    material->cast_shadow = false;
    Material& m = *material;
    m.set_texture("height_tex", height_texture(terrain.heights));
    // The baked normals spare the vertex stage four height fetches; without the
    // picture it works them out from the heights as before.
    // The meadow places its clumps on the CPU from these three: it reads the
    // normals' green (how steep) and the mask's red, so only those stay after
    // upload; the small noise stays whole.
    m.set_texture("normal_tex", asset_texture(NORMAL_MAP, {128, 255, 128, 255}, 2));
    m.set_float("has_normal_map", Vfs::main().exists(NORMAL_MAP) ? 1.0f : 0.0f);
    // The shaders read only the mask's red, and so does the meadow.
    auto mask = asset_texture(FOREST_MASK, {0, 0, 0, 255}, 1);
    mask->set_gpu_channels(1);
    m.set_texture("mask_tex", mask);
    m.set_texture("noise_tex", asset_texture("assets/nature/noise.png", {128, 128, 128, 255}, 4));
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
    // One channel and two, as the chunks' cut maps and the villages' atlas are.
    auto no_cut = std::make_shared<Texture>(std::move(blank), false);
    no_cut->set_gpu_channels(1);
    m.set_texture("cut_tex", no_cut);
    m.set_vec("cut_origin", glm::vec4(0.0f));
    m.set_vec("cut_size", glm::vec4(CHUNK_W, CHUNK_D, 0.0f, 0.0f));
    m.set_float("cut_dist", terrain.road_cut);
    m.set_float_array("holes", std::vector<float>(MAX_HOLES * 6, 0.0f));
    m.set_float("hole_count", 0.0f);
    m.set_float_array("fields", std::vector<float>(MAX_FIELDS * 3, 0.0f));
    m.set_float("field_count", 0.0f);
    Image no_paint;
    no_paint.create(1, 1, {255, 0, 0, 255});
    auto no_paint_tex = std::make_shared<Texture>(std::move(no_paint), false);
    no_paint_tex->set_gpu_channels(2);
    m.set_texture("paint_tex", no_paint_tex);
    m.set_float_array("paint_rects", std::vector<float>(MAX_PAINT * 4, 0.0f));
    m.set_float("paint_count", 0.0f);
    m.set_float("paint_tile", float(paint_tile));
    m.set_float("paint_cols", float(paint_cols));
    m.set_float_array("road_ends", road_ends(terrain));
    m.set_float("road_end_count", float(std::min<size_t>(MAX_ROAD_ENDS, road_ends_count(terrain))));
    m.set_vec("lake_rect", glm::vec4(0.0f));
    m.set_float("lake_y", 0.0f);
}

void TerrainView::_read_cut_maps(const TerrainData& terrain, std::vector<std::shared_ptr<Texture>>& maps) const {
    maps.assign(size_t(CHUNK_CELLS) * CHUNK_CELLS, nullptr);
    const json& cut = terrain.road_meta.is_object() && terrain.road_meta.contains("cut_maps")
                          ? terrain.road_meta["cut_maps"]
                          : json();
    if (!cut.is_object() || Json::integer(cut, "chunk_cells", 0) != CHUNK_CELLS) return;
    const long long w = Json::integer(cut, "width", 0), h = Json::integer(cut, "height", 0);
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
        offset += map_bytes;
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_integer() || !pair[1].is_number_integer())
            continue;
        const long long cx = pair[0].get<long long>(), cz = pair[1].get<long long>();
        if (cx < 0 || cz < 0 || cx >= CHUNK_CELLS || cz >= CHUNK_CELLS) continue;
        // One byte a texel, as baked: the shader reads only its red, and once
        // drawn the GPU's copy is the one kept.
        auto tex = Texture::from_channels(int(w), int(h), 1,
                                          std::vector<uint8_t>(bytes.begin() + long(at), bytes.begin() + long(offset)),
                                          false);
        if (!tex) continue;
        tex->set_repeat(false);
        maps[size_t(cz) * CHUNK_CELLS + size_t(cx)] = std::move(tex);
    }
}

void TerrainView::build(const TerrainData& terrain) {
    _make_base_material(terrain);
    std::vector<std::shared_ptr<Texture>> maps;
    _read_cut_maps(terrain, maps);
    _coarse_mesh = _grid_mesh(CHUNK_CELLS, "terrain_coarse");
    _fine_mesh = _grid_mesh(CHUNK_CELLS * FINE_DIV, "terrain_fine");
    _mid_mesh = _grid_mesh(CHUNK_CELLS * 2, "terrain_mid");
    // A quarter of a refined chunk at its three grid details: 4, 2 and 1 quads per cell.
    const int half = CHUNK_CELLS / 2;
    _quarter_meshes[0] = _grid_mesh(half * FINE_DIV, "terrain_fine_quarter", CHUNK_W * 0.5f, CHUNK_D * 0.5f);
    _quarter_meshes[1] = _grid_mesh(half * 2, "terrain_mid_quarter", CHUNK_W * 0.5f, CHUNK_D * 0.5f);
    _quarter_meshes[2] = _grid_mesh(half, "terrain_coarse_quarter", CHUNK_W * 0.5f, CHUNK_D * 0.5f);
    _lod_meshes.clear();
    _region_pieces.clear();
    for (int quads : LOD_DIVS)
        _lod_meshes.push_back(_lod_mesh(quads, "terrain_lod" + std::to_string(quads)));
    _fine_materials.clear();
    _plain_materials.clear();
    _chunk_nodes.clear();
    _chunks.clear();
    _regions.clear();
    fine_chunks = coarse_chunks = 0;

    const std::vector<float>& hs = terrain.heights;
    const bool grid_ok = hs.size() == size_t(TerrainData::GRID) * TerrainData::GRID;
    for (int cz = 0; cz < CHUNK_CELLS; ++cz)
        for (int cx = 0; cx < CHUNK_CELLS; ++cx) {
            float lo = 0.0f, hi = 0.0f;
            if (grid_ok) {
                lo = hi = hs[size_t(cz * CHUNK_CELLS) * TerrainData::GRID + size_t(cx * CHUNK_CELLS)];
                for (int r = cz * CHUNK_CELLS; r <= cz * CHUNK_CELLS + CHUNK_CELLS; r += 3)
                    for (int c = cx * CHUNK_CELLS; c <= cx * CHUNK_CELLS + CHUNK_CELLS; c += 3) {
                        const float v = hs[size_t(r) * TerrainData::GRID + size_t(c)];
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
            }
            auto* chunk = add<MeshInstance>("Chunk_" + std::to_string(cx) + "_" + std::to_string(cz));
            _chunk_nodes.push_back(chunk);
            const auto& map = maps[size_t(cz) * CHUNK_CELLS + size_t(cx)];
            if (map) {
                auto copy = material->duplicate();
                copy->set_float("has_cut", 1.0f);
                copy->set_texture("cut_tex", map);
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
            chunk->set_custom_aabb(
                Aabb({-CHUNK_W * 0.5f, lo - 40.0f, -CHUNK_D * 0.5f}, {CHUNK_W * 0.5f, hi + 40.0f, CHUNK_D * 0.5f}));
            chunk->set_cast_shadow(false);
            if (grid_ok) _measure_lods(chunk, hs, cx, cz, bool(map));
        }
    if (grid_ok) {
        _build_regions();
        const float px = _lod_pixels;
        _lod_pixels = 0.0f; // so the first detail is always laid out
        set_detail(px, _region_from, _near_zone, _finest);
    }
    const long long tris = 28800LL * fine_chunks + 1800LL * coarse_chunks;
    Log::info(strf("terrain: %d fine + %d coarse chunks, %lldk triangles", fine_chunks, coarse_chunks, tris / 1000));
}

std::vector<std::shared_ptr<Material>> TerrainView::materials() const {
    std::vector<std::shared_ptr<Material>> out;
    if (material) out.push_back(material);
    out.insert(out.end(), _fine_materials.begin(), _fine_materials.end());
    out.insert(out.end(), _plain_materials.begin(), _plain_materials.end());
    return out;
}

void TerrainView::set_fields(const std::vector<glm::vec3>& circles) {
    _fields.clear();
    const size_t n = std::min(circles.size(), size_t(MAX_FIELDS));
    for (size_t i = 0; i < n; ++i)
        _fields.insert(_fields.end(), {circles[i].x, circles[i].y, circles[i].z});
    _spread_lists();
}

void TerrainView::set_paint(std::shared_ptr<Texture> tex, const std::vector<float>& rects, int tile, int cols) {
    paint_tex = std::move(tex);
    // A tile or column count below one would make the atlas lookup meaningless.
    paint_tile = std::max(tile, 1);
    paint_cols = std::max(cols, 1);
    // Whole rects only: a trailing partial rect would be read with zeros.
    const size_t keep = std::min(rects.size() - rects.size() % 4, size_t(MAX_PAINT * 4));
    paint_rects.assign(rects.begin(), rects.begin() + long(keep));
    _spread_lists();
}

void TerrainView::apply_paint(Material& m) const {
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

void TerrainView::_set_lists(Material& m, const glm::vec4& rect) const {
    const std::vector<float> h = within(_holes, 6, hole_meets, rect);
    m.set_float_array("holes", padded(h, MAX_HOLES * 6));
    m.set_float("hole_count", float(h.size() / 6));
    const std::vector<float> f = within(_fields, 3, field_meets, rect);
    m.set_float_array("fields", padded(f, MAX_FIELDS * 3));
    m.set_float("field_count", float(f.size() / 3));
    if (!paint_tex) {
        m.set_float("paint_count", 0.0f);
        return;
    }
    const std::vector<float> p = within(paint_rects, 4, paint_meets, rect);
    m.set_texture("paint_tex", paint_tex);
    m.set_float_array("paint_rects", padded(p, MAX_PAINT * 4));
    m.set_float("paint_count", float(p.size() / 4));
    m.set_float("paint_tile", float(paint_tile));
    m.set_float("paint_cols", float(paint_cols));
}

void TerrainView::_own_lists(MeshInstance* node, const glm::vec4& rect) {
    if (!node) return;
    const std::shared_ptr<Material> current = node->material_override();
    if (current && current != material) {
        _set_lists(*current, rect);
        return;
    }
    if (!material) return;
    const bool reached = !within(_holes, 6, hole_meets, rect).empty() ||
                         !within(_fields, 3, field_meets, rect).empty() ||
                         (paint_tex && !within(paint_rects, 4, paint_meets, rect).empty());
    if (!reached) return; // the base material's empty lists serve
    auto copy = material->duplicate();
    _set_lists(*copy, rect);
    give_material(node, material, copy);
    _plain_materials.push_back(std::move(copy));
}

void TerrainView::_spread_lists() {
    // The base material draws no tracks, but carries the atlas like every copy.
    if (material && paint_tex) {
        material->set_texture("paint_tex", paint_tex);
        material->set_float("paint_tile", float(paint_tile));
        material->set_float("paint_cols", float(paint_cols));
    }
    for (size_t i = 0; i < _chunk_nodes.size(); ++i)
        _own_lists(_chunk_nodes[i], chunk_rect(int(i) % CHUNK_CELLS, int(i) / CHUNK_CELLS));
    for (Region& r : _regions)
        if (r.node) _own_lists(r.node, {r.bounds.min.x, r.bounds.min.z, r.bounds.max.x, r.bounds.max.z});
}

bool TerrainView::add_hole(const glm::vec2& centre, const glm::vec2& x_axis, const glm::vec2& half) {
    if (_holes.size() >= size_t(MAX_HOLES) * 6) {
        Log::warning("TerrainView: no room for another site hole");
        return false;
    }
    _holes.insert(_holes.end(), {centre.x, centre.y, x_axis.x, x_axis.y, half.x, half.y});
    _spread_lists();
    return true;
}

} // namespace hv
