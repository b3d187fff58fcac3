#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "engine/render/Aabb.h"
#include "game/terrain/TerrainData.h"

namespace hv {

class Material;
class Mesh;
class MeshInstance;
class Texture;
class TerrainData;

// The ground of the whole world drawn as 30 x 30 chunks of two shared flat grid
// meshes, raised to the height grid by the terrain shader. Chunks near the roads
// are refined and carry their own road cut map, so each costs a material copy;
// every other chunk shares the base material. Places add site holes, village
// fields and painted tracks over the run. The view keeps the whole lists, but
// each chunk and merged region is handed only those that reach onto it (a
// plain one takes its own material copy once one does), so the ground shader's
// loops over them run empty nearly everywhere; the base material keeps none.
//
// Farther away a chunk draws a coarser stand-in instead (its children "Lod1"...),
// chosen by distance so that the ground it leaves out stays under a pixel high
// on a 720-line picture; near the camera every chunk draws its own mesh, the
// ground the queries answer. Every stand-in keeps each grid sample along the
// chunk's edges, so neighbours of any detail meet without cracks. The pixel
// tolerance is a graphics detail (`set_detail`), and so is the finest grid a
// refined chunk draws near the camera: the Low preset takes two quads a cell
// instead of four, whose edges still lie on the grid lines between samples, so
// they meet the plain chunks' grid as the finest does. Beyond `region_from` the
// plain chunks of each REGION_CHUNKS x REGION_CHUNKS region give way to one
// merged mesh of their stand-ins, one draw instead of up to 25; the refined
// chunks, each with its own road cut map, always draw on their own. A merged
// region keeps every sample only where it meets a refined chunk; toward other
// plain ground its edge has just its own stand-ins' samples and hangs a skirt
// down from them, which covers the seam to a neighbour of any detail.
class TerrainView : public Node3D {
public:
    static constexpr int CHUNK_CELLS = 30;
    static constexpr int FINE_DIV = 4;
    static constexpr int MAX_HOLES = 16;
    static constexpr int MAX_PAINT = 16;
    static constexpr int MAX_FIELDS = 8;
    static constexpr const char* NORMAL_MAP = "assets/nature/terrain_normal.png";
    static constexpr const char* FOREST_MASK = "assets/nature/forest_mask.png";
    // Quads per side of the distant stand-ins, finest first (each divides CHUNK_CELLS).
    static constexpr int LOD_DIVS[4] = {15, 10, 6, 3};
    // Within this distance of its bounds a chunk always draws its own mesh (the
    // built detail; `set_detail` may bring it nearer).
    static constexpr float LOD_NEAR = 300.0f;
    // Pixels of height a stand-in may leave out, seen on 720 lines with a 72° view.
    static constexpr float LOD_PIXELS = 1.0f;
    static constexpr float LOD_FOCAL = 495.5f; // 360 / tan(36°)
    static constexpr int REGION_CHUNKS = 5;
    static constexpr float REGION_FROM = 4000.0f;
    // A region's merged meshes: the first from `region_from`, each next one,
    // made for REGION_STEP times the distance, from there on.
    static constexpr int REGION_LEVELS = 4;
    static constexpr float REGION_STEP = 2.0f;
    // Metres a region's skirts reach below the most either side of a seam may
    // stray from the grid.
    static constexpr float SKIRT_SLACK = 2.0f;

    TerrainView() : Node3D("TerrainView") {}

    std::shared_ptr<Material> material;
    int fine_chunks = 0;
    int coarse_chunks = 0;
    std::shared_ptr<Texture> paint_tex;
    std::vector<float> paint_rects;
    int paint_tile = 384;
    int paint_cols = 4;

    void build(const TerrainData& terrain);
    // Field circles as (centre x, centre z, radius); the first eight count.
    void set_fields(const std::vector<glm::vec3>& circles);
    void set_paint(std::shared_ptr<Texture> tex, const std::vector<float>& rects, int tile, int cols);
    void apply_paint(Material& m) const;
    // The base material, then each refined chunk's copy in chunk order.
    std::vector<std::shared_ptr<Material>> materials() const;
    bool add_hole(const glm::vec2& centre, const glm::vec2& x_axis, const glm::vec2& half);
    // The whole lists as places handed them: holes as (centre x, z, axis x, z,
    // half along, half across), fields as (x, z, radius).
    const std::vector<float>& holes() const { return _holes; }
    const std::vector<float>& fields() const { return _fields; }
    // The graphics detail: pixels of height a stand-in may leave out (1 is the
    // built detail), the distance from which whole regions merge, the near zone,
    // and the finest grid a refined chunk's quarters draw near the camera (0: 4
    // quads a cell, the built detail; 1: 2; 2: 1, the plain chunks' grid).
    void set_detail(float lod_pixels, float region_from, float near_zone = LOD_NEAR, int finest = 0);
    float near_zone() const { return _near_zone; }
    int finest() const { return _finest; }
    float lod_pixels() const { return _lod_pixels; }
    float region_from() const { return _region_from; }
    int region_count() const { return int(_regions.size()); }

