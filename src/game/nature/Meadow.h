#pragma once
// The short grass round the camera: two lattices of clumps, "Near" (fine,
// short reach) and "Far" (coarse, long reach), each one instanced batch. Each
// view drawn picks the clumps of each lattice round its camera that lie within
// the layer's reach and in sight (MeadowLayer); where a clump of the world
// lattice stands on the drawn ground, and whether grass grows there at all (not
// on the roads, in the lake, in site holes, on painted tracks, on bare patches,
// on steep rock, thinner under the trees), is worked out here once per cell, so
// the vertex stage only fades and sways what is drawn.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "engine/core/SparseBytes.h"
#include "game/nature/MeadowLayer.h"

namespace hv {

class Material;
class Mesh;
class TerrainData;
class Texture;
class TerrainView;

class Meadow : public Node3D {
public:
    using LayerShape = MeadowLayer::Shape;
    static constexpr LayerShape NEAR{0.4f, 19.0f, 1.0f, 0.0f};
    static constexpr LayerShape FAR{1.25f, 70.0f, 1.45f, 0.0f};
    static constexpr LayerShape FAR_PHONE{1.5f, 42.0f, 1.45f, 0.0f};
    static constexpr int ROAD_PX = 2048;
    static constexpr int MAX_PATCHES = 8;
    // Road samples at most this far apart; texels this many away on each axis.
    static constexpr float ROAD_STEP = 5.0f;
    static constexpr int ROAD_REACH_TEXELS = 4;
    static constexpr const char* SHADER = "assets/nature/meadow.frag.glsl";
    static constexpr const char* VERTEX = "assets/nature/meadow.vert.glsl";
    static constexpr const char* SHEET = "assets/nature/meadow.png";

    Meadow() : Node3D("Meadow") {}

    // The lattice offsets (i, j) of a layer, rows of j from -n up, i from -n up in a row.
    static std::vector<glm::ivec2> lattice(const LayerShape& s);
    // The road distance map: ROAD_PX x ROAD_PX texels over the whole world (x
    // across, z down), each the distance in quarter metres from the texel's centre
    // to the nearest road sample (255 for 63.75 m or more, or none within reach);
    // only the tiles along the roads are held.
    static SparseBytes road_map(const std::vector<std::vector<glm::vec3>>& lines);
    // One texel's value for a distance in metres: whole quarter metres, held at 255.
    static uint8_t road_byte(float metres);

    // The clump of world lattice cell (ix, iz) of a layer of shape `s`: jittered
    // inside its cell by a hash of the cell, stood on the drawn ground, sized by
    // the noise, or not grown where grass may not grow.
    MeadowLayer::Clump clump_at(const LayerShape& s, int ix, int iz) const;
    // The cell's jitter (and the clump's turn and height), each in [0, 1).
    static glm::vec2 cell_hash(int ix, int iz);

    // Grows on `terrain` as `view` draws it (its textures, site holes and track
    // paint), kept off the road lines `roads` and out of the lake about `lake_xz`
    // at the level `lake_y`.
    void build(const TerrainData* terrain, TerrainView* view, const std::vector<std::vector<glm::vec3>>& roads,
               glm::vec2 lake_xz, float lake_y);
    void set_detail(bool phone);
    void set_patches(const std::vector<glm::vec3>& circles);
    void refresh_sites();
    // The two layers' materials ("Near", then "Far").
    std::vector<std::shared_ptr<Material>> materials() const;

    bool built() const { return _built; }
    bool phone() const { return _phone; }
    MeadowLayer* near_layer = nullptr;
    MeadowLayer* far_layer = nullptr;
    SparseBytes road_bytes;
    size_t clumps = 0;
    int patch_count = 0;
    std::vector<float> bare{std::vector<float>(MAX_PATCHES * 3, 0.0f)};

private:
    MeadowLayer* _layer(const char* name, const LayerShape& s, const std::string& frag, const std::string& vert,
                        const std::shared_ptr<Texture>& sheet);
    static void _apply(Material& m, const LayerShape& s);
    // Takes the site holes and the track paint from the layers' material.
    void _read_sites();
    bool _on_track(const glm::vec2& p) const;
    float _ground(const glm::vec2& p) const;

    TerrainView* _view = nullptr;
    std::shared_ptr<Mesh> _mesh;
    // What the placement reads, the same as the terrain's drawing does.
    const TerrainData* _terrain = nullptr;
    std::shared_ptr<Texture> _normal, _mask, _noise, _paint;
    float _road_clear = 0.0f, _lake_y = 0.0f;
    glm::vec2 _lake_xz{0.0f};
    std::vector<float> _holes, _paint_rects;
    int _hole_count = 0, _paint_count = 0;
    float _paint_tile = 1.0f, _paint_cols = 1.0f;
    bool _built = false;
    bool _phone = false;
};

} // namespace hv
