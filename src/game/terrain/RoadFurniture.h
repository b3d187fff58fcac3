#pragma once
#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Json.h"
#include "engine/core/Node3D.h"

namespace hv {

class Light;
class Material;
class Mesh;
class Texture;
class TerrainData;

// Everything that lines the baked roads: kilometre and hectometre stones, road
// studs, edge posts, hairpin and curve signs, the fixed boards and slogans near
// both ends of the climb, and the street lamps. Thousands of small pieces, so
// each kind is filed by 400 m stretch of road and drawn as one instanced batch
// per kind, stretch and surface. It also answers the road lookups by distance
// that the place boards and later the stalls and wildlife use, and collects the
// solid footprints of its poles and stones for the trunk collision grid.
class RoadFurniture : public Node3D {
public:
    static constexpr float CHUNK_M = 400.0f;
    static constexpr float MALL_FILING = 100000.0f;
    // The sign sheet's grid, in the units it is painted in (the picture is
    // kept at half that size; the tiles are read as fractions of it).
    static constexpr int ATLAS_W = 1024;
    static constexpr int ATLAS_H = 2048;
    static constexpr const char* SIGN_TEX = "assets/road/signs.png";
    static constexpr const char* GLOW_TEX = "assets/road/lamp_glow.png";
    static constexpr const char* KM_TEX = "assets/road/km_faces.png";
    static constexpr int KM_TILE_W = 64, KM_TILE_H = 96, KM_COLS = 16, KM_MAX = 64;
    static constexpr const char* RETRO_SHADER = "assets/road/retro.frag.glsl";
    static constexpr const char* HALO_SHADER = "assets/road/halo.vert.glsl";
    static constexpr int LAMP_LIGHTS = 4;
    static constexpr float LIGHT_REACH = 150.0f;
    static constexpr float RELIGHT_S = 0.3f;
    static const std::array<const char*, 8> SQUARE;
    static const std::array<const char*, 12> WIDE;

    struct HairpinSpan {
        float start = 0.0f;
        float end = 0.0f;
        bool turns_left = false;
    };
    // One drawn surface of a kind: a mesh and the material it is drawn with.
    struct Surface {
        std::shared_ptr<Mesh> mesh;
        std::shared_ptr<Material> material;
    };
    struct Kind {
        std::vector<Surface> surfaces;
        float range = 200.0f;
    };

    RoadFurniture() : Node3D("RoadFurniture") {}

    const TerrainData* terrain = nullptr;
    float total_length = 0.0f;
    // (x, z, radius) of every solid piece, in build order; the place boards add theirs.
    std::vector<glm::vec3> solids;
    // Pieces per kind in the order kinds were first filed, plus "km_text".
    std::vector<std::pair<std::string, int>> counts;
    std::vector<HairpinSpan> hairpin_spans;
    // Every reflective material (this object's and the place boards'); their
    // headlight inputs are set every frame.
    std::vector<std::shared_ptr<Material>> _retro_mats;
    std::vector<glm::vec3> lamp_positions;
    std::vector<Light*> lamp_lights;
    // Road name -> first section and section count.
    std::map<std::string, std::pair<int, int>> _starts;

    void build(const json& hairpins);

    // Road lookups by distance along the main road.
    int main_index(float dist) const;
    glm::vec3 dir_at(int i) const;
    glm::vec3 _right(int i) const;
    float _radius(int i) const;
    float _dist(int i) const;
    glm::vec3 side_point(int i, int side, float beyond) const;
    bool _in_hairpin(float dist, float margin) const;
    int count_of(const std::string& kind) const;

    // The night level, 0 by day to 1 by night: lamp heads glow, pools and halos
    // show and the four lamp lights follow the camera.
    void set_night(float n);
    float night_level() const { return _night; }
    // Every frame: the headlight for the reflective surfaces, and the lamp lights
    // moved to the lamps nearest the camera at most every 0.3 s.
    void update(float dt, const glm::vec3& lamp_pos, const glm::vec3& lamp_dir, bool lamps_on,
                const glm::vec3& cam_pos);

    // A reflective material on the retro shader (appended to `_retro_mats`).
    std::shared_ptr<Material> retro_material(const std::string& name, const glm::vec4& tint, float gain,
                                             std::shared_ptr<Texture> tex, bool any_angle, bool tile_from_instance);
    static std::string shader_text(const std::string& path);
    // The chunk a filing distance belongs to.
    static int chunk_of(float filing_dist);
    // The yaw that turns a piece's front (+z) to look along f.
    static float yaw_toward(const glm::vec3& f);

    // Meshes merged from parts: (mesh, transform, colour) grouped by material key.
    struct Part {
        std::shared_ptr<Mesh> mesh;
        glm::mat4 xf{1.0f};
        glm::vec4 color{1.0f};
        std::string mat;
    };
    Kind _merge(const std::vector<Part>& parts, float range);
    // A quad of w x h centred at `centre`, facing +z (or -z when `back`), with uvs over `uv` (x, y, w, h).
    static std::shared_ptr<Mesh> face_quad(float w, float h, bool back, const glm::vec4& uv);

private:
    struct Placement {
        glm::mat4 xf{1.0f};
        glm::vec4 custom{0.0f}; // the atlas tile of pieces that carry their own
    };
    void _make_kinds();
    void _make_lamp_kinds();
    void _add(const std::string& kind, float filing_dist, const glm::vec3& pos, float yaw);
    void _add_xf(const std::string& kind, float filing_dist, const glm::mat4& xf,
                 const glm::vec4& custom = glm::vec4(0.0f));
    void _commit();
    void _place_km_stones();
    void _place_studs_and_posts();
    void _place_signs();
    void _sign(const std::string& kind, float dist, int side, bool climbers, float beyond = 1.5f);
    void _place_street_lights();
    void _lamp(int i, int side, float filing_dist);
    void _make_lamp_lights();
    void _hairpin_spans(const json& hairpins);
    int _main_first() const;
    int _main_count() const;

    std::map<std::string, Kind> _kinds;
    std::vector<std::string> _kind_order;
    std::map<std::string, std::map<int, std::vector<Placement>>> _filed;
    std::map<std::string, std::shared_ptr<Material>> _mats;
    std::shared_ptr<Texture> _sign_tex;
    glm::vec2 _km_size{float(KM_COLS * KM_TILE_W), float(2 * KM_MAX / KM_COLS * KM_TILE_H)};
    std::shared_ptr<Material> _lamp_head;
    std::shared_ptr<Material> _pool_mat;
    std::shared_ptr<Material> _halo_mat;
    std::vector<Node3D*> _night_batches;
    float _night = -1.0f;
    float _relight_t = 0.0f;
    bool _built = false;
};

} // namespace hv
