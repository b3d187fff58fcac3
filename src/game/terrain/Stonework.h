#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace hv {

class Node3D;
class MeshInstance;
class Material;

// The masonry batcher the places build with: boxes and ground-following walls go
// into one batch per material key, and each batch becomes one mesh when the place
// is done, so a place of hundreds of blocks costs a handful of draw calls.
// Geometry stays on the CPU here; the renderer takes the finished meshes.
class Stonework {
public:
    static constexpr const char* MASONRY = "assets/temple/masonry.png";
    static constexpr const char* PAVING = "assets/temple/paving.png";

    // A standard surface description. Stone materials project their texture from
    // world space along all three axes, so boxes need no texture coordinates.
    struct StoneMaterial {
        std::string name;
        glm::vec4 albedo{1.0f};
        std::string texture;         // empty for flat colours
        float texture_repeat = 0.0f; // metres per texture repeat when triplanar
        bool triplanar_world = false;
        float roughness = 0.8f;
        float metallic = 0.0f;
        bool emission_enabled = false;
        glm::vec3 emission{0.0f};
        float emission_energy = 0.0f;
        bool vertex_color = false; // painted by the boxes' own colours (see set_tint)
    };
    using MaterialRef = std::shared_ptr<const StoneMaterial>;

    // Triangle lists; uvs and colours stay empty when a mesh has none.
    struct Geometry {
        std::vector<glm::vec3> positions;
        std::vector<glm::vec3> normals;
        std::vector<glm::vec2> uvs;
        std::vector<glm::vec4> colors;
        std::vector<uint32_t> indices;
    };

    struct Mesh {
        std::string name; // "Stone_" + key
        std::string key;
        MaterialRef material;
        float visible_to = 1200.0f;
        Geometry geometry;
    };

    // One box as it was laid: its size, centre and turn about the up axis.
    struct SolidBox {
        glm::vec3 size{0.0f};
        glm::vec3 at{0.0f};
        float yaw = 0.0f;
    };
    // When set, every box laid from now on is also noted here, so a place can
    // tell the camera where its masonry is solid.
    std::vector<SolidBox>* solids = nullptr;

    // Ground height at a 2D point (x, z) of the place's own frame.
    using GroundFn = std::function<float(glm::vec2)>;

    static MaterialRef stone_mat(const std::string& key = "stone");
    static MaterialRef flat_mat(const std::string& key, const glm::vec4& col, float rough = 0.8f, float emit = 0.0f,
                                float metal = 0.0f);

    // A white material that takes each box's own colour: many colours, one draw.
    static MaterialRef paint_mat(const std::string& key, float rough = 0.9f);

    void use(const std::string& key, MaterialRef m);
    // The colour the following boxes carry on their vertices (for paint materials);
    // boxes without a tint are white.
    void set_tint(const glm::vec4& c) {
        _tint = c;
        _tinted = true;
    }
    void clear_tint() { _tinted = false; }
    void box(const std::string& key, const glm::vec3& size, const glm::vec3& at, float yaw = 0.0f);
    // Appends ready-made triangles to a batch. Their colours (white where they
    // have none) paint them when the batch's material takes vertex colours; with
    // `two_sided` each triangle also faces the other way, so thin sheets show
    // from both sides in a batch drawn one-sided.
    void add_triangles(const std::string& key, const std::vector<glm::vec3>& positions,
                       const std::vector<glm::vec3>& normals, const std::vector<glm::vec4>& colors,
                       const std::vector<uint32_t>& indices, const glm::mat4& xf = glm::mat4(1.0f),
                       bool two_sided = false);
    void ground_wall(const std::string& key, const std::string& cap_key, glm::vec2 a, glm::vec2 b, float floor_y,
                     const GroundFn& ground, float thick = 0.5f, float above = 0.8f, float seg = 1.25f);
    // Hands over one mesh per batch, in the order the keys were first used, and
    // starts afresh; the bindings stay for later geometry.
    std::vector<Mesh> commit(float visible_to = 1200.0f);
    // The same batches as mesh objects under parent ("Stone_" + key), each drawn
    // with its key's material and up to visible_to metres from the camera; gives
    // the objects made, in key order.
    std::vector<MeshInstance*> commit(Node3D* parent, float visible_to = 1200.0f);
    // The renderer's material for a description, one per description for the
    // whole process (stone ones project their texture from world space).
    static std::shared_ptr<Material> render_material(const MaterialRef& m);

    MaterialRef material_of(const std::string& key) const;
    size_t open_batches() const { return _tools.size(); }

private:
    Geometry& _batch(const std::string& key);
    static std::unordered_map<std::string, MaterialRef>& _shared();

    std::vector<std::pair<std::string, Geometry>> _tools;
    std::unordered_map<std::string, MaterialRef> _mats;
    glm::vec4 _tint{1.0f};
    bool _tinted = false;
};

} // namespace hv
