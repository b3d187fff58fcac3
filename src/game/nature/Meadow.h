#pragma once
// The short grass round the camera: two fixed lattices of clumps, "Near" (fine,
// short reach) and "Far" (coarse, long reach), each one instanced batch whose
// instances carry only their lattice offset. The meadow shader moves them with
// the camera, stands them on the drawn ground and leaves them out on the roads,
// in the lake, in site holes, on painted tracks and on bare patches, so the
// processor does nothing for the grass per frame.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"

namespace hv {

class InstancedBatch;
class Material;
class Mesh;
class Texture;
class World;

class Meadow : public Node3D {
public:
    struct LayerShape {
        float cell, reach, size, inner;
    };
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
    // The road distance map: ROAD_PX x ROAD_PX bytes over the whole world, row z
    // after row z, each the distance in quarter metres from the texel's centre to
    // the nearest road sample (255 for 63.75 m or more, or none within reach).
    static std::vector<uint8_t> road_map(const std::vector<std::vector<glm::vec3>>& lines);
    // One texel's value for a distance in metres: whole quarter metres, held at 255.
    static uint8_t road_byte(float metres);

    void build(World* world);
    void set_detail(bool phone);
    void set_patches(const std::vector<glm::vec3>& circles);
    void refresh_sites();
    // The two layers' materials ("Near", then "Far").
    std::vector<std::shared_ptr<Material>> materials() const;

    bool built() const { return _built; }
    bool phone() const { return _phone; }
    InstancedBatch* near_layer = nullptr;
    InstancedBatch* far_layer = nullptr;
    std::shared_ptr<Texture> road_tex;
    std::vector<uint8_t> road_bytes;
    size_t clumps = 0;
    int patch_count = 0;
    std::vector<float> bare{std::vector<float>(MAX_PATCHES * 3, 0.0f)};

private:
    InstancedBatch* _layer(const char* name, const LayerShape& s, const std::string& frag, const std::string& vert,
                           const std::shared_ptr<Texture>& sheet);
    static void _apply(Material& m, const LayerShape& s);

    World* _world = nullptr;
    std::shared_ptr<Mesh> _mesh;
    std::shared_ptr<Texture> _fine;
    bool _built = false;
    bool _phone = false;
};

} // namespace hv
