#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Skin.h"
#include "engine/render/Texture.h"

namespace hv {

// A loaded glTF binary (.glb), kept as a template: node tree with names, meshes
// (CPU vertex data, one Mesh per glTF primitive), named materials, textures and
// skins. `instantiate` makes a scene subtree from it cheaply: meshes are shared,
// materials are copied per instance so one car's paint can change alone.
//
// In the subtree, a mesh node becomes a MeshInstance (extra primitives become
// children named "<node>_surface<N>"), any other node a plain Node3D marker,
// and each skin a Skeleton (named after the skin, or "Skeleton") whose bones
// are the skin's joint nodes by name; children of a joint hang under a
// BoneAttachment named after the joint.
class Model {
public:
    struct NodeInfo {
        std::string name;
        int parent = -1;
        std::vector<int> children;
        glm::mat4 local{1.0f};
        int mesh = -1;
        int skin = -1;
    };
    struct SkinInfo {
        std::string name;
        std::vector<int> joints; // node indices
        std::shared_ptr<Skin> skin;
        std::vector<int> bone_nodes;  // node index of each skeleton bone
        std::vector<int> bone_parent; // parent bone of each bone
    };

    // What one model may hold; a file beyond any of these is refused with a
    // "render:" line before it costs time or memory. Our own models stay far below.
    static constexpr size_t MAX_JSON_DEPTH = 64;
    static constexpr size_t MAX_NODES = 65536;
    static constexpr size_t MAX_PRIMITIVES = 65536;
    static constexpr size_t MAX_JOINTS = 1024;
    static constexpr int MAX_NODE_DEPTH = 128;
    // Embedded images larger than this are left blank rather than decoded.
    static constexpr int MAX_IMAGE_SIDE = 8192;
    static constexpr long long MAX_IMAGE_PIXELS = 4096LL * 4096LL;

    // Missing or malformed files log "render: ..." and give null.
    static std::shared_ptr<Model> load(const std::string& game_path);
    // The same: one model for every caller while any of them holds it, read
    // afresh once none does. For models whose users change nothing in its own
    // meshes and materials (they dress their instances through overrides), such
    // as the characters that ride, walk and row all over the map.
    static std::shared_ptr<Model> load_shared(const std::string& game_path);
    static std::shared_ptr<Model> from_glb(const std::string& bytes, const std::string& what);

    std::unique_ptr<Node3D> instantiate() const;

    const std::string& source() const { return _source; }
    const std::vector<NodeInfo>& nodes() const { return _nodes; }
    // Primitives of each glTF mesh.
    const std::vector<std::vector<std::shared_ptr<Mesh>>>& meshes() const { return _meshes; }
    const std::vector<std::shared_ptr<Material>>& materials() const { return _materials; }
    const std::vector<SkinInfo>& skins() const { return _skins; }
    int find_node(const std::string& name) const;
    // The template's material (shared by later instances): null if none has that name.
    std::shared_ptr<Material> material(const std::string& name) const;

    // The material named `name` on any MeshInstance under `root` (an instance's
    // own copy), or null.
    static std::shared_ptr<Material> find_material(const Node* root, const std::string& name);

private:
    friend class GltfReader;
    std::string _source;
    std::vector<NodeInfo> _nodes;
    std::vector<int> _roots;
    std::vector<std::vector<std::shared_ptr<Mesh>>> _meshes;
    std::vector<std::vector<int>> _mesh_materials; // material index per primitive, -1 none
    std::vector<std::shared_ptr<Material>> _materials;
    std::vector<std::shared_ptr<Texture>> _textures;
    std::vector<SkinInfo> _skins;
    std::vector<int> _joint_skin; // per node: the skin it is a joint of, or -1
};

} // namespace hv