    // The height grid as a texture: each texel holds one float's bits, low byte
    // in R, so the shader can read exact heights from an ordinary RGBA8 texture.
    static std::shared_ptr<Texture> height_texture(const std::vector<float>& heights);
    // An image from the assets folder; a flat stand-in of `fallback` when missing,
    // so the shader always has something to sample.
    // One texture per file while anything holds it (the noise, the forest mask
    // and the ground pictures are shared by many materials). `cpu_channels`:
    // read on the CPU too, 1 or 2 keeping only those channels after upload
    // (`Texture::texel`), 4 all the pixels.
    static std::shared_ptr<Texture> asset_texture(const std::string& path, glm::u8vec4 fallback,
                                                  int cpu_channels = 0);
    // The text of a shader asset, or "" with a warning naming `component`.
    static std::string shader_text(const std::string& path, const std::string& component);

private:
    void _make_base_material(const TerrainData& terrain);
    void _read_cut_maps(const TerrainData& terrain, std::vector<std::shared_ptr<Texture>>& maps) const;
    static std::shared_ptr<Mesh> _grid_mesh(int quads, const std::string& name, float w = TerrainData::CELL_X * 30,
                                            float d = TerrainData::CELL_Z * 30);
    // A stand-in of `quads` x `quads` quads whose edges keep every grid sample.
    // `stitch` picks the sides that keep every sample (bits: 1 low x, 2 high z,
    // 4 high x, 8 low z); a side left out meets a neighbour of the same quads.
    // `skirt` picks the sides (of those not stitched) that hang a skirt
    // `skirt_depth` metres down from their own samples.
    static std::shared_ptr<Mesh> _lod_mesh(int quads, const std::string& name, int stitch = 15, int skirt = 0,
                                           float skirt_depth = 0.0f);
    // The stand-in of LOD_DIVS[k] (k == LOD_DIVS size: a quad a cell, like the
    // chunk's own mesh) stitched on `stitch` and skirted on `skirt`, made once.
    std::shared_ptr<Mesh> _region_piece(size_t k, int stitch, int skirt);
    // Works out what each stand-in of chunk (cx, cz) leaves out.
    void _measure_lods(MeshInstance* chunk, const std::vector<float>& heights, int cx, int cz, bool fine);
    // Gives a chunk its stand-ins and the distances they take over at; answers
    // the mesh it draws at `merge` metres.
    std::shared_ptr<Mesh> _add_lods(size_t chunk_index, float merge);
    // The stand-in chunk `chunk_index` draws at distance d (its own mesh nearest).
    std::shared_ptr<Mesh> _mesh_at(size_t chunk_index, float d) const;
    void _build_regions();
    // Hands every chunk and region the holes, fields and tracks that reach onto it.
    void _spread_lists();
    // Sets the lists of what reaches onto the ground rect (min x, min z, max x, max z).
    void _set_lists(Material& m, const glm::vec4& rect) const;
    // A chunk or region still drawn with the base material gets its own copy
    // once something reaches onto it; `node` and its stand-ins take it.
    void _own_lists(MeshInstance* node, const glm::vec4& rect);

    std::vector<float> _holes, _fields;
    std::vector<std::shared_ptr<Material>> _fine_materials, _plain_materials;
    std::vector<MeshInstance*> _chunk_nodes; // row by row
    std::shared_ptr<Mesh> _coarse_mesh, _fine_mesh, _mid_mesh;
    std::shared_ptr<Mesh> _quarter_meshes[3];
    std::vector<std::shared_ptr<Mesh>> _lod_meshes;
    std::vector<std::shared_ptr<Mesh>> _region_pieces; // by k * 256 + stitch * 16 + skirt
    float _skirt_depth = SKIRT_SLACK;

    struct ChunkLods {
        MeshInstance* node = nullptr;
        bool fine = false;
        int region = -1; // plain chunks only
        int cx = 0, cz = 0;
        // The stand-ins in order of falling detail, each with the height it may leave out.
        std::vector<std::pair<std::shared_ptr<Mesh>, float>> levels;
    };
    struct Region {
        MeshInstance* node = nullptr;       // the nearest merged level
        std::vector<MeshInstance*> farther; // its children, the farther levels
        Aabb bounds;
        std::vector<size_t> chunks;
    };
    std::vector<ChunkLods> _chunks;
    std::vector<Region> _regions;
    float _lod_pixels = LOD_PIXELS;
    float _region_from = REGION_FROM;
    float _near_zone = LOD_NEAR;
    int _finest = 0;
};

} // namespace hv
